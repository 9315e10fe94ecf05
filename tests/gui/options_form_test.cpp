// The options dialog as values: every field rule, the restore of the
// settings on a refusal, the memory labels and "Save settings" as an
// options.ini difference.
#include "gui/options_form.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/temp_folder.h"
#include "problems/program_options.h"

namespace {

// Drives the options dialog as plain values: FillOptionsForm turns the settings into numbered
// fields, a test edits those fields, and ApplyOptionsDialog either writes them back or refuses,
// answering through its return value and a list of messages. Most tests build a fresh Options
// object for each case, so no row inherits what an earlier one changed. The last test starts from
// an options.ini file instead and follows the edits through SaveOptions to a second load. The
// fixed memory size of 16 GiB keeps budgets and labels independent of the machine.
constexpr uint64_t k16GiB = uint64_t(16) << 30;

// Settings as they stand when there is no options file: the path names a file that was never
// written in a new folder. The thread count is set after the load, so tests can expect exactly 4
// wherever a refusal must leave it alone.
struct Options {
    TProgramOptions o;
    Options() {
        platform_test::TempFolder dir;
        LoadOptions(o, dir / "missing.ini", {}, k16GiB);
        o.EngineThreadCount = 4;
    }
};

// Matches a fragment, so the rows need not repeat whole messages. An empty fragment would match
// any message, which is why FieldRules handles its rows without a message separately.
bool Told(const std::vector<TOptionsMessage>& messages, const std::string& part) {
    return std::any_of(messages.begin(), messages.end(),
                       [&](const TOptionsMessage& m) { return m.m_sText.find(part) != std::string::npos; });
}

// Blanks around a number are dropped but not those inside it: " 20 " passes and "5 0" is refused.
// Acceptance and messages are independent, since a 0 in field 925 is accepted and still produces a
// notice.
TEST(OptionsDialog, FieldRules) {
    struct Row {
        int field;
        const char* text;
        bool accepted;
        const char* message;
    } rows[] = {
        {951, "100", true, ""},
        {951, "101", false, "memory ratio for temporary data"},
        {951, "", false, "memory ratio for temporary data"},
        {951, " 20 ", true, ""},
        {951, "0000000050", true, ""},  // ten digits, the value 50
        {951, "99999999999", false, "memory ratio for temporary data"},
        {951, "5 0", false, "memory ratio for temporary data"},
        {969, "101", false, "memory ratio for precalculated data"},
        {969, "0", true, ""},
        {925, "0", true, "Custom scheduler will be off"},
        {925, "", false, "scheduler levels (min=0, max=9)"},
        {925, "10", false, "scheduler levels"},
        {925, "9", true, ""},
        {925, "265", false, "scheduler levels"},  // a number whose low byte would be 9
        {987, "-1", true, ""},
        {987, "256", false, "(min=-1, max=255)."},
        {987, "abc", false, "(min=-1, max=255)."},
        {229, "-1", false, "Invalid settings for auto save"},
        {230, "x", false, "Invalid settings for auto save"},
    };
    for (const Row& r : rows) {
        Options opt;
        TOptionsForm form = FillOptionsForm(opt.o, k16GiB, 1);
        form.SetText(r.field, r.text);
        bool threads = false;
        std::vector<TOptionsMessage> messages;
        EXPECT_EQ(ApplyOptionsDialog(form, opt.o, k16GiB, threads, messages, 1), r.accepted) << r.field << " " << r.text;
        // A row without a fragment demands complete silence, not just the absence of one text.
        // Reading messages.front() is fine there because the streamed part is evaluated only when
        // the expectation fails, that is, when a message exists.
        if (*r.message) {
            EXPECT_TRUE(Told(messages, r.message)) << r.field << " " << r.text;
        } else {
            EXPECT_TRUE(messages.empty()) << r.field << " " << r.text << ": " << messages.front().m_sText;
        }
    }
}

// The load is the sum of the powers of the thread count, one per level. Eight threads on four
// levels give 8 + 64 + 512 + 4096 = 4680 and pass; a fifth level raises the sum to 37448 and is
// refused.
TEST(OptionsDialog, ThreadsAndLevels) {
    struct Row {
        const char *threads, *levels;
        bool accepted;
        // The settings expected after the call. In a refused row they are the starting values, 4
        // threads and 1 level, not the typed ones.
        uint32_t threadCount;
        uint8_t levelCount;
        bool notice;
    } rows[] = {
        {"0", "5", true, 1, 1, false},   // one thread: the levels are not read
        {"100", "1", true, 64, 1, false},
        {"-2", "1", true, 64, 1, false},
        {"8", "5", false, 4, 1, false},  // 8 + 64 + 512 + 4096 + 32768
        {"8", "4", true, 8, 4, false},
        {"4", "0", true, 4, 1, true},
        {"4", "-3", true, 4, 1, false},
        {"2", "99", false, 4, 1, true},  // cut to 64 levels, then too many
    };
    for (const Row& r : rows) {
        Options opt;
        TOptionsForm form = FillOptionsForm(opt.o, k16GiB, 1);
        form.SetText(861, r.threads);
        form.SetText(866, r.levels);
        bool changed = false;
        std::vector<TOptionsMessage> messages;
        const bool accepted = ApplyOptionsDialog(form, opt.o, k16GiB, changed, messages, 1);
        EXPECT_EQ(accepted, r.accepted) << r.threads << "^" << r.levels;
        EXPECT_EQ(opt.o.EngineThreadCount, r.threadCount) << r.threads << "^" << r.levels;
        EXPECT_EQ(opt.o.MultithreadingLevels, r.levelCount) << r.threads << "^" << r.levels;
        // Levels of 0 and 99 are adjusted with a notice, while -3 becomes 1 silently. The notice
        // also stays in the list when the adjusted value is then refused, as for 2 threads and 99
        // levels.
        EXPECT_EQ(Told(messages, "value truncated/adjusted"), r.notice) << r.threads << "^" << r.levels;
        EXPECT_EQ(Told(messages, "Too many threads and/or multithreading levels."), !accepted);
    }
}

// Each choice of the dialog shows its setting on its own button or box and
// gives it back on OK: a button of one group answering for another value,
// or a box for another setting, fails here.
TEST(OptionsDialog, ChoicesShowAndGiveBackTheirSettings) {
    using TAtom = std::atomic<uint8_t> TProgramOptions::*;
    using TFlag = std::atomic<bool> TProgramOptions::*;
    struct Group {
        TAtom setting;
        std::vector<int> buttons;
        // The value put into the setting, the one button that must then be checked, and the value
        // expected after OK. They differ for an out-of-range setting: 7 checks the last button,
        // 984, and comes back as 2.
        int value, checked, back;
    };
    // Button order is not always value order: in the group 989, 990, 991 the middle button stands
    // for 2 and the last for 1.
    const Group groups[] = {
        {&TProgramOptions::MinimizeToTray, {982, 983, 984}, 0, 982, 0},
        {&TProgramOptions::MinimizeToTray, {982, 983, 984}, 1, 983, 1},
        {&TProgramOptions::MinimizeToTray, {982, 983, 984}, 2, 984, 2},
        {&TProgramOptions::MinimizeToTray, {982, 983, 984}, 7, 984, 2},
        {&TProgramOptions::WarnAboutSecondInstanceOfProgram, {989, 990, 991}, 0, 989, 0},
        {&TProgramOptions::WarnAboutSecondInstanceOfProgram, {989, 990, 991}, 2, 990, 2},
        {&TProgramOptions::WarnAboutSecondInstanceOfProgram, {989, 990, 991}, 1, 991, 1},
        {&TProgramOptions::UseMainVariantAsSortIndications, {976, 977, 978}, 0, 976, 0},
        {&TProgramOptions::UseMainVariantAsSortIndications, {976, 977, 978}, 1, 977, 1},
        {&TProgramOptions::UseMainVariantAsSortIndications, {976, 977, 978}, 3, 978, 2},
        {&TProgramOptions::UsePredefinedIndications, {997, 998, 999}, 0, 997, 0},
        {&TProgramOptions::UsePredefinedIndications, {997, 998, 999}, 1, 998, 1},
        {&TProgramOptions::UsePredefinedIndications, {997, 998, 999}, 2, 999, 2},
    };
    for (const Group& g : groups) {
        SCOPED_TRACE(g.checked);
        Options opt;
        (opt.o.*g.setting) = uint8_t(g.value);
        // The form is filled while the setting holds the row's value. The setting is then
        // overwritten with a different one, so the final check passes only if OK really writes the
        // choice back from the buttons.
        TOptionsForm form = FillOptionsForm(opt.o, k16GiB, 1);
        for (int b : g.buttons) EXPECT_EQ(form.Checked(b), b == g.checked) << b;
        (opt.o.*g.setting) = uint8_t(g.value == 0 ? 1 : 0);
        bool changed = false;
        std::vector<TOptionsMessage> messages;
        ASSERT_TRUE(ApplyOptionsDialog(form, opt.o, k16GiB, changed, messages, 1));
        EXPECT_EQ((opt.o.*g.setting).load(), g.back);
    }
    struct Flag {
        TFlag setting;
        int on, off;  // the box, or the two buttons of a yes/no choice (off 0: a box)
    };
    const Flag flags[] = {
        {&TProgramOptions::QuickMode, 921, 922},
        {&TProgramOptions::EnableManualEngineControl, 994, 995},
        {&TProgramOptions::CustomScheduler, 972, 0},
        {&TProgramOptions::ClearRegisterOnStartSolving, 966, 0},
        {&TProgramOptions::PromptHeuristics, 940, 0},
        {&TProgramOptions::ShowMainVariant, 973, 0},
        {&TProgramOptions::LogMoves, 986, 0},
    };
    for (const Flag& f : flags) {
        // Both directions are needed: a box stuck on or off, or a setting never written, would
        // pass one of them by luck.
        for (const bool value : {false, true}) {
            SCOPED_TRACE(std::to_string(f.on) + (value ? " on" : " off"));
            Options opt;
            (opt.o.*f.setting) = value;
            TOptionsForm form = FillOptionsForm(opt.o, k16GiB, 1);
            EXPECT_EQ(form.Checked(f.on), value);
            if (f.off != 0) {
                EXPECT_EQ(form.Checked(f.off), !value);
            }
            (opt.o.*f.setting) = !value;
            bool changed = false;
            std::vector<TOptionsMessage> messages;
            ASSERT_TRUE(ApplyOptionsDialog(form, opt.o, k16GiB, changed, messages, 1));
            EXPECT_EQ((opt.o.*f.setting).load(), value);
        }
    }
}

// All edits but the last are valid by themselves, so the refusal comes from field 229 alone and
// the others show whether already accepted values are undone.
TEST(OptionsDialog, ARefusalPutsEverySettingBack) {
    Options opt;
    TOptionsForm form = FillOptionsForm(opt.o, k16GiB, 1);
    form.SetText(969, "50");
    form.SetText(987, "3");
    form.SetText(861, "6");
    form.Check(994, true);
    form.SetText(229, "-1");  // refused in a late step
    bool changed = false;
    std::vector<TOptionsMessage> messages;
    EXPECT_FALSE(ApplyOptionsDialog(form, opt.o, k16GiB, changed, messages, 1));
    EXPECT_EQ(opt.o.LichessLevels, 1);
    EXPECT_EQ(opt.o.MaxMemRatioForPrecalculatedData, 20);
    EXPECT_EQ(opt.o.EngineThreadCount, 4u);
    EXPECT_FALSE(opt.o.EnableManualEngineControl);
    // The byte budget is derived from the ratio, so it has to return together with it: 20 percent
    // of 16 GiB, where the typed 50 would have made it 8 GiB.
    EXPECT_EQ(opt.o.PrecalcBudgetBytes, k16GiB * 20 / 100);
}

// Empty text counts as zero in these two fields, unlike in fields 951 and 925, where it is
// refused.
TEST(OptionsDialog, AutoSaveEmptyFieldsSwitchItOff) {
    Options opt;
    TOptionsForm form = FillOptionsForm(opt.o, k16GiB, 1);
    form.SetText(229, "");
    form.SetText(230, "");
    bool changed = false;
    std::vector<TOptionsMessage> messages;
    EXPECT_TRUE(ApplyOptionsDialog(form, opt.o, k16GiB, changed, messages, 1));
    EXPECT_EQ(opt.o.AutoSaveMinutes, 0);
    EXPECT_EQ(opt.o.AutoSaveMB, 0);
}

// The observer levels are shown for information only: the field is disabled
// and nothing typed there reaches the setting (no part of the program reads
// them).
TEST(OptionsDialog, ObserverLevelsAreShownOnly) {
    Options opt;
    // A value set directly and different from the typed 7, so a write from the field would show.
    // The dialog must still accept the form: the typed text is ignored, not refused.
    opt.o.ObserverLevels = 3;
    TOptionsForm form = FillOptionsForm(opt.o, k16GiB, 1);
    EXPECT_EQ(form.Text(926), "3");
    EXPECT_EQ(form.m_setDisabled.count(926), 1u);
    form.SetText(926, "7");
    bool changed = false;
    std::vector<TOptionsMessage> messages;
    EXPECT_TRUE(ApplyOptionsDialog(form, opt.o, k16GiB, changed, messages, 1));
    EXPECT_EQ(opt.o.ObserverLevels, 3);
}

TEST(OptionsDialog, MemoryLabels) {
    Options opt;
    TOptionsForm form = FillOptionsForm(opt.o, k16GiB, 1);
    EXPECT_EQ(form.Text(952), "3.2 GB");
    form.SetText(951, "50");
    EXPECT_EQ(LiveMemoryLabel(form, 951, opt.o, k16GiB), "8.0 GB");
    form.SetText(951, "5");
    EXPECT_EQ(LiveMemoryLabel(form, 951, opt.o, k16GiB), "819 MB");
    form.SetText(951, "x");
    EXPECT_EQ(LiveMemoryLabel(form, 951, opt.o, k16GiB), "");
}

TEST(OptionsDialog, SaveSettingsWritesTheChangedKeys) {
    platform_test::TempFolder dir;
    const auto ini = dir / "options.ini";
    // The comment line and PrecalcPath are not touched by the dialog and must survive the save;
    // QuickMode is present with the opposite of the value chosen below, so its line has to be
    // replaced.
    platform::WriteFileAtomic(ini, "; my settings\n[chess]\nLanguageId=1\nQuickMode=1\nPrecalcPath=/data\n");
    TProgramOptions o;
    LoadOptions(o, ini, {}, k16GiB);
    o.EngineThreadCount = 4;
    TOptionsForm form = FillOptionsForm(o, k16GiB, 1);
    // QuickMode is a pair of buttons, so both are set to move the choice from on to off.
    form.Check(921, false);
    form.Check(922, true);
    form.SetText(866, "2");
    form.SetText(229, "60");
    bool changed = false;
    std::vector<TOptionsMessage> messages;
    ASSERT_TRUE(ApplyOptionsDialog(form, o, k16GiB, changed, messages, 1));
    EXPECT_TRUE(changed);
    ASSERT_TRUE(SaveOptions(o, ini));
    std::ifstream in(ini);
    std::stringstream text;
    text << in.rdbuf();
    const std::string s = text.str();
    EXPECT_NE(s.find("; my settings"), std::string::npos);
    EXPECT_NE(s.find("PrecalcPath=/data"), std::string::npos);
    EXPECT_NE(s.find("QuickMode=0"), std::string::npos);
    EXPECT_NE(s.find("MultithreadingLevels=2"), std::string::npos);
    EXPECT_NE(s.find("AutoSaveMinutes=60"), std::string::npos);
    EXPECT_NE(s.find("SchedulerLevels=5"), std::string::npos) << "held as the file's value + 1";
    EXPECT_EQ(s.find("EngineThreadCount"), std::string::npos) << "the thread count has no key";
    // A second object is loaded from the saved file, so the values must have passed through the
    // text and cannot be left over from the first one.
    TProgramOptions back;
    LoadOptions(back, ini, {}, k16GiB);
    EXPECT_EQ(back.MultithreadingLevels, 2);
    EXPECT_FALSE(back.QuickMode);
}

}  // namespace
