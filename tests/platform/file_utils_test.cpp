#include "platform/file_utils.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include "platform/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "platform/temp_folder.h"

namespace platform {
namespace {

using platform_test::TempFolder;
using Entries = std::vector<std::string>;

void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The current folder for the tmp-folder writes, put back afterwards.
class InFolder {
public:
    explicit InFolder(const std::filesystem::path& folder) : m_before(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~InFolder() { std::filesystem::current_path(m_before); }

private:
    std::filesystem::path m_before;
};

TEST(FileUtils, FileTestsTellFilesFromFolders) {
    TempFolder dir;
    Write(dir / "file", "x");
    std::filesystem::create_directory(dir / "folder");
    struct Row {
        const char* name;
        bool file, created;
    } rows[] = {{"file", true, false}, {"folder", false, false}, {"missing", false, true}};
    for (const Row& r : rows) {
        EXPECT_EQ(FileExists(dir / r.name), r.file) << r.name;
        EXPECT_EQ(CreateFileIfMissing(dir / r.name), r.created) << r.name;
    }
    EXPECT_EQ(ReadFileBytes(dir / "file"), "x") << "an existing file is left alone";
    EXPECT_EQ(ReadFileBytes(dir / "missing"), "");
    EXPECT_FALSE(CreateFileIfMissing(dir / "no-such-folder" / "f")) << "cannot be made";
}

// The first answer stays, whatever happens to the folder afterwards.
TEST(FileUtils, FolderAnswersAreKept) {
    TempFolder dir;
    const auto later = dir / "later", gone = dir / "gone";
    std::filesystem::create_directory(gone);
    EXPECT_FALSE(FolderExistsCached(later));
    EXPECT_TRUE(FolderExistsCached(gone));
    std::filesystem::create_directory(later);
    std::filesystem::remove(gone);
    EXPECT_FALSE(FolderExistsCached(later));
    EXPECT_TRUE(FolderExistsCached(gone));
    EXPECT_TRUE(FolderExistsCached(dir.path())) << "another path is asked afresh";
}

TEST(FileUtils, WholeFileReadGrowsTheBufferOnlyWhenSmaller) {
    TempFolder dir;
    Write(dir / "data", "abc");
    Write(dir / "empty", "");
    std::vector<uint8_t> buffer;
    uint64_t size = 99;
    EXPECT_FALSE(ReadWholeFile(dir / "empty", buffer, size));
    EXPECT_FALSE(ReadWholeFile(dir / "missing", buffer, size));
    EXPECT_FALSE(ReadWholeFile(dir.path(), buffer, size)) << "a folder";
    EXPECT_EQ(size, 99u);
    EXPECT_TRUE(buffer.empty());

    ASSERT_TRUE(ReadWholeFile(dir / "data", buffer, size));
    EXPECT_EQ(size, 3u);
    ASSERT_EQ(buffer.size(), 3u + 16);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 3), "abc");
    EXPECT_EQ(buffer[3], 0);

