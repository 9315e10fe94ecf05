/*
 * Checks reading and writing of settings files through the private profile calls and through
 * IniFileView. The fixture writes the same sample text into a temporary folder before each test,
 * so a test may change its file without affecting the next one. The read tests run tables of keys
 * against that sample, while the write tests compare the stored bytes, so that text which was not
 * meant to change is covered too. Further tests build their own files for line endings, encodings,
 * file types and the size limit.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "platform/temp_folder.h"

namespace platform {
namespace {

using platform_test::TempFolder;

// The tables and the write tests repeat parts of this text literally, blanks included, so a change
// here needs a matching change there. The chess section appears twice in different letter case,
// and Twice stands two times in one section, to show which occurrence answers.
const char* const kOptions =
    "; options of the solver\n"
    "[General]\n"
    "Key=general value\n"
    "\n"
    "[chess]\n"
    "; memory\n"
    "MaxMemRatioForTempReg=30\n"
    "PrecalcPath=D:\\precalc\\data\n"
    "  LanguageId =  2  \n"
    "LichessLevels=-1\n"
    "Odd=12abc\n"
    "Word=abc\n"
    "Empty=\n"
    "Quoted=\" spaced \"\n"
    "Path2='C:\\x\\'\n"
    "Huge=4294967297\n"
    "Twice=first\n"
    "Twice=second\n"
    "Plus=+7\n"
    "Unicode=żółw ✓\n"
    "\n"
    "[CHESS]\n"
    "Later=ignored, only the first section counts\n"
    "[Other]\n"
    "LanguageId=9\n";

class IniFile : public ::testing::Test {
protected:
    void SetUp() override { WriteFileAtomic(m_path, kOptions); }
    // m_dir must stay declared before m_path: members are initialised in the order of their
    // declaration, and the initialiser of m_path uses it.
    TempFolder m_dir;
    std::filesystem::path m_path = m_dir / "options.ini";
};

TEST_F(IniFile, ReadsIntegersAsTheWindowsCallDoes) {
    struct Case {
        const char* section;
        const char* key;
        int32_t expected;
    };
    // The default passed below is -5, which no key holds, so -5 means not found and 0 means found
    // without a number. Odd stops at the first character that is no digit, so 12abc gives 12. Huge
    // is 2^32 + 1 and keeps its low 32 bits, which are 1.
    const Case cases[] = {
        {"chess", "MaxMemRatioForTempReg", 30},
        {"CHESS", "maxmemratiofortempreg", 30},  // letter case ignored on both
        {"chess", "LanguageId", 2},              // blanks round key and value
        {"chess", "LichessLevels", -1},
        {"chess", "Odd", 12},
        {"chess", "Word", 0},   // present but not a number: 0, not the default
        {"chess", "Empty", 0},
        {"chess", "Huge", 1},   // 32-bit wrap
        {"chess", "Twice", 0},
        {"chess", "Plus", 7},
        {"chess", "Missing", -5},
        {"chess", "Later", -5},  // lives in a second [CHESS] section
        {"Nowhere", "LanguageId", -5},
        {"Other", "LanguageId", 9},
        {"General", "MaxMemRatioForTempReg", -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, -5, m_path), c.expected);
    }
}

TEST_F(IniFile, ReadsStringsExactly) {
    struct Case {
        const char* key;
        const char* expected;
    };
    // One pair of quotes, double or single, is taken off and the blanks inside it survive. In
    // Path2 the backslash before the closing quote is an ordinary character and stays in the
    // value. Twice shows here which of two equal keys answers; read as a number, both would give
    // 0.
    const Case cases[] = {
        {"PrecalcPath", "D:\\precalc\\data"},
        {"precalcpath", "D:\\precalc\\data"},
        {"LanguageId", "2"},
        {"Quoted", " spaced "},
        {"Path2", "C:\\x\\"},
        {"Empty", ""},
        {"Twice", "first"},
        {"Unicode", "żółw ✓"},
        {"Missing", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(GetPrivateProfileString("chess", c.key, "default", m_path), c.expected);
    }
    // A buffer of n characters holds n - 1 of them; UTF-8 is cut at characters.
    EXPECT_EQ(GetPrivateProfileString("chess", "PrecalcPath", "", m_path, 4), "D:\\");
    // A size of 3 leaves two characters, which are four bytes here because ż and ó take two each.
    // Counting bytes instead would return ż alone.
    EXPECT_EQ(GetPrivateProfileString("chess", "Unicode", "", m_path, 3), "żó");
    // The default is cut by the same rule as a stored value: 5 leaves the first four characters.
    EXPECT_EQ(GetPrivateProfileString("chess", "Missing", "longdefault", m_path, 5), "long");
}

// A view reads the file once: every lookup answers from that copy, as the
// calls above answered on it, and the file is not read again.
TEST_F(IniFile, AViewReadsTheFileOnceAndAnswersFromThatCopy) {
    // Later counts are compared with this value and not with a fixed number, since earlier reads
    // in the same process may have raised it.
    const uint64_t before = IniFileReadCount();
    const IniFileView view(m_path);
    EXPECT_EQ(IniFileReadCount(), before + 1);
    // From here on the file disagrees with the view: a lookup that went back to it would give 7 or
    // elsewhere, and would no longer find Odd or Quoted.
    WriteFileAtomic(m_path, "[chess]\nLanguageId=7\nPrecalcPath=elsewhere\n");
    struct Case {
        const char* key;
        int32_t number;
        const char* text;
    };
    const Case cases[] = {
        {"LanguageId", 2, "2"},
        {"Odd", 12, "12abc"},
        {"Quoted", 0, " spaced "},
        {"PrecalcPath", 0, "D:\\precalc\\data"},
        {"Missing", -5, "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(view.GetInt("CHESS", c.key, -5), c.number);
        EXPECT_EQ(view.GetString("chess", c.key, "default"), c.text);
    }
    EXPECT_EQ(view.GetString("chess", "Unicode", "", 3), "żó");
    EXPECT_EQ(IniFileReadCount(), before + 1) << "the lookups read the file again";
    // The calls themselves read the file as it is now.
    EXPECT_EQ(GetPrivateProfileInt("chess", "LanguageId", 1, m_path), 7);
    // A missing file and one that cannot be read give the defaults.
    const IniFileView missing(m_dir / "none.ini");
    // A folder exists under its name but has no text to read. The constructor must cope with that
    // without throwing, and the view then answers as for a missing file.
    const IniFileView folder(m_dir.path());
    for (const IniFileView* v : {&missing, &folder}) {
        EXPECT_EQ(v->GetInt("chess", "LanguageId", 1), 1);
        EXPECT_EQ(v->GetString("chess", "PrecalcPath", "d"), "d");
    }
}

TEST_F(IniFile, MissingFileGivesDefaultsAndWriteCreatesIt) {
    const auto path = m_dir / "new.ini";
    EXPECT_EQ(GetPrivateProfileInt("chess", "LanguageId", 1, path), 1);
    EXPECT_EQ(GetPrivateProfileString("chess", "PrecalcPath", "", path), "");
    // The first write has to create the file and the section. The next two add their keys behind
    // it in the order of the calls, which the exact text below depends on.
    ASSERT_TRUE(WritePrivateProfileString("chess", "LanguageId", "0", path));
    ASSERT_TRUE(WritePrivateProfileString("chess", "QuickMode", "1", path));
    ASSERT_TRUE(WritePrivateProfileString("chess", "PrecalcPath", "D:\\precalc\\data", path));
    EXPECT_EQ(ReadFileBytes(path), "[chess]\nLanguageId=0\nQuickMode=1\nPrecalcPath=D:\\precalc\\data\n");
    EXPECT_EQ(GetPrivateProfileString("chess", "PrecalcPath", "", path), "D:\\precalc\\data");
    // A file that is there but cannot be read is not overwritten blind.
    EXPECT_FALSE(WritePrivateProfileString("chess", "Key", "v", m_dir.path()));
}

TEST_F(IniFile, WriteChangesOneLineAndKeepsEverythingElse) {
    // Section and key are given in another letter case than the file uses. The key keeps the
    // spelling of the file, so the changed line becomes LanguageId=0 and not languageid=0.
    ASSERT_TRUE(WritePrivateProfileString("CHESS", "languageid", "0", m_path));
    ASSERT_TRUE(WritePrivateProfileString("chess", "PrecalcPath", "E:\\new data\\", m_path));
    std::string expected = kOptions;
    // The 19 characters are the whole old line, 2 + 10 + 1 + 1 + 2 + 1 + 2, so the blanks round
    // key and value go with it. In the next replacement each doubled backslash counts once, which
    // makes 27.
    expected.replace(expected.find("  LanguageId =  2  "), 19, "LanguageId=0");
    expected.replace(expected.find("PrecalcPath=D:\\precalc\\data"), 27, "PrecalcPath=E:\\new data\\");
    EXPECT_EQ(ReadFileBytes(m_path), expected);
    EXPECT_EQ(GetPrivateProfileString("chess", "PrecalcPath", "", m_path), "E:\\new data\\");
    // Another section has a key of the same name, and its value must survive the write.
    EXPECT_EQ(GetPrivateProfileInt("Other", "LanguageId", 0, m_path), 9);
}

TEST_F(IniFile, WriteAddsMissingKeyInsideItsSectionAndMissingSectionAtTheEnd) {
    ASSERT_TRUE(WritePrivateProfileString("General", "Added", "1", m_path));
    ASSERT_TRUE(WritePrivateProfileString("AutoSave", "ProcessId", "1234", m_path));
    const std::string text = ReadFileBytes(m_path);
    // The new key goes behind the last entry of its section and before the blank line, so the gap
    // between the sections stays where it was.
    EXPECT_NE(text.find("Key=general value\nAdded=1\n\n[chess]"), std::string::npos) << text;
    const std::string tail = "LanguageId=9\n\n[AutoSave]\nProcessId=1234\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    EXPECT_EQ(GetPrivateProfileInt("autosave", "processid", 0, m_path), 1234);
    EXPECT_EQ(GetPrivateProfileString("General", "Key", "", m_path), "general value");
}

TEST_F(IniFile, KeepsWindowsLineEndingsAndByteOrderMark) {
    const auto path = m_dir / "crlf.ini";
    WriteFileAtomic(path, "\xEF\xBB\xBF[chess]\r\nA=1\r\n; note\r\nB=2");
    // Finding A shows that the byte order mark is not taken as part of the first section header.
    EXPECT_EQ(GetPrivateProfileInt("chess", "A", 0, path), 1);
    EXPECT_EQ(GetPrivateProfileInt("chess", "B", 0, path), 2);
    ASSERT_TRUE(WritePrivateProfileString("chess", "A", "5", path));
    // The last line of the file has no line end. It must get one before C is added, or the two
    // would run together as B=2C=3.
    ASSERT_TRUE(WritePrivateProfileString("chess", "C", "3", path));
    EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBF[chess]\r\nA=5\r\n; note\r\nB=2\r\nC=3\r\n");
}

TEST_F(IniFile, ReadsUtf16FileFromWindows) {
    const auto path = m_dir / "utf16.ini";
    const std::u16string text = u"[chess]\r\nPrecalcPath=D:\\żółw\r\nLanguageId=2\r\n";
    // FF FE marks little-endian UTF-16, so the loop below puts the low byte of each unit first.
    // For example ż is U+017C and is stored as 7C 01.
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    WriteFileAtomic(path, bytes);
    EXPECT_EQ(GetPrivateProfileString("chess", "PrecalcPath", "", path), "D:\\żółw");
    EXPECT_EQ(GetPrivateProfileInt("chess", "LanguageId", 0, path), 2);
    // Written back as UTF-8.
    ASSERT_TRUE(WritePrivateProfileString("chess", "LanguageId", "1", path));
    // The line endings are kept through the change of encoding, but the UTF-16 mark is dropped and
    // no UTF-8 mark takes its place.
    EXPECT_EQ(ReadFileBytes(path), "[chess]\r\nPrecalcPath=D:\\żółw\r\nLanguageId=1\r\n");
}

TEST_F(IniFile, RefusesWhatCannotBeStoredAndLeavesFileAlone) {
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // Most rows hold a character that would make the stored text read back as something else: a
    // second line, a key that ends at its first equals sign, a section header, a comment, or a
    // header closed too early. Empty section and key names are refused as well.
    const Case cases[] = {
        {"chess", "Description", "two\nlines"},  // would start a new line
        {"chess", "Description", "carriage\rreturn"},
        {"chess", "A=B", "x"},
        {"chess", "", "x"},
        {"chess", "[x]", "x"},
        {"chess", ";comment", "x"},
        {"ch]ess", "A", "x"},
        {"", "A", "x"},
        {"chess\n[evil", "A", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, m_path));
    }
    // One comparison after the loop is enough, since a row that had written something would leave
    // a difference behind.
    EXPECT_EQ(ReadFileBytes(m_path), kOptions);
}

// Only a regular file of at most kMaxIniFileBytes is read: a device, a FIFO
// or a huge file must neither hang the start nor fill the memory, and gives
// the defaults; a write never replaces what could not be read.
TEST_F(IniFile, ReadsOnlyRegularFilesOfBoundedSize) {
    const std::string head = "[chess]\nLanguageId=2\n";
    const auto huge = m_dir / "huge.ini";
    // The key stands at the very start, and the long comment line pushes the file over the limit.
    // A reader that took just the first part would find 2, so the default shows that the file is
    // turned down as a whole.
    WriteFileAtomic(huge, head + "; " + std::string(kMaxIniFileBytes, 'x') + "\n");
    const auto justFits = m_dir / "fits.ini";
    // Padded to exactly kMaxIniFileBytes, because the limit itself is still allowed. The padding
    // is one long comment line.
    WriteFileAtomic(justFits, head + std::string(kMaxIniFileBytes - head.size(), ';'));
    const auto fifo = m_dir / "fifo.ini";
    // Nothing writes to this FIFO, so an ordinary blocking open for reading would wait forever.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto zero = m_dir / "zero.ini";
    // The device behind the link supplies zero bytes without end, so reading until the end of the
    // file would never finish.
    std::filesystem::create_symlink("/dev/zero", zero);
    const auto folder = m_dir / "folder.ini";
    std::filesystem::create_directory(folder);
    struct Case {
        std::filesystem::path path;
        int32_t expected;
    };
    // The stored value is 2 and the default is 1, so the number tells whether the file was read.
    const Case cases[] = {{huge, 1}, {fifo, 1}, {zero, 1}, {folder, 1}, {justFits, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.filename().string());
        EXPECT_EQ(GetPrivateProfileInt("chess", "LanguageId", 1, c.path), c.expected);
        EXPECT_EQ(GetPrivateProfileString("chess", "LanguageId", "d", c.path), c.expected == 2 ? "2" : "d");
    }
    const auto hugeSize = std::filesystem::file_size(huge);
    EXPECT_FALSE(WritePrivateProfileString("chess", "LanguageId", "0", huge));
    EXPECT_EQ(std::filesystem::file_size(huge), hugeSize);
    // Putting a new file in place of the FIFO would leave a regular file under that name, hence
    // the check of its type after the refused write.
    EXPECT_FALSE(WritePrivateProfileString("chess", "LanguageId", "0", fifo));
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(IniFile, ConcurrentWritersLoseNoKey) {
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        // The writers use separate keys, K0_0 to K3_9, 40 in all. Each write must keep what the
        // file already holds, so two writes that started from the same old text would lose one of
        // the keys.
        writers.emplace_back([this, t] {
            for (int i = 0; i < 10; ++i) {
                // The result is not checked here; a write that failed shows up below as a missing
                // key, which reads as -1.
                WritePrivateProfileString("chess", "K" + std::to_string(t) + "_" + std::to_string(i),
                                          std::to_string(i), m_path);
            }
        });
    }
    for (auto& writer : writers) writer.join();
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 10; ++i) {
            EXPECT_EQ(GetPrivateProfileInt("chess", "K" + std::to_string(t) + "_" + std::to_string(i), -1, m_path), i);
        }
    }
    EXPECT_EQ(GetPrivateProfileString("chess", "PrecalcPath", "", m_path), "D:\\precalc\\data");
}

}  // namespace
}  // namespace platform
