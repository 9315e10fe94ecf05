// options.ini: defaults, the reading rules of each key, the warnings, the
// write-back that keeps every other line, and the derived budgets.
#include "problems/program_options.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>

#include <sys/stat.h>

#include "platform/atomic_file.h"
#include "platform/ini_file.h"
#include "platform/temp_folder.h"
#include "engine/run/multithread_solve.h"
#include "stores/tablebase/lichess_settings.h"

namespace {

// Passed as the machine's memory, so the budgets expected below do not depend on the computer
// running the tests. It is 16384 MB, and shares of it are cut to whole MB.
constexpr uint64_t k16GiB = uint64_t(16) << 30;

// A file that cannot be opened gives an empty string and no error, so a check that some text is
// absent would pass on it. The tests below assert that SaveOptions succeeded before they search
// the text.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ProgramOptions, MissingFileGivesTheDefaults) {
    platform_test::TempFolder dir;
    TProgramOptions o;
    std::vector<std::string> warnings;
    LoadOptions(o, dir / "options.ini", [&](const std::string& w) { warnings.push_back(w); }, k16GiB);
    EXPECT_EQ(o.LanguageId, 1);
    EXPECT_EQ(o.SchedulerLevels, 6);  // held as the file's value + 1
    EXPECT_EQ(o.AutoSaveMinutes, 240);
    EXPECT_EQ(o.AutoSaveMB, 256);
    EXPECT_EQ(o.MultithreadingLevels, 1);
    EXPECT_TRUE(o.QuickMode);
    // Nothing sets the share here, so this follows from the default of 20 percent: 16384 * 20 /
    // 100 = 3276.8, held as 3276.
    EXPECT_EQ(o.TempRegBudgetMB, 3276u);
    EXPECT_EQ(o.SchedulerThreadLimit, 3276u);
    EXPECT_TRUE(warnings.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "options.ini"));
}

