// Auto-save files: their order of replacement, the description, the
// retirement of an auto-save, and the trigger inside the cleanup.
#include <gtest/gtest.h>

#include <csignal>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/process.h"
#include "register_file_util.h"
#include "stores/registers/auto_save.h"
#include "stores/registers/register_file.h"

namespace {

constexpr uint32_t kBuckets = 0x4000;
TChessProblem* const kProblem = reinterpret_cast<TChessProblem*>(0x3000);

TAutoSaveProblemInfo MateInThree() {
    TAutoSaveProblemInfo p;
    p.m_sFen = "8/8/8/8/8/8/1Q6/K1k5";
    p.m_shPliesTotal = 5;
    p.m_shPlies = 5;
    p.m_sDescription = "abc";
    p.m_bAllSolutionsRun = true;
    return p;
}

std::string ReadText(const std::filesystem::path& p) { return platform::ReadFileBytes(p); }

class AutoSave : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(GetAutoSaveFolder());
        reg.SetBucketCount(kBuckets, false);
        GetRegisterSettings().m_nAutoSaveMB = 256;
        GetRegisterSettings().m_nMaxMemRatioForTempReg = 20;
        GetRegisterSettings().m_nMaxMemRatioForPrecalculatedData = 30;
    }
    TScratchStartupDir dir;
    TAggregatedTemporaryChessboardRegister reg;
};

TEST_F(AutoSave, Paths) {
    EXPECT_EQ(GetAutoSavePendingPath(), dir.Path() / "SavedTmpRegisterData" / "AutoSavePending.tmp");
    EXPECT_EQ(GetAutoSavePath(), dir.Path() / "SavedTmpRegisterData" / "AutoSave.tmpReg");
    EXPECT_EQ(GetAutoSaveProblemPath(), dir.Path() / "SavedTmpRegisterData" / "AutoSave.cp");
    EXPECT_EQ(GetAutoSaveBackupPath(), dir.Path() / "SavedTmpRegisterData" / "AutoSave.tmpReg.BAK");
    EXPECT_EQ(GetAutoSaveDescriptionPath(), dir.Path() / "SavedTmpRegisterData" / "AutoSave.tmpReg.ini");
}

// The description of a mate in 3 with all solutions, key by key, and the
// one-problem file.
TEST_F(AutoSave, DescriptionAndProblemFile) {
    const uint32_t pid = platform::GetCurrentProcessId();
    ASSERT_TRUE(WriteAutoSaveDescription(MateInThree(), GetAutoSaveDescriptionPath(), GetAutoSaveProblemPath()));
    EXPECT_EQ(ReadText(GetAutoSaveDescriptionPath()),
              "[AutoSave]\nFEN=8/8/8/8/8/8/1Q6/K1k5\nStipulation=3\nDescription=abc\nHybridBruteForce=0\nBruteForce=0\n"
              "AllSolutions=1\nMaxMemRatioForPrecalculatedData=30\nMaxMemRatioPerProblem=20\nProcessId=" +
                  std::to_string(pid) + "\nProcessFileName=" + platform::GetExecutablePath().string() + "\n");
    EXPECT_EQ(ReadText(GetAutoSaveProblemPath()), "1 #3 AllSolutions\n{  FEN: 8/8/8/8/8/8/1Q6/K1k5\n}\n");

    // Run texts and flags.
    struct Case {
        int8_t hybrid;
        uint8_t bruteForce;
        bool all;
        const char* run;
        const char* bruteKey;
        const char* allKey;
    } cases[] = {{0, 0, false, "", "0", "0"},
                 {0, 1, false, "BruteForce", "1", "1"},
                 {1, 0, false, "HybridBruteForce", "1", "0"},
                 {2, 0, false, "HybridBruteForce", "1", "1"}};
    for (const auto& c : cases) {
        TAutoSaveProblemInfo p = MateInThree();
        p.m_chHybridBruteForce = c.hybrid;
        p.m_byBruteForce = c.bruteForce;
        p.m_bAllSolutionsRun = c.all;
        ASSERT_TRUE(WriteAutoSaveDescription(p, GetAutoSaveDescriptionPath(), GetAutoSaveProblemPath()));
        EXPECT_EQ(ReadText(GetAutoSaveProblemPath()), std::string("1 #3 ") + c.run + "\n{  FEN: 8/8/8/8/8/8/1Q6/K1k5\n}\n");
        const TAutoSaveDescription d = ReadAutoSaveDescription(GetAutoSaveDescriptionPath());
        EXPECT_EQ(d.m_nBruteForce, std::stoi(c.bruteKey));
        EXPECT_EQ(d.m_nAllSolutions, std::stoi(c.allKey));
        EXPECT_EQ(d.m_nHybridBruteForce, c.hybrid);
    }
    // Without a problem path only the description is written.
    std::filesystem::remove(GetAutoSaveProblemPath());
    ASSERT_TRUE(WriteAutoSaveDescription(MateInThree(), GetAutoSaveDescriptionPath(), {}));
    EXPECT_FALSE(std::filesystem::exists(GetAutoSaveProblemPath()));
}

