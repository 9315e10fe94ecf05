/*
 * Looks up and rewrites INI settings line by line. ReadIfPresent loads the bytes, Parse splits
 * them into lines that keep their endings, and Find locates a section and key among them; the
 * getters of IniFileView then turn the value found into a number or a string. A write takes the
 * same path under a process-wide mutex, changes or inserts lines, and hands the joined text to the
 * atomic writer. Names and values travel as views into the line strings, so they must be used or
 * copied before those lines change.
 */
#include "platform/ini_file.h"

#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/atomic_file.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Writers read, change and rewrite the whole file; one at a time in this
// process so that two settings written at once are both kept.
std::mutex g_writeMutex;

// Raised before the read is tried, so missing and refused files count too.
std::atomic<uint64_t> g_nFileReads{0};

// Touches only A to Z and ignores the locale. Bytes of multi-byte UTF-8 characters pass unchanged,
// so names with non-ASCII letters match only when those bytes are identical.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    }
    return true;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Expects a code point that is no surrogate, which Utf16LeToUtf8 ensures. For example 0x20AC takes
// the three-byte branch: 0xE0|2, 0x80|2 and 0x80|0x2C give E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Files written by Windows tools may be UTF-16LE with a BOM; read them as UTF-8.
std::string Utf16LeToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() / 2);
    auto unit = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    };
    // Needs two bytes for each unit, so an odd byte at the end is dropped.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        uint32_t cp = unit(i);
        // A high surrogate needs a whole unit after it. One at the very end fails the size test,
        // falls to the next branch and becomes U+FFFD.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
            uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step of i
                // skips the low half, which would otherwise be decoded again as a stray surrogate.
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                // Here i is not moved on, so the unit after the broken surrogate is still decoded
                // by itself.
                cp = 0xFFFD;
            }
        } else if (cp >= 0xD800 && cp < 0xE000) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// The file as lines, each kept with its own line ending so that a rewrite
// reproduces every untouched line byte for byte.
struct IniText {
    bool hasUtf8Bom = false;
    std::vector<std::string> lines;  // each with its terminator, if it had one
    std::string eol = "\n";
};

// A missing file reads as empty; one that cannot be read, or is no regular
// file of a sane size, reads as none: callers get their defaults and a write
// does not replace it.
std::optional<std::string> ReadIfPresent(const fs::path& path) {
    g_nFileReads.fetch_add(1, std::memory_order_relaxed);
    try {
        std::string bytes;
        // A result that tests true means the file was refused. It must not turn into empty text,
        // or a write would replace the file.
        if (ReadRegularFile(path, kMaxIniFileBytes, bytes)) return std::nullopt;
        return bytes;
    } catch (const FileError& e) {
        // No such file, or a parent that is no folder: both count as empty. Any other error gives
        // nullopt, which stops a write.
        if (e.error_number() == ENOENT || e.error_number() == ENOTDIR) return std::string();
        return std::nullopt;
    }
}

// UTF-16 input is converted before splitting and leaves hasUtf8Bom false, so a later write stores
// it as UTF-8 without a BOM. No stored line is ever an empty string: each holds its terminator or
// at least one byte.
IniText Parse(std::string bytes) {
    IniText text;
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        bytes = Utf16LeToUtf8(std::string_view(bytes).substr(2));
    } else if (std::string_view(bytes).substr(0, 3) == kUtf8Bom) {
        text.hasUtf8Bom = true;
        bytes.erase(0, 3);
    }
    size_t crlf = 0, lf = 0;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) {
            text.lines.push_back(bytes.substr(start));
            break;
        }
        if (end > start && bytes[end - 1] == '\r') ++crlf; else ++lf;
        text.lines.push_back(bytes.substr(start, end + 1 - start));
        start = end + 1;
    }
    // New lines follow the majority in the file. A tie, or a file without line ends, keeps "\n"; a
    // last line without a terminator is not counted.
    if (crlf > lf) text.eol = "\r\n";
    return text;
}

// The result points into `line`, and its size tells the writer where the line's own ending starts.
std::string_view Content(const std::string& line) {
    std::string_view view = line;
    if (!view.empty() && view.back() == '\n') view.remove_suffix(1);
    if (!view.empty() && view.back() == '\r') view.remove_suffix(1);
    return view;
}

