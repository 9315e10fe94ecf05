#pragma once
// The message page of the maker's web server: lines "id;filter;reserved;
// text", one of them shown once per installation (the highest id shown is
// kept as LastProcessedMsgId). The page is outside input: a line that is
// not exactly four fields or longer than a short message is skipped, and the
// text is only ever shown as plain text (UTF-8 as it is, other bytes read
// as Windows-1250, the code page the page is written in).
#include <cstdint>
#include <functional>
#include <string>

// Shows a message's text; returns when the user closed it.
using TShowServerMessage = std::function<void(const std::string& text)>;

// ProcessServerMessages: the line's id when it was due and shown, else 0.
uint32_t ProcessServerMessages(const std::string& line, uint32_t storedId, const TShowServerMessage& show);
// ReadServerMessages: walks the page and shows at most one message; the id
// to store, 0 when nothing was shown.
uint32_t ReadServerMessages(const std::string& page, uint32_t storedId, const TShowServerMessage& show);

// The page "cfg/config.cfg" of `baseUrl` (empty when it cannot be had):
// at most 64 KiB, within the timeout, only over the address's own scheme.
std::string FetchServerMessagePage(const std::string& baseUrl, uint32_t timeoutMs = 5000);

// LastProcessedMsgId of options.ini, read and written under its own lock.
uint32_t ReadLastProcessedMessageId();
void WriteLastProcessedMessageId(uint32_t id);