// The forty keys of section "chess" come from one read of the file, not one
// each: the console reads options.ini for every short solve it runs.
// An options.ini that is there but cannot be read leaves every setting at
// its default: the user is told so, naming the file; a missing one is no
// fault and gives no warning.
TEST(ProgramOptions, AFileThatCannotBeReadIsReportedOnce) {
    struct Case {
        const char* m_szName;
        std::function<void(const std::filesystem::path&)> m_make;
        bool m_bWarned;
    };
    // Opening a fifo for reading waits for a writer, and /dev/zero has no end, so a loader that
    // simply opened and read the path would hang here instead of failing. These objects do exist,
    // which sets them apart from the missing file.
    const Case cases[] = {
        {"missing", [](const std::filesystem::path&) {}, false},
        {"folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, true},
        {"fifo", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, true},
        {"device", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }, true},
        {"too large",
         [](const std::filesystem::path& p) {
             // The text is 21 bytes above the limit and begins with a valid LanguageId=0. A loader
             // that took the first part of an oversized file would end with 0, which the check for
             // 1 below catches.
             platform::WriteFileAtomic(p, "[chess]\nLanguageId=0\n" + std::string(platform::kMaxIniFileBytes, ';'));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_szName);
        platform_test::TempFolder dir;
        const std::filesystem::path path = dir / "options.ini";
        c.m_make(path);
        TProgramOptions o;
        std::vector<std::string> warnings;
        LoadOptions(o, path, [&](const std::string& w) { warnings.push_back(w); }, k16GiB);
        EXPECT_EQ(o.LanguageId, 1);
        // Stops here on a wrong count, because warnings[0] is read next and does not exist in an
        // empty vector.
        ASSERT_EQ(warnings.size(), c.m_bWarned ? 1u : 0u);
        if (c.m_bWarned) {
            EXPECT_NE(warnings[0].find(path.string()), std::string::npos) << warnings[0];
        }
    }
}

TEST(ProgramOptions, EveryKeyComesFromOneReadOfTheFile) {
    platform_test::TempFolder dir;
    platform::WriteFileAtomic(dir / "options.ini", "[chess]\nLanguageId=0\nAutoSaveMinutes=30\nPdbHost=pdb.example\n");
    TProgramOptions o;
    // The counter covers reads of the whole process, earlier tests included, so the difference is
    // what counts.
    const uint64_t before = platform::IniFileReadCount();
    LoadOptions(o, dir / "options.ini", {}, k16GiB);
    EXPECT_EQ(platform::IniFileReadCount(), before + 1);
    EXPECT_EQ(o.LanguageId, 0);
    EXPECT_EQ(o.AutoSaveMinutes, 30);
    EXPECT_EQ(o.PdbHost, "pdb.example");
}

TEST(ProgramOptions, ReadingRulesOfTheKeys) {
    platform_test::TempFolder dir;
    platform::WriteFileAtomic(dir / "options.ini",
                              "[chess]\nMaxMemRatioForTempReg=300\nUseMainVariantAsSortIndications=-1\n"
                              "LichessLevels=-1\nMultithreadingLevels=3\nQuickMode=7\n"
                              "AskForGlobalRegisterRecompression=3\nUseDataPackedForRandomAccess=2\nLogMoves=1\n"
                              "PrecalcPath=D:\\precalc\\data\n");
    TProgramOptions o;
    std::vector<std::string> warnings;
    LoadOptions(o, dir / "options.ini", [&](const std::string& w) { warnings.push_back(w); }, k16GiB);
    // 300 - 256 = 44, which is a valid share, so no warning tells of the change.
    EXPECT_EQ(o.MaxMemRatioForTempReg, 44);  // an 8-bit field keeps the low bits
    EXPECT_EQ(o.UseMainVariantAsSortIndications, 2);
    EXPECT_EQ(o.LichessLevels, -1);
    EXPECT_EQ(o.MultithreadingLevels, 3);  // a saved level count comes back as saved
    EXPECT_TRUE(o.QuickMode);
    EXPECT_EQ(o.AskForGlobalRegisterRecompression, 2);
    EXPECT_EQ(o.PrecalcPath, "D:\\precalc\\data");
    // The two are for AskForGlobalRegisterRecompression=3 and LogMoves=1. Odd values of other
    // keys, such as QuickMode=7 or the share of 300, are taken silently. The order matters, as the
    // next lines look at each warning by its index.
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_NE(warnings[0].find("AskForGlobalRegisterRecompression"), std::string::npos);
    EXPECT_NE(warnings[1].find("log of full analysis"), std::string::npos);
}

// A memory share read from the file never budgets more than the machine has:
// what lands above 100 after the byte is taken gives the default and a warning.
TEST(ProgramOptions, MemorySharesAbove100TakeTheDefault) {
    struct TCase {
        const char* m_szValue;
        uint8_t m_byHeld;
        bool m_bWarned;
    };
    // The byte is taken first and the limit checked after it: -1 becomes 255 and gives the default
    // of 20, while 356 - 256 = 100 passes without a warning although the number in the file is far
    // above 100.
    const TCase cases[] = {{"0", 0, false}, {"100", 100, false}, {"101", 20, true},
                           {"-1", 20, true}, {"255", 20, true},  {"356", 100, false}};
    for (const char* key : {"MaxMemRatioForTempReg", "MaxMemRatioForPrecalculatedData"})
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(key) + "=" + c.m_szValue);
            platform_test::TempFolder dir;
            platform::WriteFileAtomic(dir / "options.ini", std::string("[chess]\n") + key + "=" + c.m_szValue + "\n");
            TProgramOptions o;
            std::vector<std::string> warnings;
            LoadOptions(o, dir / "options.ini", [&](const std::string& w) { warnings.push_back(w); }, k16GiB);
            const auto& field = std::string(key) == "MaxMemRatioForTempReg" ? o.MaxMemRatioForTempReg
                                                                           : o.MaxMemRatioForPrecalculatedData;
            EXPECT_EQ(field.load(), c.m_byHeld);
            ASSERT_EQ(warnings.size(), c.m_bWarned ? 1u : 0u);
            if (c.m_bWarned) {
                EXPECT_NE(warnings[0].find(key), std::string::npos);
            }
            // Both budgets are compared with the full 16 GiB, the first in MB (16384) and the
            // second in bytes. A share of 100 comes nearest to the bound and must not pass it.
            EXPECT_LE(o.TempRegBudgetMB.load(), uint32_t(k16GiB >> 20));
            EXPECT_LE(o.PrecalcBudgetBytes.load(), k16GiB);
        }
}