bool IsComment(std::string_view trimmed) {
    return !trimmed.empty() && (trimmed.front() == ';' || trimmed.front() == '#');
}

// The section name of a header line "[name]", or nothing.
std::optional<std::string_view> SectionOf(std::string_view line) {
    // Text after the first ']' is ignored, so "[ Main ] x" names the section "Main". A '[' without
    // ']' is no header, and KeyOf does not take it for a key either.
    std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() != '[') return std::nullopt;
    size_t close = trimmed.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(trimmed.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

// Splits at the first '=' only: "a=b=c" gives key "a" and value "b=c". Both are views into the
// caller's line.
std::optional<KeyLine> KeyOf(std::string_view line) {
    std::string_view trimmed = Trim(line);
    if (trimmed.empty() || IsComment(trimmed) || trimmed.front() == '[') return std::nullopt;
    size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return KeyLine{Trim(trimmed.substr(0, eq)), Trim(trimmed.substr(eq + 1))};
}

// Where a key sits: the section's header line, its last non-blank line, the key's line.
struct Location {
    // lastContentLine means something only when sectionLine is set, and `value` only when keyLine
    // is. `value` points into the lines given to Find.
    std::optional<size_t> sectionLine;
    size_t lastContentLine = 0;
    std::optional<size_t> keyLine;
    std::string_view value;
};

// Goes on after the key is found until the section ends, so that lastContentLine is right in
// either case. The names are compared as given; trimming them is left to the caller.
Location Find(const std::vector<std::string>& lines, std::string_view section, std::string_view key) {
    Location where;
    bool inSection = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = Content(lines[i]);
        if (auto name = SectionOf(line)) {
            if (inSection) break;  // the first section of that name is the one used
            if (EqualNoCase(*name, section)) {
                inSection = true;
                where.sectionLine = i;
                where.lastContentLine = i;
            }
            continue;
        }
        if (!inSection) continue;
        // Comments count as content but blank lines do not, so a new key goes before the blank
        // lines that end a section. With "[A]", "x=1", "", "[B]" this stays at 1 and the key is
        // inserted at 2.
        if (!Trim(line).empty()) where.lastContentLine = i;
        // Of duplicate keys the first one counts.
        if (where.keyLine) continue;
        if (auto entry = KeyOf(line); entry && EqualNoCase(entry->key, key)) {
            where.keyLine = i;
            where.value = entry->value;
        }
    }
    return where;
}

// Removes one pair, and only when both ends match. A lone quote character stays, and blanks inside
// the quotes are kept because trimming came earlier.
std::string_view Unquote(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    return value;
}

// Counts the bytes that are not of the form 10xxxxxx, which start a character, and cuts only in
// front of such a byte. With a limit of 1, the bytes C3 A9 31 are cut to C3 A9, never in the
// middle of a character.
std::string CutToCodePoints(std::string_view text, size_t maxCodePoints) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (count == maxCodePoints) return std::string(text.substr(0, i));
            ++count;
        }
    }
    return std::string(text);
}

bool HasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

}  // namespace

IniFileView::IniFileView(const fs::path& path) : m_path(path) {
    auto bytes = ReadIfPresent(path);
    if (!bytes) return;
    m_bReadable = true;
    // Only the lines are kept; the BOM flag and line-end style matter just to a writer.
    m_vLines = Parse(std::move(*bytes)).lines;
}

int32_t IniFileView::GetInt(const std::string& section, const std::string& key, int32_t defaultValue) const {
    if (!m_bReadable) return defaultValue;
    Location where = Find(m_vLines, section, key);
    if (!where.keyLine) return defaultValue;
    std::string_view value = Unquote(where.value);
    bool negative = false;
    size_t i = 0;
    if (i < value.size() && (value[i] == '-' || value[i] == '+')) {
        negative = value[i] == '-';
        ++i;
    }
    // 32-bit arithmetic that wraps on overflow, like the Windows call.
    uint32_t number = 0;
    // Stops at the first non-digit; with no digits the answer is 0, not the default. 4294967297
    // wraps to 1.
    for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
        number = number * 10u + static_cast<uint32_t>(value[i] - '0');
    }
    // Negating while unsigned keeps the wrap defined: "-1" becomes 0xFFFFFFFF, which the cast
    // turns into -1.
    if (negative) number = 0u - number;
    return static_cast<int32_t>(number);
}

