/*
 * Turns the program settings into the field values of the options dialog and back, with the
 * messages and memory amounts that go with them. FillOptionsForm stores the current settings under
 * the control numbers, and ApplyOptionsDialog reads the fields back under the same numbers. It
 * writes each setting as soon as its field has been checked, so a TSaved snapshot taken at the
 * start is what makes a late refusal harmless to the earlier settings. Two parsers serve the text
 * fields: ReadUnsigned rejects anything but digits, while AToI takes a leading number and gives 0
 * for other text.
 */
#include "gui/options_form.h"

#include <cstdio>
#include <algorithm>
#include <cstdlib>

#include "gui/window_texts.h"
#include "problems/program_options.h"

namespace {

const char* T(const TText& t, int language) { return SelectLanguageText(t, language); }

const TText kPrecalcRatio{"Niewłaściwa wartość w polu z procentem pamięci dla danych prekalkulowanych.",
                          "Improper value in field with memory ratio for precalculated data.",
                          "Неправильне значення в полі з часткою пам'яті для попередньо обчислених даних."};
const TText kTempRatio{"Niewłaściwa wartość w polu z procentem pamięci dla danych tymczasowych.",
                       "Improper value in field with memory ratio for temporary data.",
                       "Неправильне значення в полі з часткою пам'яті для тимчасових даних."};
const TText kSchedulerLevels{"Niepoprawna liczba poziomów schedulera (min=0, max=9).",
                             "Invalid number of scheduler levels (min=0, max=9).",
                             "Неправильна кількість рівнів планувальника (min=0, max=9)."};
const TText kLichessLevels{
    "Niepoprawna liczba poziomów ruchów z rozwiązaniami z bazy końcówek online (min=-1, max=255).",
    "Invalid number of move levels with solutions taken from the online tablebase (min=-1, max=255).",
    "Неправильна кількість рівнів ходів з розв'язками з онлайн-бази ендшпілів (min=-1, max=255)."};
const char* const kLevelsAdjusted = "Improper value in multithreading levels option: value truncated/adjusted";
const TText kTooManyThreads{"Zbyt wiele wątków i/lub poziomów wielowątkowości.",
                            "Too many threads and/or multithreading levels.",
                            "Забагато потоків та/або рівнів багатопотоковості."};
const TText kManualControl{
    "Ręcznego sterowania silnikiem (z menu kontekstowego obszaru postępu) należy używać bardzo ostrożnie, w przeciwnym "
    "razie może to prowadzić do pominięcia rozwiązań lub fałszywych rozwiązań.",
    "Note that manual engine control (reachable from context menu in progress info area) should be used very "
    "carefully, otherwise can result in skipping solutions or false positives.",
    "Ручне керування рушієм (з контекстного меню області поступу) слід використовувати дуже обережно, інакше це може "
    "призвести до пропуску розв'язків або хибних розв'язків."};
const TText kAutoSave{"Niepoprawne ustawienia automatycznego zapisu", "Invalid settings for auto save",
                      "Неправильні налаштування автозбереження"};
const TText kLogWithScheduler{
    "Pełny log analizy jest włączony. Zaleca się wyłączenie schedulera dla czytelności/liniowości zapisów w logu.",
    "Full analysis logging is on. It is highly recommended to switch off scheduler for readability/linearity of log "
    "records.",
    "Повний журнал аналізу ввімкнено. Рекомендується вимкнути планувальник для читабельності/лінійності записів."};
const TText kSchedulerOff{"Uwaga: Ponieważ SchedulerLevels=0, niestandardowy scheduler będzie wyłączony",
                          "Note: Due to SchedulerLevels=0, Custom scheduler will be off",
                          "Увага: через SchedulerLevels=0 власний планувальник буде вимкнено"};
const TText kThreadCountNotSaved{"Uwaga: liczba wątków nie zostanie zapisana (tylko poziomy wielowątkowości)",
                                 "Note that the number of threads will not be saved (the multithreading levels are)",
                                 "Увага: кількість потоків не буде збережено (рівні багатопотоковості збережено)"};

// ReadUnsignedField: a non-empty string of decimal digits.
// Leading zeros are digits like any other; a value past every limit the
// fields check is held at that bound instead of overflowing.
bool ReadUnsigned(const std::string& text, long& value) {
    const std::string s = FieldText(text, 254);
    if (s.empty()) return false;
    // An empty field leaves value untouched, but a bad character is met after value has been
    // overwritten: "12a" returns false with 12 in it. Callers may use value only after true.
    value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        value = std::min<long>(value * 10 + (c - '0'), 1000000000L);
    }
    return true;
}