TEST(ProgramOptions, SaveKeepsOtherLinesAndRoundTrips) {
    platform_test::TempFolder dir;
    const auto path = dir / "options.ini";
    // A known key stands between a comment and an unknown key, with another section above, so a
    // save that rebuilt the file from the options alone would lose lines checked below.
    platform::WriteFileAtomic(path, "; my comment\n[other]\nx=1\n[chess]\n; keep me\nLichessLevels=-1\nUnknownKey=abc\n");
    TProgramOptions o;
    LoadOptions(o, path, {}, k16GiB);
    o.AutoSaveMinutes = 30;
    o.MultithreadingLevels = 2;
    ASSERT_TRUE(SaveOptions(o, path));
    const std::string text = ReadAll(path);
    for (const char* kept : {"; my comment", "[other]", "x=1", "; keep me", "UnknownKey=abc"})
        EXPECT_NE(text.find(kept), std::string::npos) << kept;
    EXPECT_NE(text.find("LichessLevels=-1"), std::string::npos);
    // The field holds 6 and the file gets 5. Loading adds the 1 again, as the last check shows;
    // without the matching subtraction the number would grow by 1 with each save and load.
    EXPECT_NE(text.find("SchedulerLevels=5"), std::string::npos);
    EXPECT_EQ(text.find("LanguageId"), std::string::npos);  // not a key SaveOptions writes

    // A second object is loaded, so the values checked come from the file and not from the fields
    // set above.
    TProgramOptions back;
    LoadOptions(back, path, {}, k16GiB);
    EXPECT_EQ(back.AutoSaveMinutes, 30);
    EXPECT_EQ(back.MultithreadingLevels, 2);
    EXPECT_EQ(back.SchedulerLevels, 6);
}

TEST(ProgramOptions, ProcessorDefaults) {
    struct TCase {
        uint32_t m_nCores, m_nLogical, m_nThreads, m_nLevels;
    };
    // Either rule alone: 8 cores or more; 6 or 7 cores with 12 logical
    // processors or more. Below each bound the counts stay as found.
    const TCase cases[] = {{8, 8, 4, 2},  {36, 72, 6, 2}, {6, 12, 4, 2}, {6, 6, 6, 1},  {7, 8, 7, 1},
                           {7, 12, 4, 2}, {6, 11, 6, 1},  {5, 12, 5, 1}, {16, 32, 4, 2}, {25, 25, 5, 2}};
    for (const TCase c : cases) {
        TProgramOptions o;
        ApplyProcessorDefaults(o, c.m_nCores, c.m_nLogical);
        // Where a rule holds, 16, 25 and 36 cores give 4, 5 and 6 threads, the square root, and 6
        // to 8 cores give 4. Where neither holds, as with 6 cores and 11 logical processors, the
        // thread count is that of the cores and not of the logical processors.
        EXPECT_EQ(o.EngineThreadCount, c.m_nThreads) << c.m_nCores;
        EXPECT_EQ(o.MultithreadingLevels, c.m_nLevels) << c.m_nCores;
    }
}

