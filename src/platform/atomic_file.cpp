#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/clock.h"
#include "platform/process.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

std::string Describe(const std::string& what, const fs::path& path, int errorNumber) {
    std::string text = what + " '" + path.string() + "'";
    if (errorNumber != 0) text += ": " + std::string(std::strerror(errorNumber));
    return text;
}

// A file the user write-protected is never replaced: renaming over it would
// succeed in a writable folder. Read-only means no write bit for anyone (as
// the read-only attribute of other systems, so also for the superuser) or
// no write access for this process.
void RefuseReadOnlyTarget(const fs::path& target) {
    struct stat st{};
    if (::stat(target.c_str(), &st) != 0) return;  // a new file
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(target.c_str(), W_OK) != 0)
        throw FileError("Cannot write to a read-only file", target, EACCES);
}

// The file a linked target names: a save through a link (a collection or
// settings file kept elsewhere) updates that file instead of putting a copy
// in the link's place. Followed only to a regular file or to a name not yet
// taken; a link to anything else, or a loop, is replaced as a file would be.
fs::path FollowLinks(const fs::path& target) {
    fs::path at = target;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat st{};
        if (::lstat(at.c_str(), &st) != 0) return hop == 0 ? target : at;  // missing: created there
        if (!S_ISLNK(st.st_mode)) return hop == 0 || S_ISREG(st.st_mode) ? at : target;
        std::error_code ec;
        const fs::path next = fs::read_symlink(at, ec);
        if (ec || next.empty()) return target;
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return target;
}

fs::path FolderOf(const fs::path& target) {
    fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

// Makes the rename itself durable: sync the folder that holds the entry.
// A failure here is not reported, as some file systems refuse it.
void SyncFolder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// "<name>.<pid>.<random>.quorvel-tmp" next to the target.
fs::path TemporaryCandidate(const fs::path& target) {
    thread_local std::mt19937_64 random{std::random_device{}() ^
                                        static_cast<uint64_t>(::getpid()) << 32};
    char middle[48];
    std::snprintf(middle, sizeof middle, ".%ld.%016llx", static_cast<long>(::getpid()),
                  static_cast<unsigned long long>(random()));
    fs::path candidate = target;
    candidate += middle;
    candidate += kTemporarySuffix;
    return candidate;
}

// Creates a temporary of the target, exclusively.
int CreateTemporary(const fs::path& target, fs::path& tempPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = TemporaryCandidate(target);
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            tempPath = std::move(candidate);
            return fd;
        }
        if (errno != EEXIST) throw FileError("Cannot create temporary file", candidate, errno);
    }
    throw FileError("Cannot create temporary file for", target, EEXIST);
}

// The process id in `name` when it is a temporary of `targetName`
// ("<targetName>.<pid>.<16 lower-case hex digits>.quorvel-tmp"), else 0.
uint32_t TemporaryOwner(std::string_view name, std::string_view targetName) {
    if (name.size() <= targetName.size() || name.substr(0, targetName.size()) != targetName) return 0;
    name.remove_prefix(targetName.size());
    if (name.size() <= kTemporarySuffix.size() ||
        name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix)
        return 0;
    name.remove_suffix(kTemporarySuffix.size());
    // ".<pid>.<hex>": a pid without leading zeros, exactly 16 hex digits.
    const size_t dot = name.find('.', 1);
    if (name.empty() || name[0] != '.' || dot == std::string_view::npos) return 0;
    const std::string_view pid = name.substr(1, dot - 1), hex = name.substr(dot + 1);
    if (pid.empty() || pid.size() > 10 || pid[0] == '0' || hex.size() != 16) return 0;
    uint64_t value = 0;
    for (char c : pid) {
        if (c < '0' || c > '9') return 0;
        value = value * 10 + uint64_t(c - '0');
    }
    for (char c : hex)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
    return value <= uint64_t(INT32_MAX) ? uint32_t(value) : 0;
}

// Reads what is left of `fd` into `bytes`; false when more than `maxBytes`
// came. Throws FileError on a read error. Leaves `fd` open.
bool ReadAll(int fd, const fs::path& path, uint64_t maxBytes, std::string& bytes) {
    char buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw FileError("Cannot read", path, errno);
        }
        if (got == 0) return true;
        if (uint64_t(got) > maxBytes - bytes.size()) return false;
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

void WriteAll(int fd, const void* data, size_t size, const fs::path& tempPath) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ::write(fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            throw FileError("Cannot write", tempPath, errno);
        }
        if (written == 0) throw FileError("Cannot write", tempPath, ENOSPC);
        bytes += written;
        size -= static_cast<size_t>(written);
    }
}

bool IsPassingRenameError(int errorNumber) {
    return errorNumber == EBUSY || errorNumber == EINTR || errorNumber == EAGAIN ||
           errorNumber == ETXTBSY;
}

void Rename(const fs::path& from, const fs::path& to) {
    if (int error = RenameWithRetry(from, to, 3); error != 0) {
        throw FileError("Cannot rename '" + from.string() + "' to", to, error);
    }
}