// A description with line breaks cannot add lines or sections to the file.
TEST_F(AutoSave, DescriptionWithLineBreaksStaysOneValue) {
    TAutoSaveProblemInfo p = MateInThree();
    p.m_sDescription = "first line\r\n[Other]\nFEN=4k3/8/8/8/8/8/8/4K3\\n \\x";
    ASSERT_TRUE(WriteAutoSaveDescription(p, GetAutoSaveDescriptionPath(), {}));
    const TAutoSaveDescription d = ReadAutoSaveDescription(GetAutoSaveDescriptionPath());
    EXPECT_EQ(d.m_sDescription, p.m_sDescription);
    EXPECT_EQ(d.m_sFen, p.m_sFen);
    EXPECT_EQ(platform::GetPrivateProfileString("Other", "FEN", "none", GetAutoSaveDescriptionPath()), "none");
    EXPECT_TRUE(AutoSaveMatchesProblem(d, p));
    // Text written without escaping reads back as it was.
    EXPECT_EQ(UnescapeIniValue("C:\\dir\\x"), "C:\\dir\\x");
}

TEST_F(AutoSave, DescriptionMustMatchTheProblem) {
    ASSERT_TRUE(WriteAutoSaveDescription(MateInThree(), GetAutoSaveDescriptionPath(), {}));
    const TAutoSaveDescription d = ReadAutoSaveDescription(GetAutoSaveDescriptionPath());
    TAutoSaveProblemInfo other = MateInThree();
    EXPECT_TRUE(AutoSaveMatchesProblem(d, other));
    other.m_shPliesTotal = 7;
    EXPECT_FALSE(AutoSaveMatchesProblem(d, other));
    other = MateInThree();
    other.m_sFen = "8/8/8/8/8/8/2Q5/K1k5";
    EXPECT_FALSE(AutoSaveMatchesProblem(d, other));
    EXPECT_FALSE(AutoSaveMatchesProblem(ReadAutoSaveDescription(dir.Path() / "none.ini"), MateInThree()));
}

// Two auto-saves in a row: the newer is current, the older the backup.
TEST_F(AutoSave, SecondAutoSaveKeepsTheFirstAsBackup) {
    reg.InsertNoMate(5, TestKey(1), false);
    ASSERT_TRUE(AutoSaveTemporaryRegister(reg, MateInThree()));
    const std::string first = ReadText(GetAutoSavePath());
    reg.InsertNoMate(5, TestKey(2), false);
    ASSERT_TRUE(AutoSaveTemporaryRegister(reg, MateInThree()));
    EXPECT_EQ(ReadText(GetAutoSaveBackupPath()), first);
    // Auto-saves are packed; unpacked, the second holds one record more.
    const std::string second = ReadText(GetAutoSavePath());
    ASSERT_TRUE(IsPackedRegisterImageTag(reinterpret_cast<const uint8_t*>(second.data())));
    EXPECT_EQ(UnpackedImage(second).size(), UnpackedImage(first).size() + 68);
    EXPECT_FALSE(std::filesystem::exists(GetAutoSavePendingPath()));
    EXPECT_TRUE(AutoSaveMatchesProblem(ReadAutoSaveDescription(GetAutoSaveDescriptionPath()), MateInThree()));
    // Nothing else is left in the folder (no temporary files).
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(GetAutoSaveFolder())) ++files;
    EXPECT_EQ(files, 5u);  // tmpReg, BAK, ini, cp, lock
}

