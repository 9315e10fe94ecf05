#pragma once
// The small file operations the program shares: tests for files and
// folders, whole-file reading, the ".BAK" backup that always replaces the
// old one, the numbered text files of the "tmp" folder, and the widening of
// a byte file into 16-bit values. None shows a message: each tells failure
// by its result.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Opens `path` for appending as fopen(path, "a") does, creating it when
// missing, but only when it is a regular file: a FIFO, a device or a folder
// at the name gives nullptr at once instead of a wait for a reader.
std::FILE* OpenRegularFileForAppend(const std::filesystem::path& path);

// True when `path` exists and is not a folder.
bool FileExists(const std::filesystem::path& path);

// Creates an empty file at `path` unless a file (not a folder) is there:
// true when it was created, false when one was there or it cannot be made.
bool CreateFileIfMissing(const std::filesystem::path& path);

// Whether `path` is a folder. The first answer for a path (compared exactly)
// is kept and given again to every later question, also after the folder
// was created or removed; any thread may ask.
bool FolderExistsCached(const std::filesystem::path& path);

// Reads the whole of `path` into `buffer` and sets `size` to its length.
// The buffer is grown when it is smaller, to the length plus 16 bytes of
// zeros (for readers that take whole words past the last byte), and kept
// when larger. False for an empty or unreadable file, and when the buffer
// cannot be grown (it then stays as it was).
bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& buffer, uint64_t& size);

// Moves an existing file to its name + ".BAK", deleting an older backup of
// that name first (MoveFileToBackup with deleteOld). The backup's path, or an
// empty path when nothing was moved.
std::filesystem::path MoveFileToBackupWide(const std::filesystem::path& path);

// Writes "UTF-8", an empty line and `utf8Text` (when given) to the first free
// name `base` + n + ".cp" (n = 1, 2, ...; an "x" after it for the
// comment-compatible form) in the folder "tmp" of the current folder, which
// is created when missing. The path written, empty when it failed.
std::filesystem::path WriteTextFileToTmpFolder(const std::string& base, const std::string* utf8Text,
                                               bool compatible);

// Rewrites `bytesFile` with each byte widened to a 16-bit little-endian
// value, keeping the former bytes under `keptBytes` (an existing file of that
// name is moved to its backup name first). On any failure `bytesFile` has
// its former content again and false is returned.
bool WidenFileToWords(const std::filesystem::path& bytesFile, const std::filesystem::path& keptBytes);

}  // namespace platform