std::atomic<TCommitStepHook> g_pfnCommitStepHook{nullptr};
void CommitStep(const char* point) {
    if (const TCommitStepHook hook = g_pfnCommitStepHook.load(std::memory_order_acquire)) hook(point);
}

// Makes `backup` a second name of `file`: a hard link under a temporary name
// of the backup, then renamed over it, so the earlier backup stays whole
// until the new one has replaced it. False when no link could be made (the
// file system refuses them, or the folder is missing).
bool LinkAsBackup(const fs::path& file, const fs::path& backup) {
    RemoveStaleTemporaries(backup);
    fs::path link;
    for (int attempt = 0; link.empty(); ++attempt) {
        fs::path candidate = TemporaryCandidate(backup);
        if (::link(file.c_str(), candidate.c_str()) == 0) link = std::move(candidate);
        else if (errno != EEXIST || attempt >= 100) return false;
    }
    CommitStep("backup linked");
    try {
        Rename(link, backup);
    } catch (...) {
        ::unlink(link.c_str());
        throw;
    }
    // A backup that already was a name of this file (kept twice with no
    // change between, or by another writer at the same moment) makes the
    // rename do nothing: the temporary name would stay and hold the file.
    ::unlink(link.c_str());
    CommitStep("backup replaced");
    return true;
}

}  // namespace

void SetCommitStepHook(TCommitStepHook hook) { g_pfnCommitStepHook.store(hook, std::memory_order_release); }

void AppendFileBytes(const fs::path& path, std::string_view bytes) {
    // O_NONBLOCK: a FIFO without reader refuses at once instead of waiting.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) throw FileError("Cannot open", path, errno);
    try {
        WriteAll(fd, bytes.data(), bytes.size(), path);
        struct stat st{};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fdatasync(fd) != 0)
            throw FileError("Cannot sync", path, errno);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) throw FileError("Cannot close", path, errno);
}

bool SetFileAside(const fs::path& file, const std::string& suffix) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) return ec.value() == 0 || ec == std::errc::no_such_file_or_directory;
    for (int n = 1; n <= 1000; ++n) {
        fs::path aside = file;
        aside += n == 1 ? suffix : suffix + std::to_string(n);
        // A dangling link counts as taken: it is someone's too.
        if (fs::exists(fs::symlink_status(aside, ec))) continue;
        // No rename over a name taken meanwhile: link, then drop the old name.
        if (::link(file.c_str(), aside.c_str()) == 0) return ::unlink(file.c_str()) == 0;
        if (errno == EEXIST) continue;
        fs::rename(file, aside, ec);  // no links here (or no regular file)
        return !ec;
    }
    return false;
}

void KeepFileAsBackup(const fs::path& file, const fs::path& backup) {
    if (LinkAsBackup(file, backup)) return;
    // No links here: a copy, written as every file is.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError("Cannot open", file, errno);
    try {
        AtomicFileWriter copy(backup);
        char buffer[65536];
        for (;;) {
            const ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) throw FileError("Cannot read", file, errno);
            if (got == 0) break;
            copy.write(buffer, size_t(got));
        }
        copy.commit();
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
}

FileError::FileError(const std::string& what, const fs::path& path, int errorNumber)
    : std::runtime_error(Describe(what, path, errorNumber)), m_path(path), m_nErrno(errorNumber) {}

void WriteFileAtomic(const fs::path& target, std::string_view bytes, const fs::path& backup) {
    AtomicFileWriter writer(target);
    writer.write(bytes);
    writer.commit(backup);
}

AtomicFileWriter::~AtomicFileWriter() { discard(); }

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept
    : m_nFd(other.m_nFd),
      m_nWritten(other.m_nWritten),
      m_target(std::move(other.m_target)),
      m_temp(std::move(other.m_temp)) {
    other.m_nFd = -1;
    other.m_temp.clear();
}

AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&& other) noexcept {
    if (this != &other) {
        discard();
        m_nFd = other.m_nFd;
        m_nWritten = other.m_nWritten;
        m_target = std::move(other.m_target);
        m_temp = std::move(other.m_temp);
        other.m_nFd = -1;
        other.m_temp.clear();
    }
    return *this;
}

void AtomicFileWriter::open(const fs::path& target) {
    discard();
    if (target.empty() || !target.has_filename()) throw FileError("Not a file name", target, EINVAL);
    m_target = FollowLinks(target);
    RefuseReadOnlyTarget(m_target);
    m_nWritten = 0;
    RemoveStaleTemporaries(m_target);
    m_nFd = CreateTemporary(m_target, m_temp);
}

void AtomicFileWriter::write(std::string_view bytes) { write(bytes.data(), bytes.size()); }

void AtomicFileWriter::write(const void* data, size_t size) {
    if (m_nFd < 0) throw FileError("Write to a file that is not open", m_target, EBADF);
    try {
        WriteAll(m_nFd, data, size, m_temp);
    } catch (...) {
        discard();
        throw;
    }
    m_nWritten += size;
}