// A failed save replaces nothing, and the description keeps describing the
// auto-save that is on disk.
TEST_F(AutoSave, FailedSaveLeavesEverythingAsItWas) {
    reg.InsertNoMate(5, TestKey(1), false);
    ASSERT_TRUE(AutoSaveTemporaryRegister(reg, MateInThree()));
    const std::string file = ReadText(GetAutoSavePath()), ini = ReadText(GetAutoSaveDescriptionPath());
    // The pending name taken by a folder: the register file cannot be written.
    std::filesystem::create_directory(GetAutoSavePendingPath());
    TAutoSaveProblemInfo other = MateInThree();
    other.m_sFen = "8/8/8/8/8/8/2Q5/K1k5";
    EXPECT_FALSE(AutoSaveTemporaryRegister(reg, other));
    EXPECT_EQ(ReadText(GetAutoSavePath()), file);
    EXPECT_EQ(ReadText(GetAutoSaveDescriptionPath()), ini);
}

// A fresh start-up folder has no auto-save folder yet: the first auto-save
// makes it.
TEST_F(AutoSave, FirstAutoSaveCreatesTheFolder) {
    std::filesystem::remove_all(GetAutoSaveFolder());
    reg.InsertNoMate(5, TestKey(1), false);
    ASSERT_TRUE(AutoSaveTemporaryRegister(reg, MateInThree()));
    EXPECT_TRUE(std::filesystem::is_regular_file(GetAutoSavePath()));
    EXPECT_TRUE(AutoSaveMatchesProblem(ReadAutoSaveDescription(GetAutoSaveDescriptionPath()), MateInThree()));
}

// A kill at any point while the previous auto-save becomes the backup
// leaves both files whole: the hook looks at them between the steps.
std::string g_sFirstSave, g_sSecondSave;
int g_nStepsSeen = 0;
void CheckAutoSaveFilesAtStep(const char* point) {
    ++g_nStepsSeen;
    SCOPED_TRACE(point);
    std::string current, backup;
    ASSERT_NO_THROW(current = ReadText(GetAutoSavePath())) << "no auto-save at this point";
    ASSERT_NO_THROW(backup = ReadText(GetAutoSaveBackupPath())) << "no backup at this point";
    EXPECT_EQ(current, g_sSecondSave);
    EXPECT_TRUE(backup == g_sFirstSave || backup == g_sSecondSave);
}

TEST_F(AutoSave, KillWhileKeepingTheBackupLosesNeitherFile) {
    reg.InsertNoMate(5, TestKey(1), false);
    ASSERT_TRUE(AutoSaveTemporaryRegister(reg, MateInThree()));
    g_sFirstSave = ReadText(GetAutoSavePath());
    reg.InsertNoMate(5, TestKey(2), false);
    ASSERT_TRUE(AutoSaveTemporaryRegister(reg, MateInThree()));
    g_sSecondSave = ReadText(GetAutoSavePath());
    g_nStepsSeen = 0;
    platform::SetCommitStepHook(CheckAutoSaveFilesAtStep);
    reg.InsertNoMate(5, TestKey(3), false);
    const bool saved = AutoSaveTemporaryRegister(reg, MateInThree());
    platform::SetCommitStepHook(nullptr);
    ASSERT_TRUE(saved);
    EXPECT_GT(g_nStepsSeen, 0);
    EXPECT_EQ(ReadText(GetAutoSaveBackupPath()), g_sSecondSave);
}

TEST_F(AutoSave, RecoverRetiresOnlyOwnAutoSave) {
    EXPECT_FALSE(RecoverAutoSave(false));  // nothing to retire
    reg.InsertNoMate(5, TestKey(1), false);
    ASSERT_TRUE(AutoSaveTemporaryRegister(reg, MateInThree()));
    const std::string file = ReadText(GetAutoSavePath());
    // Another process wrote it: kept for the resume offer.
    ASSERT_TRUE(platform::WritePrivateProfileString("AutoSave", "ProcessId", std::to_string(platform::GetCurrentProcessId() + 1),
                                                    GetAutoSaveDescriptionPath()));
    EXPECT_FALSE(RecoverAutoSave(true));
    EXPECT_TRUE(std::filesystem::exists(GetAutoSavePath()));
    ASSERT_TRUE(platform::WritePrivateProfileString("AutoSave", "ProcessId", "abc", GetAutoSaveDescriptionPath()));
    EXPECT_FALSE(RecoverAutoSave(true));
    // Ours: moved to the backup, the description stays.
    ASSERT_TRUE(platform::WritePrivateProfileString("AutoSave", "ProcessId", std::to_string(platform::GetCurrentProcessId()),
                                                    GetAutoSaveDescriptionPath()));
    EXPECT_TRUE(RecoverAutoSave(true));
    EXPECT_FALSE(std::filesystem::exists(GetAutoSavePath()));
    EXPECT_EQ(ReadText(GetAutoSaveBackupPath()), file);
    EXPECT_TRUE(std::filesystem::exists(GetAutoSaveDescriptionPath()));
}

