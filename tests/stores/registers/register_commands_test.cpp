// The window's register commands: the save dialog's entry, the statistics
// text, and the load report with its icon and when it is shown.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "platform/atomic_file.h"
#include "register_file_util.h"
#include "stores/registers/register_commands.h"

namespace {

// The message hook set in SetUp is a lambda without captures, so what it receives has to land in a
// global. SetUp empties it, and a loop that counts messages per case must empty it again itself.
std::vector<std::pair<std::string, std::string>> g_vPosted;

// Settings, services and the budget are reached through global functions, so the fixture sets what
// the tests rely on and TearDown removes the hooks. Each test gets a fresh directory and register.
class RegisterCommands : public ::testing::Test {
protected:
    void SetUp() override {
        g_vPosted.clear();
        GetRegisterServices().m_pfnPostMessage = [](const char* caption, const std::string& text) {
            g_vPosted.emplace_back(caption, text);
        };
        // The expected texts fix the language ids: 1 is English, 2 Ukrainian and 0 Polish.
        GetRegisterSettings().m_nLanguageId = 1;
        GetRegisterSettings().m_nSaveDialogMB = 10;
        GetRegisterSettings().m_bSaveDialogCompress = true;
        GetRegisterSettings().m_bClearRegisterOnStartSolving = false;
        reg.SetBucketCount(0x4000, false);
    }
    void TearDown() override {
        GetRegisterServices().m_pfnPostMessage = nullptr;
        GetRegisterServices().m_pfnIsBeingSolved = nullptr;
        GetRegisterSettings().m_bClearRegisterOnStartSolving = false;
        // Needed after the sizing test, which changes the budget that later loads would otherwise
        // use.
        SetTemporaryRegisterBudget(m_nBudget);
    }
    // Each call writes to the same name, so a second call replaces the image of the first; read
    // back what is still needed before calling it again.
    std::filesystem::path File(const std::string& bytes) {
        const auto path = dir.Path() / "saved.tmpReg";
        platform::WriteFileAtomic(path, bytes);
        return path;
    }

