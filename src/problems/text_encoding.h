#pragma once
// Text encodings of problem files: UTF-8 (files written by this program,
// marked by a first line "UTF-8") and Windows-1250 (older files).
#include <cstddef>
#include <string>
#include <string_view>

// True when `text` is well-formed UTF-8 (no overlongs, no surrogates, at
// most U+10FFFF). Otherwise false and *badOffset = offset of the first bad byte.
bool IsValidUtf8(std::string_view text, size_t* badOffset = nullptr);

// Windows-1250 bytes to UTF-8; the five unassigned bytes become U+FFFD.
std::string Windows1250ToUtf8(std::string_view text);

// Conversions between UTF-8 and wide text (one wchar_t per code point).
// Malformed input bytes become U+FFFD.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);