// The cleanup runs the auto-save when its period has passed while the
// problem is being solved, and never with AutoSaveMB or the period at 0.
TEST_F(AutoSave, CleanupTriggersAutoSave) {
    platform::ManualClock clock(5000000);
    TAggregatedTemporaryChessboardRegister r;
    r.SetBucketCount(kBuckets, false);
    r.m_nItemLimit = 100;
    r.m_pOwnerProblem = kProblem;
    auto& services = GetRegisterServices();
    services.m_pfnIsBeingSolved = [](const TChessProblem* p) { return p == kProblem; };
    services.m_pfnGetAutoSaveProblemInfo = [](const TChessProblem*, TAutoSaveProblemInfo* info) {
        *info = MateInThree();
        return true;
    };
    auto& settings = GetRegisterSettings();
    settings.m_nAutoSavePeriodMsOverride = 1000;
    struct Case {
        uint32_t mb, minutes;
        uint64_t advance;
        bool saved;
    } cases[] = {{256, 240, 500, false}, {256, 240, 1001, true}, {0, 240, 5000, false}, {256, 0, 5000, false}};
    for (const auto& c : cases) {
        std::filesystem::remove(GetAutoSavePath());
        settings.m_nAutoSaveMB = c.mb;
        settings.m_nAutoSaveMinutes = c.minutes;
        // Minutes 0 switches the auto-save off unless the test period stands in.
        if (c.minutes == 0) settings.m_nAutoSavePeriodMsOverride = 0;
        r.m_nLastAutoSaveTick = clock.Now();
        for (uint64_t id = 0; id < 100; ++id) r.InsertSquares(5, TestKey(id).m_aBoard, true, 1, false);
        clock.Advance(c.advance);
        EXPECT_TRUE(r.EmptySomeDataWhenRegisterFull(false));
        EXPECT_EQ(std::filesystem::exists(GetAutoSavePath()), c.saved) << c.mb << " " << c.advance;
        if (c.saved) {
            // Saved before the removal: the file holds the full register.
            EXPECT_EQ(UnpackedImage(ReadText(GetAutoSavePath())).size(), 12u + 100 * 68 + 2 * 12);
            EXPECT_EQ(r.m_nLastAutoSaveTick.load(), clock.Now());
        }
        settings.m_nAutoSavePeriodMsOverride = 1000;
    }
    settings.m_nAutoSavePeriodMsOverride = 0;
    settings.m_nAutoSaveMinutes = 240;
    settings.m_nAutoSaveMB = 256;
    services.m_pfnIsBeingSolved = nullptr;
    services.m_pfnGetAutoSaveProblemInfo = nullptr;
}

}  // namespace

namespace {
// Child `i` of the concurrent-writer test: a problem and a register of its own.
TAutoSaveProblemInfo WriterProblem(int i) {
    TAutoSaveProblemInfo p = MateInThree();
    p.m_sFen = "8/8/8/8/8/8/" + std::to_string(i + 1) + "Q" + std::to_string(6 - i) + "/K1k5";
    return p;
}
void FillWriterRegister(TAggregatedTemporaryChessboardRegister& r, int i) {
    r.SetBucketCount(kBuckets, false);
    for (int k = 0; k <= i; ++k) r.InsertNoMate(5, TestKey(uint64_t(100 * i + k + 1)), false);
}
}  // namespace