void AtomicFileWriter::commit(const fs::path& backup) {
    if (m_nFd < 0) throw FileError("Commit of a file that is not open", m_target, EBADF);
    try {
        RefuseReadOnlyTarget(m_target);  // protected while the bytes were written
        // A replaced file keeps its permissions.
        struct stat previous{};
        if (::stat(m_target.c_str(), &previous) == 0) ::fchmod(m_nFd, previous.st_mode & 07777);
        if (::fsync(m_nFd) != 0) throw FileError("Cannot sync", m_temp, errno);
        int fd = m_nFd;
        m_nFd = -1;
        // close() can report a delayed write error (NFS, quotas).
        if (::close(fd) != 0) throw FileError("Cannot close", m_temp, errno);
        bool targetMovedToBackup = false;
        if (!backup.empty()) {
            struct stat st{};
            if (::stat(m_target.c_str(), &st) == 0) {
                // Keep the previous file as the backup by a hard link, so the
                // target never goes missing between the two renames. Where
                // links are refused, fall back to renaming it.
                if (!LinkAsBackup(m_target, backup)) {
                    if (FolderOf(m_target) == FolderOf(backup)) {
                        Rename(m_target, backup);
                        targetMovedToBackup = true;
                        CommitStep("target moved to backup");
                    } else {
                        // A linked target elsewhere, maybe on another file
                        // system: the backup beside the link is a copy.
                        KeepFileAsBackup(m_target, backup);
                    }
                }
            }
        }
        try {
            Rename(m_temp, m_target);
        } catch (...) {
            // Put the previous file back where it was.
            if (targetMovedToBackup) ::rename(backup.c_str(), m_target.c_str());
            throw;
        }
        m_temp.clear();
        SyncFolder(FolderOf(m_target));
    } catch (...) {
        discard();
        throw;
    }
}

void AtomicFileWriter::discard() noexcept {
    if (m_nFd >= 0) {
        ::close(m_nFd);
        m_nFd = -1;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

std::optional<uint64_t> FileSize(const fs::path& path) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<uint64_t>(st.st_size);
}

int64_t GetFileSize64(const fs::path& path) {
    auto size = FileSize(path);
    return size ? static_cast<int64_t>(*size) : -1;
}

int RenameWithRetry(const fs::path& from, const fs::path& to, int retries) {
    for (int i = 0;; ++i) {
        if (::rename(from.c_str(), to.c_str()) == 0) return 0;
        const int error = errno;
        if (i >= retries || !IsPassingRenameError(error)) return error;
        SleepMs(static_cast<uint32_t>(i) * 100u);
    }
}

fs::path MoveFileToBackup(const fs::path& path, bool deleteOld) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return {};
    fs::path backup = path;
    backup += ".BAK";
    if (deleteOld) ::unlink(backup.c_str());
    fs::path chosen = backup;
    for (unsigned n = 1; ::lstat(chosen.c_str(), &st) == 0; ++n) {
        chosen = backup;
        chosen += std::to_string(n);
    }
    return RenameWithRetry(path, chosen, 0) == 0 ? chosen : fs::path();
}

size_t RemoveStaleTemporaries(const fs::path& target) noexcept {
    size_t removed = 0;
    try {
        const std::string targetName = target.filename().string();
        if (targetName.empty()) return 0;
        const fs::path folder = FolderOf(target);
        DIR* dir = ::opendir(folder.c_str());
        if (dir == nullptr) return 0;
        while (const dirent* entry = ::readdir(dir)) {
            const uint32_t owner = TemporaryOwner(entry->d_name, targetName);
            // A process that still runs may be about to rename its temporary.
            if (owner == 0 || !IsProcessGone(owner)) continue;
            const fs::path path = folder / entry->d_name;
            struct stat st{};
            if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
        }
        ::closedir(dir);
    } catch (...) {
        // Out of memory while naming a file: the temporaries stay for the next write.
    }
    return removed;
}

std::string ReadFileBytes(const fs::path& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError("Cannot open", path, errno);
    std::string bytes;
    try {
        ReadAll(fd, path, std::numeric_limits<uint64_t>::max(), bytes);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return bytes;
}

std::optional<ReadRefusal> ReadRegularFile(const fs::path& path, uint64_t maxBytes, std::string& bytes) {
    bytes.clear();
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) throw FileError("Cannot open", path, errno);
    std::optional<ReadRefusal> refusal;
    try {
        struct stat st{};
        if (::fstat(fd, &st) != 0) throw FileError("Cannot read", path, errno);
        if (!S_ISREG(st.st_mode)) {
            refusal = ReadRefusal::NotRegularFile;
        } else if (uint64_t(st.st_size) > maxBytes) {
            refusal = ReadRefusal::TooLarge;
        } else {
            bytes.reserve(size_t(st.st_size));
            // The file may grow while it is read.
            if (!ReadAll(fd, path, maxBytes, bytes)) refusal = ReadRefusal::TooLarge;
        }
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    if (refusal) bytes.clear();
    return refusal;
}

}  // namespace platform
