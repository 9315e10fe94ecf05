#pragma once
// Private-profile INI files with the behaviour of the Windows calls of the
// same names, in UTF-8: sections and keys match without regard to letter
// case, values are kept exactly, a write keeps every other line and comment.
// A missing file reads as empty; a write creates it (through the atomic writer).
// Only a regular file of at most kMaxIniFileBytes is read: anything else (a
// device, a FIFO, a folder, a huge file) reads as unreadable, giving the
// defaults, and is never written over.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// An options file is a few KiB; far larger is not one.
inline constexpr size_t kMaxIniFileBytes = size_t{1} << 20;

// The number in the value's leading decimal digits, an optional sign first
// ("12abc" gives 12, "-1" gives -1, an empty or non-numeric value gives 0),
// or `defaultValue` when the key is missing.
int32_t GetPrivateProfileInt(const std::string& section, const std::string& key,
                             int32_t defaultValue, const std::filesystem::path& path);

// The value without surrounding blanks (one pair of enclosing quotes removed),
// or `defaultValue` when the key is missing. With `bufferSize` > 0 the answer
// is cut to bufferSize - 1 characters (code points), as the Windows call cuts
// to its buffer; 0 means no limit.
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue,
                                    const std::filesystem::path& path, size_t bufferSize = 0);

// Sets section/key to value, adding the section or key when missing. Returns
// false when the file cannot be written or the arguments cannot be stored
// (line breaks, a key with '=' or a section with ']').
// The file read once, for many lookups: each answers as the call of the same
// name above would have answered on the file as it was then (a settings
// file of forty keys is then opened once, not forty times).
class IniFileView {
public:
    explicit IniFileView(const std::filesystem::path& path);
    int32_t GetInt(const std::string& section, const std::string& key, int32_t defaultValue) const;
    std::string GetString(const std::string& section, const std::string& key, const std::string& defaultValue,
                          size_t bufferSize = 0) const;
    // False for a file that is there but was refused or could not be read
    // (a missing file reads as empty and is readable).
    bool IsReadable() const { return m_bReadable; }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    bool m_bReadable = false;  // false: no regular file of a sane size, every answer the default
    std::vector<std::string> m_vLines;
};

// Times an INI file has been read from disk by the calls above, in this process.
uint64_t IniFileReadCount();

bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::string& value, const std::filesystem::path& path);

}  // namespace platform