// Processes auto-saving in one folder take turns: whenever the folder's lock
// is free, the description and the register file on disk come from the same
// auto-save, and the last one left is whole.
TEST_F(AutoSave, ConcurrentWritersNeverLeaveARegisterUnderAnotherDescription) {
    constexpr int kWriters = 4, kSaves = 25;
    std::vector<std::string> expected(kWriters);
    for (int i = 0; i < kWriters; ++i) {
        TAggregatedTemporaryChessboardRegister r;
        FillWriterRegister(r, i);
        const auto scratch = dir.Path() / ("expected" + std::to_string(i));
        ASSERT_NE(SaveTemporaryRegisterFile(r, 5, scratch, true, true), kSaveFailed);
        expected[i] = ReadText(scratch);
    }
    std::vector<pid_t> children;
    for (int i = 0; i < kWriters; ++i) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            TAggregatedTemporaryChessboardRegister r;
            FillWriterRegister(r, i);
            int failed = 0;
            for (int n = 0; n < kSaves; ++n) failed += AutoSaveTemporaryRegister(r, WriterProblem(i)) ? 0 : 1;
            ::_exit(failed);
        }
        children.push_back(child);
    }
    auto checkPair = [&](const char* when) {
        SCOPED_TRACE(when);
        const TAutoSaveDescription d = ReadAutoSaveDescription(GetAutoSaveDescriptionPath());
        if (!d.m_bPresent) return;
        int owner = -1;
        for (int i = 0; i < kWriters; ++i)
            if (d.m_sFen == WriterProblem(i).m_sFen) owner = i;
        ASSERT_GE(owner, 0) << d.m_sFen;
        std::string file;
        ASSERT_NO_THROW(file = ReadText(GetAutoSavePath()));
        EXPECT_EQ(file, expected[owner]) << "the register of another writer under writer " << owner << "'s description";
        EXPECT_TRUE(AutoSaveStampMatches(GetAutoSavePath(), GetAutoSaveDescriptionPath()));
    };
    // Look at the pair between the writers' turns until every writer is done
    // (bounded: a writer stuck for ever fails the test instead of hanging it).
    size_t running = children.size();
    for (int round = 0; round < 600000 && running > 0 && !HasFatalFailure(); ++round) {
        {
            platform::SingleInstanceLock turn("AutoSave", GetAutoSaveFolder());
            if (turn.IsAcquired()) checkPair("between turns");
        }
        for (pid_t& child : children) {
            if (child <= 0) continue;
            int status = 0;
            if (::waitpid(child, &status, WNOHANG) == child) {
                // A writer that waited out its turn gives its auto-save up and
                // leaves the pair on disk as it was (how often depends on the
                // machine's speed): only a crash fails here.
                EXPECT_TRUE(WIFEXITED(status)) << "a writer ended by signal " << status;
                child = 0;
                --running;
            }
        }
        ::usleep(1000);
    }
    for (pid_t child : children)
        if (child > 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    ASSERT_EQ(running, 0u) << "a writer did not finish";
    checkPair("at the end");
    EXPECT_FALSE(std::filesystem::exists(GetAutoSavePendingPath()));
}

// The description records which register file it describes: a pair from two
// different auto-saves (a description restored beside a newer register, a
// stop between the rename and the description) is told apart, a description
// without the stamp is taken as it is.
TEST_F(AutoSave, DescriptionStampTellsWhichRegisterItDescribes) {
    reg.InsertNoMate(5, TestKey(1), false);
    ASSERT_TRUE(AutoSaveTemporaryRegister(reg, MateInThree()));
    EXPECT_TRUE(AutoSaveStampMatches(GetAutoSavePath(), GetAutoSaveDescriptionPath()));
    const std::string firstIni = ReadText(GetAutoSaveDescriptionPath());
    EXPECT_NE(firstIni.find("RegisterStamp=" + GetAutoSaveStamp(GetAutoSavePath()) + "\n"), std::string::npos);

    reg.InsertNoMate(5, TestKey(2), false);
    ASSERT_TRUE(AutoSaveTemporaryRegister(reg, WriterProblem(1)));
    EXPECT_TRUE(AutoSaveStampMatches(GetAutoSavePath(), GetAutoSaveDescriptionPath()));
    platform::WriteFileAtomic(GetAutoSaveDescriptionPath(), firstIni);
    EXPECT_FALSE(AutoSaveStampMatches(GetAutoSavePath(), GetAutoSaveDescriptionPath()));

    // Older runs and other programs write no stamp.
    ASSERT_TRUE(WriteAutoSaveDescription(MateInThree(), GetAutoSaveDescriptionPath(), {}));
    EXPECT_TRUE(AutoSaveStampMatches(GetAutoSavePath(), GetAutoSaveDescriptionPath()));
    // A missing register file never matches a stamp.
    platform::WriteFileAtomic(GetAutoSaveDescriptionPath(), firstIni);
    std::filesystem::remove(GetAutoSavePath());
    EXPECT_FALSE(AutoSaveStampMatches(GetAutoSavePath(), GetAutoSaveDescriptionPath()));
}