// strtol stops at the first character that does not belong to the number, so "5x" gives 5, and
// "abc" or an empty text gives 0. A caller that must tell a real zero from no number has to look
// at the text itself.
long AToI(const std::string& text) { return std::strtol(FieldText(text, 14).c_str(), nullptr, 10); }

// The settings the dialog writes, as they were before the call.
struct TSaved {
    uint8_t precalc, temp, tray, warn, mainVariant, predefined;
    uint64_t precalcBudget;
    int16_t scheduler, lichess;
    uint32_t threads;
    uint8_t levels;
    bool manual, quick, prompt, showMain, logMoves, clear, custom;
    int32_t minutes, megabytes;

    // Copies the settings into plain members, so the snapshot stays fixed while the live settings
    // are overwritten. It has to be built before the first write to them.
    explicit TSaved(const TProgramOptions& o)
        : precalc(o.MaxMemRatioForPrecalculatedData), temp(o.MaxMemRatioForTempReg), tray(o.MinimizeToTray),
          warn(o.WarnAboutSecondInstanceOfProgram), mainVariant(o.UseMainVariantAsSortIndications),
          predefined(o.UsePredefinedIndications), precalcBudget(o.PrecalcBudgetBytes), scheduler(o.SchedulerLevels),
          lichess(o.LichessLevels), threads(o.EngineThreadCount), levels(o.MultithreadingLevels),
          manual(o.EnableManualEngineControl), quick(o.QuickMode), prompt(o.PromptHeuristics),
          showMain(o.ShowMainVariant), logMoves(o.LogMoves), clear(o.ClearRegisterOnStartSolving),
          custom(o.CustomScheduler), minutes(o.AutoSaveMinutes), megabytes(o.AutoSaveMB) {}
    // Must cover each setting that ApplyOptionsDialog writes before its last refusal. A setting
    // added there also needs a member, an initializer in the constructor and a line here, or a
    // refused dialog would leave it changed.
    void Restore(TProgramOptions& o) const {
        o.MaxMemRatioForPrecalculatedData = precalc;
        o.MaxMemRatioForTempReg = temp;
        o.MinimizeToTray = tray;
        o.WarnAboutSecondInstanceOfProgram = warn;
        o.UseMainVariantAsSortIndications = mainVariant;
        o.UsePredefinedIndications = predefined;
        o.PrecalcBudgetBytes = precalcBudget;
        o.SchedulerLevels = scheduler;
        o.LichessLevels = lichess;
        o.EngineThreadCount = threads;
        o.MultithreadingLevels = levels;
        o.EnableManualEngineControl = manual;
        o.QuickMode = quick;
        o.PromptHeuristics = prompt;
        o.ShowMainVariant = showMain;
        o.LogMoves = logMoves;
        o.ClearRegisterOnStartSolving = clear;
        o.CustomScheduler = custom;
        o.AutoSaveMinutes = minutes;
        o.AutoSaveMB = megabytes;
    }
};

}  // namespace

// A negative ratio selects the given budget instead of a share of the memory. Half of 16 GB is
// 8589934592 bytes, which shifts down to 8192 MB and prints as "8.0 GB". The unit changes at 1000
// MB but the division is by 1024, so 999 prints as "999 MB" and 1000 as "1.0 GB".
std::string MemoryAmountText(int ratio, uint64_t physicalMemory, uint64_t currentBudgetBytes) {
    const uint64_t bytes = ratio < 0 ? currentBudgetBytes : uint64_t(ratio) * physicalMemory / 100;
    const uint64_t mb = bytes >> 20;
    char text[32];
    if (mb >= 1000) std::snprintf(text, sizeof text, "%0.1f GB", double(float(mb) / 1024.0f));
    else std::snprintf(text, sizeof text, "%d MB", int(mb));
    return text;
}