    TScratchStartupDir dir;
    TAggregatedTemporaryChessboardRegister reg;
    // Read while the fixture is constructed, which is before SetUp and the test body, so it holds
    // the budget from before the test.
    uint64_t m_nBudget = GetTemporaryRegisterBudget();
};

TEST_F(RegisterCommands, SaveDialogEntry) {
    struct Case {
        const char* entry;
        bool accepted;
        uint32_t limit;  // the save limit afterwards
    };
    // Blanks around the number are accepted and so is text after it: "12abc" gives 12. Zero, a
    // negative number, plain text and an empty entry are refused.
    for (const Case& c : {Case{"  64  ", true, 64}, Case{"12abc", true, 12}, Case{"0", false, 10}, Case{"-5", false, 10},
                          Case{"abc", false, 10}, Case{"", false, 10}}) {
        SCOPED_TRACE(c.entry);
        // Both settings are put back before each case, so that a refused entry can be seen to
        // leave 10 and true alone.
        GetRegisterSettings().m_nSaveDialogMB = 10;
        GetRegisterSettings().m_bSaveDialogCompress = true;
        std::string message, caption;
        EXPECT_EQ(AcceptSaveRegisterDialog(c.entry, false, &message, &caption), c.accepted);
        EXPECT_EQ(GetRegisterSettings().m_nSaveDialogMB.load(), c.limit);
        // The call passes false for packing. An accepted entry therefore turns the setting off,
        // while a refused one leaves it on.
        EXPECT_EQ(GetRegisterSettings().m_bSaveDialogCompress.load(), c.accepted ? false : true);
        EXPECT_EQ(message, c.accepted ? "" : "Invalid value");
        EXPECT_EQ(caption, c.accepted ? "" : "Information");
    }
    // Whatever was chosen, the dialog opens with 32 and packing ticked.
    const TSaveRegisterDialogTexts texts = SaveRegisterDialogTexts();
    // The last case was refused, so the stored limit is 10 here; the 32 does not come from the
    // setting.
    EXPECT_EQ(texts.m_sInitialEntry, "32");
    EXPECT_TRUE(texts.m_bInitialCompress);
    EXPECT_EQ(texts.m_sCaption, "Save temporary register data to disk");
    GetRegisterSettings().m_nLanguageId = 2;
    // The 21 trailing spaces belong to the label and are compared too.
    EXPECT_EQ(SaveRegisterDialogTexts().m_sCompress, "Стиснення даних" + std::string(21, ' '));
    GetRegisterSettings().m_nLanguageId = 0;
    std::string message;
    // The caption pointer may be null when the caller wants the message alone.
    EXPECT_FALSE(AcceptSaveRegisterDialog("x", true, &message, nullptr));
    EXPECT_EQ(message, "Niepoprawna wartość");
}

// The fields count half-moves and the text shows moves: 5 becomes #3 and 9 becomes #5. With
// nothing loaded the range reads #32768-#1, the lower end above the upper, and that text is
// expected as it is.
TEST_F(RegisterCommands, StatisticsText) {
    TTmpRegLoadStatistics empty;
    EXPECT_EQ(empty.ToText(),
              "Total number of positions: 0\n#n range: #32768-#1\nTotal number of 'mate' positions: 0\n"
              "Total number of 'no mate' positions: 0\nTotal number of 'mate doubtful' positions: 0\n"
              "Total number of 'mate not doubtful' positions: 0");
    TTmpRegLoadStatistics some;
    some.total = 7;
    some.minValue = 5;
    some.maxValue = 9;
    some.mate = 4;
    // Here 4 and 3 add up to the total, but that is no rule: a record with both bounds counts as a
    // mate and as a no-mate.
    some.noMate = 3;
    some.subSecond = 2;
    some.subFirst = 1;
    EXPECT_EQ(some.ToText(),
              "Total number of positions: 7\n#n range: #3-#5\nTotal number of 'mate' positions: 4\n"
              "Total number of 'no mate' positions: 3\nTotal number of 'mate doubtful' positions: 2\n"
              "Total number of 'mate not doubtful' positions: 1");
}

TEST_F(RegisterCommands, LoadReportTextIconAndWhenItIsShown) {
    std::string headersOnly;
    AppendHeader(headersOnly, 0);
    AppendHeader(headersOnly, 0);
    std::string twoRecords = headersOnly;
    TChessboardRegisterItem a{}, b{};
    a.m_aBoard[4] = 0x41;
    a.m_aBoard[60] = 0x81;
    b = a;
    b.m_aBoard[30] = 0x9F;  // no known piece
    // The image now has two section headers and one record, a mate bound of 5, hence the range
    // #3-#3.
    AppendRecord(twoRecords, 5, 0, a);
    std::string invalid = twoRecords;
    // The no-mate bound of 9 raises the upper end to #5, so the range also shows that a record
    // with an invalid position is still counted.
    AppendRecord(invalid, 0, 9, b);

    struct Case {
        const char* name;
        std::string bytes;
        bool silent;
        bool shown;
        TReportIcon icon;
        const char* start;
        const char* range;
    };
    // Silence holds back a clean report only; a warning is shown regardless. The register is not
    // emptied between cases, yet each range describes just the file being loaded.
    for (const Case& c : {Case{"only headers", headersOnly, false, true, TReportIcon::Information, "File has been read: ", "#32768-#1"},
                          Case{"clean and silent", twoRecords, true, false, TReportIcon::Information, "File has been read: ", "#3-#3"},
                          Case{"invalid position, silent", invalid, true, true, TReportIcon::Warning,
                               "File has been read with errors: ", "#3-#5"}}) {
        SCOPED_TRACE(c.name);
        g_vPosted.clear();
        const auto path = File(c.bytes);
        // The 9 is the half-move count that sizes the register; at this length it stays at 0x4000
        // buckets.
        const TRegisterLoadReport r = LoadTemporaryRegisterFile(reg, 9, path, c.silent);
        EXPECT_TRUE(r.m_bLoaded);
        EXPECT_EQ(r.m_bShown, c.shown);
        EXPECT_EQ(g_vPosted.size(), c.shown ? 1u : 0u);
        EXPECT_EQ(r.m_Icon, c.icon);
        EXPECT_EQ(r.m_sCaption, "Information");
        EXPECT_EQ(r.m_sText.rfind(std::string(c.start) + path.string(), 0), 0u) << r.m_sText;
        EXPECT_NE(r.m_sText.find(c.range), std::string::npos);
        EXPECT_EQ(r.m_sText.find("NOTE: invalid positions were detected") != std::string::npos,
                  c.icon == TReportIcon::Warning);
    }
    EXPECT_EQ(reg.FindSquares(5, a.m_aBoard, 0, 0), 1) << "the records are in the register";

    GetRegisterSettings().m_bClearRegisterOnStartSolving = true;
    // The note is added to the text of a silent load as well. Whether such a report is shown is
    // not checked here.
    const TRegisterLoadReport noted = LoadTemporaryRegisterFile(reg, 9, File(twoRecords), true);
    EXPECT_NE(noted.m_sText.find("\n\nNote: Option to clear temporary data on start of analysis (first move) is on"),
              std::string::npos);
}

// A file that stops inside a record was cut short: the records before the
// cut load, but the report, even of a silent load (the resume of an
// auto-save), says so with a warning instead of "read".
TEST_F(RegisterCommands, AFileCutInsideARecordIsReportedAsCut) {
    std::string whole;
    AppendHeader(whole, 0);
    TChessboardRegisterItem a{}, b{};
    a.m_aBoard[4] = 0x41;
    a.m_aBoard[60] = 0x81;
    b = a;
    // One more occupied square makes this a different key, so the two records cannot merge.
    b.m_aBoard[20] = 0x41;
    AppendRecord(whole, 5, 0, a);
    AppendRecord(whole, 7, 0, b);
    // The header takes 12 bytes and a record 68 (4 for the bounds, 64 for the squares), 148 in
    // all. Cutting 30 leaves 118: the first record ends at 80, and 38 bytes of the second remain,
    // the number the report must give.
    const std::string cut = whole.substr(0, whole.size() - 30);

    const auto path = File(cut);
    const TRegisterLoadReport r = LoadTemporaryRegisterFile(reg, 9, path, true);
    EXPECT_TRUE(r.m_bLoaded);
    EXPECT_TRUE(r.m_bShown);
    EXPECT_EQ(r.m_Icon, TReportIcon::Warning);
    EXPECT_EQ(r.m_sText.rfind("File has been read with errors: " + path.string(), 0), 0u) << r.m_sText;
    EXPECT_NE(r.m_sText.find("cut short"), std::string::npos) << r.m_sText;
    EXPECT_NE(r.m_sText.find("at the end: 38"), std::string::npos) << r.m_sText;
    // The warning has to come from the cut alone, as both positions are valid.
    EXPECT_EQ(r.m_sText.find("invalid positions"), std::string::npos) << r.m_sText;
    EXPECT_EQ(reg.FindSquares(5, a.m_aBoard, 0, 0), 1) << "the record before the cut is kept";
}

// A FIFO or a folder chosen as the file is refused at once (a FIFO was
// waited on for a writer that never comes).
TEST_F(RegisterCommands, WhatIsNoRegularFileIsNotOpened) {
    const auto fifo = dir.Path() / "fifo.tmpReg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto folder = dir.Path() / "folder.tmpReg";
    std::filesystem::create_directory(folder);
    for (const auto& path : {fifo, folder}) {
        SCOPED_TRACE(path.filename().string());
        // The load runs on its own thread so that a blocked open becomes a test failure instead of
        // a hang.
        auto load = std::async(std::launch::async, [&] { return LoadTemporaryRegisterFile(reg, 9, path, true); });
        if (load.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Hands the waiting reader an end of file so that the test can end.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
            ADD_FAILURE() << "the load waits on the FIFO";
        }
        const TRegisterLoadReport r = load.get();
        EXPECT_FALSE(r.m_bLoaded);
        EXPECT_EQ(r.m_sText, "Error opening file " + path.string());
    }
}

TEST_F(RegisterCommands, LoadFailuresAreShownEvenWhenSilent) {
    const auto missing = dir.Path() / "missing.tmpReg";
    const TRegisterLoadReport r = LoadTemporaryRegisterFile(reg, 9, missing, true);
    EXPECT_FALSE(r.m_bLoaded);
    EXPECT_TRUE(r.m_bShown);
    EXPECT_EQ(r.m_sText, "Error opening file " + missing.string());

    // A file whose check fails: said, nothing taken, the register as it was.
    reg.InsertNoMate(5, TestKey(1), false);
    reg.InsertNoMate(3, TestKey(2), true);
    const auto saved = dir.Path() / "saved.tmpReg";
    ASSERT_EQ(SaveTemporaryRegisterFile(reg, 5, saved, false, true), kSaveWritten);
    TAggregatedTemporaryChessboardRegister other;
    other.SetBucketCount(0x4000, false);
    // A record of its own lets the test tell an untouched register (one element) from one that was
    // emptied or partly loaded.
    other.InsertNoMate(7, TestKey(3), false);
    std::string bytes = platform::ReadFileBytes(saved);
    // Byte 20 lies after the 12-byte header and 4 bytes of bounds, among the squares of the first
    // record. The layout stays well formed, so it takes the check to notice the change.
    bytes[20] = char(bytes[20] ^ 1);
    const TRegisterLoadReport damaged = LoadTemporaryRegisterFile(other, 9, File(bytes), true);
    EXPECT_FALSE(damaged.m_bLoaded);
    EXPECT_TRUE(damaged.m_bShown);
    EXPECT_NE(damaged.m_sText.find("damaged"), std::string::npos) << damaged.m_sText;
    EXPECT_EQ(other.GetElementsIn(), 1u);
    EXPECT_EQ(other.GetBucketCountSetting(), 0x4000u);

    // A solve in progress: the command does nothing (the table must not be
    // resized under the search).
    GetRegisterServices().m_pfnIsBeingSolved = [](const TChessProblem*) { return true; };
    reg.m_pOwnerProblem = reinterpret_cast<TChessProblem*>(&reg);
    // The arguments would betray a late refusal: 25 half-moves would enlarge the table, and the
    // missing file would bring up an error that is not silenced.
    const TRegisterLoadReport refused = LoadTemporaryRegisterFile(reg, 25, missing, false);
    reg.m_pOwnerProblem = nullptr;
    EXPECT_TRUE(refused.m_bRefused);
    EXPECT_FALSE(refused.m_bShown);
    EXPECT_EQ(reg.GetBucketCountSetting(), 0x4000u);
}

// A file of headers is enough, since the size follows from the half-moves and the budget, not from
// the records.
TEST_F(RegisterCommands, LoadSizesTheRegisterByTheRootBoardAndBudget) {
    std::string headersOnly;
    AppendHeader(headersOnly, 0);
    const auto path = File(headersOnly);
    SetTemporaryRegisterBudget(16000ull << 20);
    struct Case {
        uint16_t plies;
        uint32_t buckets;
    };
    // One length from each range: up to 14 half-moves, 15 to 22, and 23 or more. The largest table
    // also needs a budget above 8192 MB, which 16000 MB satisfies.
    for (const Case& c : {Case{13, 0x4000}, Case{21, 0x80000}, Case{25, 0x400000}}) {
        LoadTemporaryRegisterFile(reg, c.plies, path, true);
        EXPECT_EQ(reg.GetBucketCountSetting(), c.buckets) << c.plies;
    }
    // Exactly 8192 MB is not above the threshold, so the same 25 half-moves now get 0x80000, and
    // the load shrinks the table left by the last case.
    SetTemporaryRegisterBudget(8192ull << 20);
    LoadTemporaryRegisterFile(reg, 25, path, true);
    EXPECT_EQ(reg.GetBucketCountSetting(), 0x80000u);
}

}  // namespace