TEST(ProgramOptions, BudgetFollowsTheRatio) {
    TProgramOptions o;
    o.MaxMemRatioForTempReg = 20;
    o.TempRegBudgetMB = 3276;
    // The share of 20 percent gives 3276, the value already held, so false means that the budget
    // did not change.
    EXPECT_FALSE(UpdateTempRegBudget(o, k16GiB));
    o.MaxMemRatioForTempReg = 10;
    // 10 percent is 1638.4, held as 1638; it differs from 3276, so it is stored and the result is
    // true.
    EXPECT_TRUE(UpdateTempRegBudget(o, k16GiB));
    EXPECT_EQ(o.TempRegBudgetMB, 1638u);
}

}  // namespace

namespace {

// The tablebase settings of the options reach the tablebase client when the
// options are applied, as the options dialog does.
TEST(ProgramOptions, TablebaseSettingsReachTheClient) {
    struct Case {
        int16_t levels;
        bool warning;
    };
    // Neighbouring cases differ in both values, so a setting left over from the case before would
    // show.
    for (const Case& c : {Case{-1, true}, Case{3, false}, Case{1, true}}) {
        TProgramOptions o;
        o.LichessLevels = c.levels;
        o.WarningOnLichessDataRepetition = c.warning;
        ApplyOptionsToEngine(o);
        EXPECT_EQ(GetLichessSettings().m_shLichessLevels.load(), c.levels);
        EXPECT_EQ(GetLichessSettings().m_bWarningOnLichessDataRepetition.load(), c.warning);
    }
    // The client's settings outlive the test. Applying default options keeps the last case from
    // reaching tests that run later.
    ApplyOptionsToEngine(TProgramOptions{});
}

// LetAnalyzeTheSameMoveInTwoThreads has no dialog control: it is carried
// from the file back into the file, as read, and reaches the solve run when
// the options are applied.
TEST(ProgramOptions, TheSameMoveInTwoThreadsIsReadSavedAndApplied) {
    platform_test::TempFolder dir;
    const auto path = dir / "options.ini";
    platform::WriteFileAtomic(path, "[chess]\nLetAnalyzeTheSameMoveInTwoThreads=0\n");
    TProgramOptions o;
    LoadOptions(o, path, {}, k16GiB);
    EXPECT_FALSE(o.LetAnalyzeTheSameMoveInTwoThreads);
    ASSERT_TRUE(SaveOptions(o, path));
    EXPECT_NE(ReadAll(path).find("LetAnalyzeTheSameMoveInTwoThreads=0"), std::string::npos);
    // The flag is one for the whole process. Setting it to false and then, with the defaults, to
    // true shows both directions and leaves it at its default for later tests.
    ApplyOptionsToEngine(o);
    EXPECT_FALSE(g_bLetAnalyzeTheSameMoveInTwoThreads.load());
    TProgramOptions defaults;
    LoadOptions(defaults, dir / "missing.ini", {}, k16GiB);
    EXPECT_TRUE(defaults.LetAnalyzeTheSameMoveInTwoThreads);
    ApplyOptionsToEngine(defaults);
    EXPECT_TRUE(g_bLetAnalyzeTheSameMoveInTwoThreads.load());
}

}  // namespace