TOptionsForm FillOptionsForm(const TProgramOptions& o, uint64_t memory, int) {
    TOptionsForm f;
    f.SetText(861, std::to_string(o.EngineThreadCount.load()));
    f.SetText(866, std::to_string(o.MultithreadingLevels.load()));
    f.Check(921, o.QuickMode);
    f.Check(922, !o.QuickMode);
    f.SetText(951, std::to_string(o.MaxMemRatioForTempReg.load()));
    // The budget is kept in megabytes here, so it is shifted up to bytes for MemoryAmountText;
    // PrecalcBudgetBytes below is in bytes already and is passed as it is.
    f.SetText(952, MemoryAmountText(-1, memory, uint64_t(o.TempRegBudgetMB.load()) << 20));
    f.SetText(925, std::to_string(o.SchedulerLevels.load()));
    f.Check(972, o.CustomScheduler);
    // Read once into a local, so the three radio buttons are decided from one value and exactly
    // one of them is checked; values above 1 fall to the last. The tray, warning and predefined
    // groups below work the same way.
    const uint8_t mainVariant = o.UseMainVariantAsSortIndications;
    f.Check(976, mainVariant == 0);
    f.Check(977, mainVariant == 1);
    f.Check(978, mainVariant > 1);
    f.SetText(926, std::to_string(o.ObserverLevels.load()));
    // Shown for information: ApplyOptionsDialog does not read this field back, so enabling it
    // alone would have no effect.
    f.m_setDisabled.insert(926);
    f.SetText(969, std::to_string(o.MaxMemRatioForPrecalculatedData.load()));
    f.SetText(970, MemoryAmountText(-1, memory, o.PrecalcBudgetBytes));
    f.SetText(987, std::to_string(o.LichessLevels.load()));
    f.Check(966, o.ClearRegisterOnStartSolving);
    f.Check(940, o.PromptHeuristics);
    f.Check(973, o.ShowMainVariant);
    const uint8_t tray = o.MinimizeToTray;
    f.Check(982, tray == 0);
    f.Check(983, tray == 1);
    f.Check(984, tray >= 2);
    f.Check(986, o.LogMoves);
    const uint8_t warn = o.WarnAboutSecondInstanceOfProgram;
    f.Check(989, warn == 0);
    f.Check(990, warn >= 2);
    f.Check(991, warn == 1);
    f.Check(995, !o.EnableManualEngineControl);
    f.Check(994, o.EnableManualEngineControl);
    const uint8_t predefined = o.UsePredefinedIndications;
    f.Check(997, predefined == 0);
    f.Check(998, predefined == 1);
    f.Check(999, predefined > 1);
    f.SetText(229, std::to_string(o.AutoSaveMinutes.load()));
    f.SetText(230, std::to_string(o.AutoSaveMB.load()));
    return f;
}

std::string LiveMemoryLabel(const TOptionsForm& form, int field, const TProgramOptions& o, uint64_t memory) {
    long n = 0;
    if (!ReadUnsigned(form.Text(field), n)) return {};
    (void)o;
    // The number is never negative, so the current budget is not selected and 0 can stand in its
    // place. The cap makes the value fit an int. Ratios above 100 still get a label while the user
    // types, although ApplyOptionsDialog refuses them.
    return MemoryAmountText(int(std::min<long>(n, 1000000)), memory, 0);
}