std::string IniFileView::GetString(const std::string& section, const std::string& key,
                                   const std::string& defaultValue, size_t bufferSize) const {
    std::string answer = defaultValue;
    if (m_bReadable) {
        Location where = Find(m_vLines, section, key);
        if (where.keyLine) answer = std::string(Unquote(where.value));
    }
    // Applies to the default as well. A bufferSize of 1 leaves room for no characters and gives an
    // empty string.
    if (bufferSize > 0) answer = CutToCodePoints(answer, bufferSize - 1);
    return answer;
}

uint64_t IniFileReadCount() { return g_nFileReads.load(std::memory_order_relaxed); }

int32_t GetPrivateProfileInt(const std::string& section, const std::string& key,
                             int32_t defaultValue, const fs::path& path) {
    return IniFileView(path).GetInt(section, key, defaultValue);
}

std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const fs::path& path,
                                    size_t bufferSize) {
    return IniFileView(path).GetString(section, key, defaultValue, bufferSize);
}

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const fs::path& path) {
    std::string_view trimmedKey = Trim(key);
    std::string_view trimmedSection = Trim(section);
    // Refuses names that would not be found again after writing, such as a key that reads back as
    // a comment or a header. Line breaks are looked for in the untrimmed names, because Trim would
    // hide a '\r' at either end.
    if (trimmedKey.empty() || trimmedKey.find('=') != std::string_view::npos ||
        trimmedKey.front() == '[' || IsComment(trimmedKey) || HasLineBreak(key) ||
        trimmedSection.empty() || trimmedSection.find(']') != std::string_view::npos ||
        HasLineBreak(section) || HasLineBreak(value)) {
        return false;
    }

    // Held from the read to the replacement; if it were taken only for the write, two callers
    // could start from the same old text and one change would be lost.
    std::lock_guard<std::mutex> guard(g_writeMutex);
    auto bytes = ReadIfPresent(path);
    if (!bytes) return false;  // present but unreadable: do not overwrite it blind
    IniText text = Parse(std::move(*bytes));
    Location where = Find(text.lines, trimmedSection, trimmedKey);
    const std::string eol = text.eol;

    if (where.keyLine) {
        // Keep the key as it is spelt in the file, and the line's own ending.
        std::string& line = text.lines[*where.keyLine];
        std::string_view content = Content(line);
        // `content` points into `line`, so the ending and the key are copied out before `line` is
        // assigned. "  Key = 1\r\n" set to 2 becomes "Key=2\r\n".
        std::string ending = line.substr(content.size());
        // KeyOf has a result here, since Find sets keyLine only for a line that KeyOf accepted.
        std::string storedKey(KeyOf(content)->key);
        line = storedKey + "=" + value + ending;
    } else {
        std::string newLine = std::string(trimmedKey) + "=" + value + eol;
        if (where.sectionLine) {
            size_t after = where.lastContentLine;
            std::string& previous = text.lines[after];
            // Without this, a key added after an unterminated last line would run on in that line.
            // It comes before the insert, which invalidates `previous`.
            if (previous.empty() || previous.back() != '\n') previous += eol;
            text.lines.insert(text.lines.begin() + static_cast<std::ptrdiff_t>(after + 1), newLine);
        } else {
            if (!text.lines.empty()) {
                std::string& last = text.lines.back();
                if (last.back() != '\n') last += eol;
                // Sets the new section off with one blank line, unless the file already ends in
                // one. `last` must not be used after this push_back.
                if (!Trim(Content(last)).empty()) text.lines.push_back(eol);
            }
            text.lines.push_back("[" + std::string(trimmedSection) + "]" + eol);
            text.lines.push_back(newLine);
        }
    }

    std::string out;
    if (text.hasUtf8Bom) out += kUtf8Bom;
    for (const std::string& line : text.lines) out += line;
    try {
        WriteFileAtomic(path, out);
    } catch (const FileError&) {
        return false;
    }
    return true;
}

}  // namespace platform
