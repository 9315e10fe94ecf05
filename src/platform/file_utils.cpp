/*
 * These helpers report failure by null, false or an empty path. The ones that replace or widen
 * files rely on renames, so the old bytes stay under some name while new ones are written.
 * Whole-file reading takes its length from GetFileSize64, and the backup names come from
 * MoveFileToBackup. Only the folder cache keeps state between calls, under its own mutex.
 */
#include "platform/file_utils.h"

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <new>

#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

std::FILE* OpenRegularFileForAppend(const std::filesystem::path& path) {
    // O_NONBLOCK: opening a FIFO without a reader fails rather than waits;
    // the type is then checked on the open file itself, not on the name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    // O_NONBLOCK was wanted for the open alone; it is cleared so that later writes through the
    // stream behave as after a plain fopen.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* f = ::fdopen(fd, "a");
    // Once fdopen succeeds the stream owns the descriptor and fclose closes it; only a failure
    // leaves it to be closed here.
    if (!f) ::close(fd);
    return f;
}

bool FileExists(const std::filesystem::path& path) {
    std::error_code ec;
    // Links are followed, so a link to nothing counts as missing and a link to a folder as a
    // folder.
    return std::filesystem::exists(path, ec) && !std::filesystem::is_directory(path, ec);
}

bool CreateFileIfMissing(const std::filesystem::path& path) {
    if (FileExists(path)) return false;
    // Opening this way would empty an existing file, hence the test before it.
    std::ofstream out(path);
    return static_cast<bool>(out);
}

bool FolderExistsCached(const std::filesystem::path& path) {
    static std::mutex lock;
    static std::map<std::filesystem::path::string_type, bool> answers;
    {
        std::lock_guard guard(lock);
        const auto it = answers.find(path.native());
        if (it != answers.end()) return it->second;
    }
    // The file system is asked without the lock: two threads may both ask,
    // and the later answer stays.
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(path, ec);
    std::lock_guard guard(lock);
    answers[path.native()] = folder;
    return folder;
}

bool ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& buffer, uint64_t& size) {
    const int64_t n = GetFileSize64(path);
    // Covers both -1, an unreadable size, and 0, an empty file.
    if (n <= 0) return false;
    // A 100-byte file needs 116 bytes. The larger buffer is built apart and swapped in, so a
    // failed allocation leaves the caller's untouched. A buffer of 200 is kept, and what it held
    // past the file's bytes stays, so the length is told by `size` and not by buffer.size().
    if (buffer.size() < uint64_t(n) + 16) {
        try {
            std::vector<uint8_t> grown(uint64_t(n) + 16, 0);
            buffer.swap(grown);
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    const size_t read = std::fread(buffer.data(), 1, size_t(n), f);
    std::fclose(f);
    // A file that shrank since it was measured fails here; `size` keeps its old value, though the
    // buffer may already be partly overwritten.
    if (read != size_t(n)) return false;
    size = uint64_t(n);
    return true;
}

std::filesystem::path MoveFileToBackupWide(const std::filesystem::path& path) { return MoveFileToBackup(path, true); }

std::filesystem::path WriteTextFileToTmpFolder(const std::string& base, const std::string* utf8Text,
                                               bool compatible) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::current_path(ec) / "tmp";
    if (ec) return {};
    if (!std::filesystem::is_directory(folder, ec)) std::filesystem::create_directory(folder, ec);
    // The loop ends when the 32-bit counter wraps to 0. With base "a", n = 3 and the compatible
    // form the name is "a3.cpx".
    for (uint32_t n = 1; n != 0; ++n) {
        const std::filesystem::path candidate = folder / (base + std::to_string(n) + ".cp" + (compatible ? "x" : ""));
        if (std::filesystem::exists(candidate, ec)) continue;
        std::ofstream out(candidate, std::ios::binary | std::ios::app);
        if (!out) return {};
        if (utf8Text != nullptr) out << "UTF-8\n\n" << *utf8Text;
        // Closing flushes the buffered text, so the test after it also sees a write that failed
        // only then.
        out.close();
        return out ? candidate : std::filesystem::path();
    }
    return {};
}

bool WidenFileToWords(const std::filesystem::path& bytesFile, const std::filesystem::path& keptBytes) {
    if (FileExists(keptBytes)) MoveFileToBackup(keptBytes, false);
    std::error_code ec;
    // The source is moved away first, so that it can be read under keptBytes while the widened
    // file grows under the old name.
    std::filesystem::rename(bytesFile, keptBytes, ec);
    if (ec) return false;
    // The rename also replaces whatever stands under bytesFile, which brings the former content
    // back.
    const auto restore = [&] {
        std::error_code ignored;
        std::filesystem::rename(keptBytes, bytesFile, ignored);
    };
    std::FILE* in = std::fopen(keptBytes.c_str(), "rb");
    if (in == nullptr) {
        restore();
        return false;
    }
    constexpr size_t kRead = size_t(1) << 24;  // 16 MiB of bytes, 32 MiB once widened
    std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[kRead]);
    std::unique_ptr<uint8_t[]> words(new (std::nothrow) uint8_t[2 * kRead]);
    // The output is opened only when both buffers exist, so running out of memory creates no file.
    std::FILE* out = bytes && words ? std::fopen(bytesFile.c_str(), "wb") : nullptr;
    if (out == nullptr) {
        std::fclose(in);
        restore();
        return false;
    }
    for (;;) {
        const size_t n = std::fread(bytes.get(), 1, kRead, in);
        if (n == 0) break;
        for (size_t i = 0; i < n; ++i) {
            // The low byte comes first: 41 0A becomes 41 00 0A 00.
            words[2 * i] = bytes[i];
            words[2 * i + 1] = 0;
        }
        if (std::fwrite(words.get(), 2, n, out) != n) {
            std::fclose(in);
            std::fclose(out);
            std::filesystem::remove(bytesFile, ec);
            restore();
            return false;
        }
    }
    // fread gives 0 at the end of the file and on an error alike; only ferror tells a cut-off
    // input from a finished one.
    const bool readFailed = std::ferror(in) != 0;
    std::fclose(in);
    // The last buffered words are written by fclose, so its result counts as a write result.
    const bool closed = std::fclose(out) == 0;
    if (readFailed || !closed) {
        std::filesystem::remove(bytesFile, ec);
        restore();
        return false;
    }
    return true;
}

}  // namespace platform