namespace {

// What SaveOptions writes for a held value, key by key, and in which order;
// the keys other writers own are never written here.
TEST(ProgramOptions, WrittenFormsAndOrder) {
    struct TCase {
        std::function<void(TProgramOptions&)> m_set;
        const char* m_szLine;
    };
    // Some keys are limited on writing and others are not: 7 and 200 become 2, but
    // MinimizeToTray=5 and AutoSaveMB=-3 go out as held. SchedulerLevels is written one lower than
    // held, so 1 becomes 0.
    const TCase cases[] = {
        {[](TProgramOptions& o) { o.WarnAboutSecondInstanceOfProgram = 7; }, "WarnAboutSecondInstanceOfProgram=2"},
        {[](TProgramOptions& o) { o.WarnAboutSecondInstanceOfProgram = 1; }, "WarnAboutSecondInstanceOfProgram=1"},
        {[](TProgramOptions& o) { o.WarnAboutSecondInstanceOfProgram = 0; }, "WarnAboutSecondInstanceOfProgram=0"},
        {[](TProgramOptions& o) { o.UsePredefinedIndications = 200; }, "UsePredefinedIndications=2"},
        {[](TProgramOptions& o) { o.UsePredefinedIndications = 1; }, "UsePredefinedIndications=1"},
        {[](TProgramOptions& o) { o.UseMainVariantAsSortIndications = 2; }, "UseMainVariantAsSortIndications=2"},
        {[](TProgramOptions& o) { o.SchedulerLevels = 1; }, "SchedulerLevels=0"},
        {[](TProgramOptions& o) { o.LichessLevels = -1; }, "LichessLevels=-1"},
        {[](TProgramOptions& o) { o.QuickMode = false; }, "QuickMode=0"},
        {[](TProgramOptions& o) { o.QuickMode = true; }, "QuickMode=1"},
        {[](TProgramOptions& o) { o.MinimizeToTray = 5; }, "MinimizeToTray=5"},
        {[](TProgramOptions& o) { o.AutoSaveMB = -3; }, "AutoSaveMB=-3"},
    };
    for (const TCase& c : cases) {
        platform_test::TempFolder dir;
        TProgramOptions o;
        LoadOptions(o, dir / "none.ini", {}, k16GiB);
        c.m_set(o);
        ASSERT_TRUE(SaveOptions(o, dir / "options.ini"));
        const std::string text = ReadAll(dir / "options.ini");
        // The newline makes the whole value count: without it AutoSaveMB=-3 would also be found in
        // AutoSaveMB=-30.
        EXPECT_NE(text.find(std::string(c.m_szLine) + "\n"), std::string::npos) << c.m_szLine << "\n" << text;
    }
    platform_test::TempFolder dir;
    TProgramOptions o;
    LoadOptions(o, dir / "none.ini", {}, k16GiB);
    ASSERT_TRUE(SaveOptions(o, dir / "options.ini"));
    const std::string text = ReadAll(dir / "options.ini");
    const char* const order[] = {
        "QuickMode", "SchedulerLevels", "CustomScheduler", "ObserverLevels", "LichessLevels",
        "WarnAboutSecondInstanceOfProgram", "PromptHeuristics", "MaxMemRatioForTempReg", "ClearRegisterOnStartSolving",
        "GlobalRegisterForceDiskAccess", "MaxMemRatioForPrecalculatedData", "CommentCompatibilityMode",
        "ShowMainVariant", "UseMainVariantAsSortIndications", "LogMoves", "LetAnalyzeTheSameMoveInTwoThreads",
        "RegisterInfoLog", "TryRelaxSpecialHeuristicsLog", "MinimizeToTray", "MultithreadingLevels",
        "EnableManualEngineControl", "UsePredefinedIndications", "AutoSaveMinutes", "AutoSaveMB"};
    size_t last = 0;
    for (const char* key : order) {
        // The newline before the key ties the match to the start of a line, so a key that ends
        // like another is not taken for it. The first key is found this way too, which needs a
        // line above it.
        const size_t at = text.find(std::string("\n") + key + "=");
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key << " out of order";
        last = at;
    }
    // Reading a key does not mean writing it: LoadOptions takes LanguageId and PrecalcPath from
    // the file, yet a save into a new file must not create them. Here the key is searched without
    // the newline before it, so it may not appear even as the end of another name.
    for (const char* key : {"LanguageId", "WarningOnLichessDataRepetition", "CheckTempRegCoherency",
                            "AskForGlobalRegisterRecompression", "UseDataPackedForRandomAccess", "PrecalcPath",
                            "AskIfSaveAfterDecompressAllToMem", "LogToFileTmpRegLoad", "CustomizedVersion",
                            "ScalingWarningDismissed", "LastProcessedMsgId"})
        EXPECT_EQ(text.find(std::string(key) + "="), std::string::npos) << key << " is not SaveOptions' to write";
}

}  // namespace
