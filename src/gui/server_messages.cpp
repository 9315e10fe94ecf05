/*
 * Takes short messages from a web page and shows the next one that is due. FetchServerMessagePage
 * gets the text, ReadServerMessages walks its lines, and ProcessServerMessages checks one line and
 * shows it. None of them stores the returned id: the caller reads the last id first and writes the
 * new one afterwards, or the same message comes again.
 */
#include "gui/server_messages.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/http_client.h"
#include "platform/ini_file.h"
#include "problems/program_options.h"
#include "engine/predicates/chessboard.h"
#include "problems/text_encoding.h"

namespace {

// Longer lines are no short message.
constexpr size_t kMaxLine = 2000;


std::vector<std::string> Split(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t at = text.find(delimiter); at != std::string::npos; at = text.find(delimiter, start)) {
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // An empty last piece is dropped while inner ones stay: "a;;b" gives three pieces, "a;b;"
    // gives two.
    if (start < text.size()) pieces.push_back(text.substr(start));
    return pieces;
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Shown to versions up to and including the filter's: this is 7.7.1.
bool VersionMatches(const std::string& filter) {
    const std::vector<std::string> parts = Split(filter, '.');
    if (parts.size() < 2 || parts.size() > 3) return false;
    const int a = std::atoi(parts[0].c_str()), b = std::atoi(parts[1].c_str());
    const int c = parts.size() == 3 ? std::atoi(parts[2].c_str()) : 0;
    // "7.7" counts as 7.7.0 and fails, while "7.7.1" and "7.8" pass. A part without leading digits
    // reads as 0.
    return a > 7 || (a == 7 && b > 7) || (a == 7 && b == 7 && c >= 1);
}

std::mutex& IdLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace

uint32_t ProcessServerMessages(const std::string& line, uint32_t storedId, const TShowServerMessage& show) {
    if (line.size() > kMaxLine) return 0;
    // Every ";" separates two fields, so a trailing one adds an empty fifth.
    if (std::count(line.begin(), line.end(), ';') != 3) return 0;
    std::vector<std::string> fields = Split(line, ';');
    // Split drops an empty last field, so "12;*;;" yields three pieces; the resize makes fields[3]
    // exist.
    fields.resize(4);
    for (int i = 0; i < 3; ++i) fields[i] = TrimString(fields[i]);
    const long id = std::strtol(fields[0].c_str(), nullptr, 10);
    // An id without leading digits reads as 0 and is refused. With storedId 41, id 41 is skipped
    // and 42 goes on.
    if (id <= 0 || uint32_t(id) <= storedId) return 0;
    const std::string filter = Upper(fields[1]);
    if (filter != "*" && filter != "ANY" && filter != "ALL" && !VersionMatches(filter)) return 0;
    // The page is written in the maker's code page (Windows-1250); a page
    // in UTF-8 is taken as it is.
    const std::string text = TrimString(fields[3]);
    // An empty show is allowed; the id still counts as handled.
    if (show) show(IsValidUtf8(text) ? text : Windows1250ToUtf8(text));
    return uint32_t(id);
}

uint32_t ReadServerMessages(const std::string& page, uint32_t storedId, const TShowServerMessage& show) {
    for (const std::string& raw : Split(page, '\n')) {
        const std::string line = TrimString(raw.size() && raw.back() == '\r' ? raw.substr(0, raw.size() - 1) : raw);
        if (line.empty() || line.rfind("//", 0) == 0) continue;
        if (const uint32_t id = ProcessServerMessages(line, storedId, show)) return id;
    }
    return 0;
}

std::string FetchServerMessagePage(const std::string& baseUrl, uint32_t timeoutMs) {
    if (baseUrl.rfind("https://", 0) != 0 && baseUrl.rfind("http://", 0) != 0) return {};
    platform::THttpOptions options;
    options.m_sBaseUrl = baseUrl;
    options.m_nConnectTimeoutMs = timeoutMs;
    options.m_nTimeoutMs = timeoutMs;
    options.m_nMaxBodyBytes = 64 * 1024;
    const platform::HTTPConnect connection(options);
    const platform::THttpReply reply = connection.Get("cfg/config.cfg");
    // A failed request looks like an empty page, for which ReadServerMessages returns 0.
    return reply.m_bOk ? reply.m_sBody : std::string();
}

uint32_t ReadLastProcessedMessageId() {
    std::lock_guard lock(IdLock());
    return uint32_t(platform::GetPrivateProfileInt("chess", "LastProcessedMsgId", 0, GetOptionsIniPath()));
}

void WriteLastProcessedMessageId(uint32_t id) {
    std::lock_guard lock(IdLock());
    WriteOption(GetOptionsIniPath(), "LastProcessedMsgId", std::to_string(id));
}