// Files that differ only in their size, their head or their tail get
// different stamps; a copy gets the same one.
TEST_F(AutoSave, StampFollowsSizeHeadAndTail) {
    const std::string base(200 * 1024, 'a');
    std::string head = base, tail = base, middle = base;
    head[10] = 'b';
    tail[base.size() - 10] = 'b';
    middle[100 * 1024] = 'b';  // neither head nor tail: not seen
    const auto a = dir.Path() / "a", b = dir.Path() / "b";
    platform::WriteFileAtomic(a, base);
    const std::string stamp = GetAutoSaveStamp(a);
    ASSERT_FALSE(stamp.empty());
    struct TCase {
        const char* name;
        std::string bytes;
        bool same;
    } cases[] = {{"copy", base, true},
                 {"one byte longer", base + "a", false},
                 {"head", head, false},
                 {"tail", tail, false},
                 {"middle", middle, true},
                 {"short file", "a", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        platform::WriteFileAtomic(b, c.bytes);
        EXPECT_EQ(GetAutoSaveStamp(b) == stamp, c.same);
    }
    EXPECT_EQ(GetAutoSaveStamp(dir.Path() / "missing"), "");
}

namespace {
std::unique_ptr<platform::SingleInstanceLock> g_pHeldTurn;
int g_nWaits = 0;
// The other writer finishes its turn during the first wait.
void EndOtherTurn(uint32_t) {
    ++g_nWaits;
    g_pHeldTurn.reset();
}
}  // namespace

// An auto-save or a retirement while another process holds the folder's turn
// waits for it; a turn that is never given up makes the auto-save give up
// (silently, leaving the previous one) after a bounded number of waits.
TEST_F(AutoSave, WritersWaitForTheFolderTurn) {
    reg.InsertNoMate(5, TestKey(1), false);
    ASSERT_TRUE(AutoSaveTemporaryRegister(reg, MateInThree()));
    struct TCase {
        const char* name;
        bool released;
    } cases[] = {{"turn given up", true}, {"turn kept", false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Another open of the lock file conflicts as another process would.
        g_pHeldTurn = std::make_unique<platform::SingleInstanceLock>("AutoSave", GetAutoSaveFolder());
        ASSERT_TRUE(g_pHeldTurn->IsAcquired());
        g_nWaits = 0;
        platform::SetSleepHook(c.released ? EndOtherTurn : +[](uint32_t) { ++g_nWaits; });
        const std::string before = ReadText(GetAutoSavePath()), ini = ReadText(GetAutoSaveDescriptionPath());
        reg.InsertNoMate(5, TestKey(7), false);
        TAutoSaveProblemInfo other = WriterProblem(2);
        const bool saved = AutoSaveTemporaryRegister(reg, other);
        platform::SetSleepHook(nullptr);
        g_pHeldTurn.reset();
        EXPECT_EQ(saved, c.released);
        EXPECT_GE(g_nWaits, 1);
        if (c.released) {
            EXPECT_EQ(g_nWaits, 1);
            EXPECT_TRUE(AutoSaveMatchesProblem(ReadAutoSaveDescription(GetAutoSaveDescriptionPath()), other));
        } else {
            EXPECT_LE(g_nWaits, 1000) << "the wait has no end";
            EXPECT_EQ(ReadText(GetAutoSavePath()), before);
            EXPECT_EQ(ReadText(GetAutoSaveDescriptionPath()), ini);
        }
    }
    // The retirement waits as well.
    g_pHeldTurn = std::make_unique<platform::SingleInstanceLock>("AutoSave", GetAutoSaveFolder());
    g_nWaits = 0;
    platform::SetSleepHook(EndOtherTurn);
    EXPECT_TRUE(RecoverAutoSave(false));
    platform::SetSleepHook(nullptr);
    EXPECT_EQ(g_nWaits, 1);
}
