#pragma once
// Every file the program writes goes through here: the bytes go to a
// temporary file in the target's folder, are checked, synced and renamed
// over the target, so a failure never leaves a half-written file.
//
// A temporary is named <target name>.<pid>.<16 hex digits>.quorvel-tmp, so
// that one left by a killed process can be told from everything else: each
// write first removes those of its target whose process no longer exists.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A file operation failed; the message names the path and the OS error.
class FileError : public std::runtime_error {
public:
    FileError(const std::string& what, const std::filesystem::path& path, int errorNumber);
    const std::filesystem::path& path() const noexcept { return m_path; }
    int error_number() const noexcept { return m_nErrno; }

private:
    std::filesystem::path m_path;
    int m_nErrno;
};

// Writes `bytes` to `target` atomically. When `backup` is not empty and the
// target exists, the previous target is kept under that name first (an
// existing backup is replaced in one rename). A read-only target (no write
// permission bit, or no write access) is refused: "Cannot write to a
// read-only file". A target that is a link to a regular file (or to a name
// not yet taken) is written where the link points, and the link stays.
// Throws FileError; on failure the previous target is intact and no
// temporary file remains.
void WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes,
                     const std::filesystem::path& backup = {});

// Streams a large file to a temporary name; commit() renames it over the
// target. Destroying an uncommitted writer discards the temporary file.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    explicit AtomicFileWriter(const std::filesystem::path& target) { open(target); }
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    AtomicFileWriter(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter& operator=(AtomicFileWriter&& other) noexcept;

    void open(const std::filesystem::path& target);
    void write(std::string_view bytes);
    void write(const void* data, size_t size);
    // Syncs, optionally keeps the previous target as `backup`, and renames.
    void commit(const std::filesystem::path& backup = {});
    // Drops the temporary file; the target is untouched.
    void discard() noexcept;
    bool is_open() const noexcept { return m_nFd >= 0; }
    uint64_t bytes_written() const noexcept { return m_nWritten; }
    const std::filesystem::path& target() const noexcept { return m_target; }

private:
    int m_nFd = -1;
    uint64_t m_nWritten = 0;
    std::filesystem::path m_target;
    std::filesystem::path m_temp;
};

// Appends `bytes` to `path` (created when missing) and syncs them: for logs,
// which grow line by line (a kill may cut the last line, never an earlier
// one). Throws FileError.
void AppendFileBytes(const std::filesystem::path& path, std::string_view bytes);

// Keeps `file` also under the name `backup`: a hard link, or a copy where
// the file system refuses links. An earlier backup is replaced in one
// rename, so a kill at any moment leaves one of them whole. Throws FileError.
void KeepFileAsBackup(const std::filesystem::path& file, const std::filesystem::path& backup);

// Renames `file` to the first free name of "<file><suffix>", "<file><suffix>2",
// ... (a thousand at most), so that a file a reader refused is kept for a
// person rather than replaced. True when nothing stands under `file` any
// more (also when nothing stood there).
bool SetFileAside(const std::filesystem::path& file, const std::string& suffix);

// Test hook: called at each point between the steps of a commit that keeps a
// backup, with the point's name; the files then stand as a kill at that
// moment would leave them. Null (the default): none.
using TCommitStepHook = void (*)(const char* point);
void SetCommitStepHook(TCommitStepHook hook);

// The fixed end of every temporary file's name.
inline constexpr std::string_view kTemporarySuffix = ".quorvel-tmp";

// Removes the temporaries of `target` left by processes that no longer
// exist; a temporary of a live process and any other file stay. Returns how
// many were removed. Never throws.
size_t RemoveStaleTemporaries(const std::filesystem::path& target) noexcept;

// Size of a regular file in bytes; std::nullopt when it cannot be read.
std::optional<uint64_t> FileSize(const std::filesystem::path& path);
// The same as a signed number, -1 when the size cannot be read.
int64_t GetFileSize64(const std::filesystem::path& path);

// Renames `from` to `to` (an existing `to` is replaced). After the i-th
// failure (i from 0) sleeps i x 100 ms and tries again, at most `retries`
// times; an error that waiting cannot cure (a missing file, no permission)
// ends the tries at once. Returns 0 when done, else the last OS error number.
int RenameWithRetry(const std::filesystem::path& from, const std::filesystem::path& to,
                    int retries);

// Moves an existing file (not a folder) aside to path + ".BAK". With
// `deleteOld` an older backup of that name is deleted first; when that name
// is still taken, the first free name path + ".BAK" + n (n = 1, 2, ...) is
// used. Returns the backup's path, or an empty path when nothing was moved.
std::filesystem::path MoveFileToBackup(const std::filesystem::path& path, bool deleteOld);

// Reads a whole file; throws FileError when it cannot.
std::string ReadFileBytes(const std::filesystem::path& path);

// Why ReadRegularFile read nothing.
enum class ReadRefusal { NotRegularFile, TooLarge };

// Reads a whole regular file of at most `maxBytes` bytes into `bytes`.
// Anything else (a folder, a device such as /dev/zero, a FIFO, which is not
// waited on) and a larger file are refused without reading them. Throws
// FileError when the file cannot be opened or read.
std::optional<ReadRefusal> ReadRegularFile(const std::filesystem::path& path, uint64_t maxBytes,
                                           std::string& bytes);

}  // namespace platform
