#include "platform/file_utils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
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