    buffer.assign(100, 7);
    ASSERT_TRUE(ReadWholeFile(dir / "data", buffer, size));
    EXPECT_EQ(buffer.size(), 100u) << "a larger buffer is kept";
    EXPECT_EQ(buffer[0], 'a');
    EXPECT_EQ(buffer[3], 7);
}

TEST(FileUtils, TheWideBackupReplacesTheOldOne) {
    TempFolder dir;
    Write(dir / "p.cp", "new");
    Write(dir / "p.cp.BAK", "old");
    Write(dir / "p.cp.BAK1", "older");
    EXPECT_EQ(MoveFileToBackupWide(dir / "p.cp"), dir / "p.cp.BAK");
    EXPECT_EQ(ReadFileBytes(dir / "p.cp.BAK"), "new");
    EXPECT_EQ(dir.Entries(), (Entries{"p.cp.BAK", "p.cp.BAK1"}));
    EXPECT_EQ(MoveFileToBackupWide(dir / "p.cp"), std::filesystem::path()) << "nothing to move";
}

// x1.cp taken: x2.cp is written; "x" after the name in the comment-compatible
// form; no text: an empty file.
TEST(FileUtils, TmpFolderTextFilesTakeTheFirstFreeNumber) {
    TempFolder dir;
    const InFolder in(dir.path());
    const std::string text = "1 #2\n";
    const auto first = WriteTextFileToTmpFolder("x", &text, false);
    EXPECT_EQ(first, dir / "tmp" / "x1.cp");
    EXPECT_EQ(WriteTextFileToTmpFolder("x", &text, false), dir / "tmp" / "x2.cp");
    EXPECT_EQ(WriteTextFileToTmpFolder("x", &text, true), dir / "tmp" / "x1.cpx");
    EXPECT_EQ(WriteTextFileToTmpFolder("y", nullptr, false), dir / "tmp" / "y1.cp");
    EXPECT_EQ(ReadFileBytes(first), "UTF-8\n\n1 #2\n");
    EXPECT_EQ(ReadFileBytes(dir / "tmp" / "y1.cp"), "");
}

TEST(FileUtils, WideningKeepsTheBytesBesideTheWords) {
    TempFolder dir;
    const auto p = dir / "p", q = dir / "q";
    Write(p, std::string("a\0\xff", 3));
    Write(q, "earlier q");
    ASSERT_TRUE(WidenFileToWords(p, q));
    EXPECT_EQ(ReadFileBytes(p), std::string("a\0\0\0\xff\0", 6));
    EXPECT_EQ(ReadFileBytes(q), std::string("a\0\xff", 3));
    EXPECT_EQ(ReadFileBytes(dir / "q.BAK"), "earlier q");

    EXPECT_FALSE(WidenFileToWords(dir / "missing", dir / "r"));
    EXPECT_FALSE(FileExists(dir / "r"));
    // A target that cannot be written: the bytes file is back as it was.
    std::filesystem::create_directory(dir / "folder");
    Write(dir / "folder" / "b", "bytes");
    std::filesystem::create_directory(dir / "s");
    EXPECT_FALSE(WidenFileToWords(dir / "folder" / "b", dir / "s"));
    EXPECT_EQ(ReadFileBytes(dir / "folder" / "b"), "bytes");
}

}  // namespace
}  // namespace platform

namespace {
// Opens `path` for appending in a child that an alarm ends after 5 s, so that
// an open waiting on a FIFO fails the case instead of hanging the test.
// 0: refused, 1: opened and written, 2: the open waited.
int AppendInChild(const std::filesystem::path& path) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::alarm(5);
        std::FILE* f = platform::OpenRegularFileForAppend(path);
        if (!f) ::_exit(0);
        std::fputs("line\n", f);
        ::_exit(std::fclose(f) == 0 ? 1 : 3);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return 2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

// Logs are appended to regular files only: whatever else sits at the name
// is refused at once, and a regular file gets its lines added at the end.
TEST(FileUtils, AppendOpensOnlyRegularFiles) {
    platform_test::TempFolder dir;
    const auto fifo = dir / "fifo", link = dir / "link", folder = dir / "folder", file = dir / "file";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, link);
    std::filesystem::create_directory(folder);
    struct TCase {
        const char* name;
        std::filesystem::path path;
        int expected;
    } cases[] = {{"missing file is made", file, 1},
                 {"existing file is appended to", file, 1},
                 {"FIFO without a reader", fifo, 0},
                 {"link to a FIFO", link, 0},
                 {"folder", folder, 0},
                 {"device", "/dev/null", 0},
                 {"missing folder", dir / "none" / "log", 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppendInChild(c.path), c.expected);
    }
    EXPECT_EQ(platform::ReadFileBytes(file), "line\nline\n");
    // A FIFO with a reader would open without waiting: refused all the same.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(AppendInChild(fifo), 0);
    char byte;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "a line went into the FIFO";
    ::close(reader);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}