bool ApplyOptionsDialog(const TOptionsForm& f, TProgramOptions& o, uint64_t memory, bool& threadsChanged,
                        std::vector<TOptionsMessage>& messages, int language,
                        const std::function<void()>& resetCleanupLevel) {
    // Taken before anything is written, because the checks below alternate with writes to the
    // running settings.
    const TSaved before(o);
    threadsChanged = false;
    // Puts the settings back and returns false, so that a failed check can leave the function in
    // one statement. Its message is an information box, not a warning.
    auto refuse = [&](const std::string& text) {
        messages.push_back({false, text});
        before.Restore(o);
        return false;
    };
    long n = 0;
    // The short-circuit matters: n is compared only when the field was read. The limit of 100 also
    // guarantees that the ratio fits the uint8_t it is stored in.
    if (!ReadUnsigned(f.Text(969), n) || n > 100) return refuse(T(kPrecalcRatio, language));
    o.MaxMemRatioForPrecalculatedData = uint8_t(n);
    o.PrecalcBudgetBytes = uint64_t(n) * memory / 100;
    if (!ReadUnsigned(f.Text(951), n) || n > 100) return refuse(T(kTempRatio, language));
    o.MaxMemRatioForTempReg = uint8_t(n);
    // The callback is optional and defaults to an empty std::function, which would throw if it
    // were called.
    if (resetCleanupLevel) resetCleanupLevel();

    // Numbers that do not fit are refused rather than cut to their low bits.
    const std::string scheduler = FieldText(f.Text(925), 14);
    const long levels = AToI(scheduler);
    // AToI gives 0 for text without a number, so a zero counts only when the text begins with the
    // digit 0: "0" is accepted, "abc" and "-0" are refused.
    if (scheduler.empty() || levels < 0 || levels > 9 || (levels == 0 && scheduler[0] != '0'))
        return refuse(T(kSchedulerLevels, language));
    o.SchedulerLevels = int16_t(levels);
    const std::string lichess = FieldText(f.Text(987), 14);
    const long tablebase = AToI(lichess);
    // Same zero test as for the scheduler levels, but -1 is a legal value here. The range -1 to
    // 255 needs the int16_t, as no 8-bit type holds both ends.
    if (lichess.empty() || tablebase < -1 || tablebase > 255 || (tablebase == 0 && lichess[0] != '0'))
        return refuse(T(kLichessLevels, language));
    o.LichessLevels = int16_t(tablebase);

    // The thread count is corrected silently instead of being refused: "200" and "-3" become 64,
    // while "0", "abc" and an empty field become 1.
    long threads = AToI(f.Text(861));
    if (threads > 64 || threads < 0) threads = 64;
    if (threads == 0) threads = 1;
    o.EngineThreadCount = uint32_t(threads);
    // With one thread the levels are 1 whatever field 866 holds. Otherwise a negative number
    // becomes 1 without a message, while 0 becomes 1 and anything above 64 becomes 64 with a
    // message that does not stop the dialog.
    long mtl = 1;
    if (threads != 1) {
        mtl = AToI(f.Text(866));
        if (mtl < 0) mtl = 1;
        else if (mtl == 0 || mtl > 64) {
            mtl = mtl == 0 ? 1 : 64;
            messages.push_back({false, kLevelsAdjusted});
        }
    }
    o.MultithreadingLevels = uint8_t(mtl);
    // Adds up threads + threads^2 + ... with one term for each level. With 8 threads, 4 levels
    // give 8+64+512+4096 = 4680 and pass, while the fifth term is 32768 and is refused. Testing
    // inside the loop ends it before power can outgrow 64 bits, even with 64 levels.
    int64_t power = 1, sum = 0;
    for (long l = 0; l < mtl; ++l) {
        power *= threads;
        sum += power;
        if (power > 32767 || sum >= 32767) return refuse(T(kTooManyThreads, language));
    }
    // Compares the corrected values, not the typed ones: entering 200 while 64 threads are set is
    // no change if the levels stay the same.
    threadsChanged = o.EngineThreadCount != before.threads || o.MultithreadingLevels != before.levels;

    const bool manual = f.Checked(994);
    // The warning appears only when the option goes from off to on, not on each confirmation of a
    // dialog where it was already on.
    if (manual && !before.manual) messages.push_back({true, T(kManualControl, language)});
    o.EnableManualEngineControl = manual;

    const std::string minutesText = FieldText(f.Text(229), 14), megabytesText = FieldText(f.Text(230), 14);
    const long minutes = AToI(minutesText), megabytes = AToI(megabytesText);
    // Stricter about zero than the scheduler check: only "0" or an empty field may mean zero, so
    // "00" and "abc" are refused.
    auto badAutoSave = [](long v, const std::string& t) { return v < 0 || (v == 0 && t != "0" && !t.empty()); };
    if (badAutoSave(minutes, minutesText) || badAutoSave(megabytes, megabytesText)) {
        // This refusal shows a warning box, so it does not go through refuse, which adds
        // information boxes, and has to restore the settings itself.
        messages.push_back({true, T(kAutoSave, language)});
        before.Restore(o);
        return false;
    }
    o.AutoSaveMinutes = int32_t(minutes);
    o.AutoSaveMB = int32_t(megabytes);
    o.QuickMode = f.Checked(921);
    o.PromptHeuristics = f.Checked(940);
    o.ShowMainVariant = f.Checked(973);
    o.LogMoves = f.Checked(986);
    o.MinimizeToTray = f.Checked(982) ? 0 : f.Checked(983) ? 1 : 2;
    // Reverses the mapping in FillOptionsForm, where the middle control 990 stands for 2 and 991
    // for 1. With no button of the group checked the result is 1.
    o.WarnAboutSecondInstanceOfProgram = f.Checked(989) ? 0 : f.Checked(990) ? 2 : 1;
    o.ClearRegisterOnStartSolving = f.Checked(966);
    o.CustomScheduler = f.Checked(972);
    o.UseMainVariantAsSortIndications = f.Checked(978) ? 2 : f.Checked(977) ? 1 : 0;
    o.UsePredefinedIndications = f.Checked(999) ? 2 : f.Checked(998) ? 1 : 0;
    // Tests the new values, so it has to follow the assignments above. The two notices exclude
    // each other, as one needs scheduler levels other than 0 and the other needs 0.
    if (o.LogMoves && o.SchedulerLevels != 0) messages.push_back({true, T(kLogWithScheduler, language)});
    else if (o.SchedulerLevels == 0 && o.CustomScheduler) messages.push_back({true, T(kSchedulerOff, language)});
    // Left until no refusal can follow, since TSaved holds no temporary data budget to put back.
    UpdateTempRegBudget(o, memory);
    return true;
}

std::string ThreadCountNotSavedText(int language) { return T(kThreadCountNotSaved, language); }
