/*
 * Moves the program's settings between the "chess" section of options.ini, one shared set of
 * atomic fields and the parts of the program that use them. A single table ties each key to its
 * default, its conversion and its field; loading walks it in order, and saving looks entries up by
 * key in a separate order. Loading also turns the memory percentages into budgets, so the
 * functions that hand budgets to the registers or start preallocation need a load first.
 * LoadOptionsForRun shows the full order: load, adjust to the processor, then copy into the
 * engine's own settings. Per-problem settings are derived separately for each problem.
 */
#include "problems/program_options.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/system_info.h"
#include "problems/chess_problem.h"
#include "problems/problem_collection.h"
#include "stores/registers/register_pool.h"
#include "stores/registers/register_settings.h"
#include "stores/registers/temporary_register.h"
#include "engine/heuristics/relaxation.h"
#include "engine/run/multithread_solve.h"
#include "stores/tablebase/lichess_settings.h"

namespace {

constexpr const char* kSection = "chess";

// How a key's number becomes its field.
enum class TKind : uint8_t {
    Number,      // kept as read (a narrower field keeps the low bits)
    Bool,        // any non-zero number is 1
    PlusOne,     // held as read + 1, written as held - 1
    Tristate,    // 0, 1, or 2 for anything else (compared unsigned)
    ThreadLevels,// the number, clamped to 1..64
    Percent      // a share of the memory: kept as read, but a byte above 100
                 // (a negative number reads as 255) takes the default
};

// One row of the option table. The two function pointers hide the field's own type, so loading and
// saving can treat bools, bytes and wider numbers alike as int32_t.
struct TOptionEntry {
    const char* m_szKey;
    int32_t m_nDefault;
    TKind m_kind;
    bool m_bSaved;
    int32_t (*m_pfnGet)(const TProgramOptions&);
    void (*m_pfnSet)(TProgramOptions&, int32_t);
};

// M is a pointer to an atomic member of TProgramOptions, so each option gets its own plain
// function whose address fits in the table.
template <auto M>
int32_t GetField(const TProgramOptions& o) {
    return static_cast<int32_t>((o.*M).load());
}
template <auto M>
void SetField(TProgramOptions& o, int32_t v) {
    using T = typename std::remove_reference_t<decltype(o.*M)>::value_type;
    if constexpr (std::is_same_v<T, bool>)
        (o.*M).store(v != 0);
    else
        (o.*M).store(static_cast<T>(v));  // narrower fields keep the low bits
}
// The field name is also turned into the key text, so renaming a field renames its key in
// options.ini and existing files fall back to the default. The key in kSaveOrder has to be changed
// with it.
#define OPTION(key, def, kind, saved) \
    TOptionEntry { #key, def, TKind::kind, saved, &GetField<&TProgramOptions::key>, &SetField<&TProgramOptions::key> }

// Reading order of the file's keys (PrecalcPath is a text, read apart).
const TOptionEntry kEntries[] = {
    OPTION(LanguageId, 1, Number, false),
    OPTION(QuickMode, 1, Bool, true),
    OPTION(WarningOnLichessDataRepetition, 0, Bool, false),
    OPTION(SchedulerLevels, 5, PlusOne, true),
    OPTION(CheckTempRegCoherency, 1, Bool, false),
    OPTION(CustomScheduler, 1, Bool, true),
    OPTION(ObserverLevels, 0, Number, true),
    OPTION(LichessLevels, 1, Number, true),
    OPTION(WarnAboutSecondInstanceOfProgram, 2, Number, true),
    OPTION(PromptHeuristics, 0, Bool, true),
    OPTION(MaxMemRatioForTempReg, 20, Percent, true),
    OPTION(ClearRegisterOnStartSolving, 0, Bool, true),
    OPTION(MaxMemRatioForPrecalculatedData, 20, Percent, true),
    OPTION(LetAnalyzeTheSameMoveInTwoThreads, 1, Bool, true),
    OPTION(CommentCompatibilityMode, 0, Bool, true),
    OPTION(ShowMainVariant, 1, Bool, true),
    OPTION(UseMainVariantAsSortIndications, 0, Tristate, true),
    OPTION(LogMoves, 0, Bool, true),
    OPTION(RegisterInfoLog, 0, Bool, true),
    OPTION(TryRelaxSpecialHeuristicsLog, 0, Bool, true),
    OPTION(MinimizeToTray, 2, Number, true),
    OPTION(AskForGlobalRegisterRecompression, 0, Number, false),
    OPTION(UseDataPackedForRandomAccess, 2, Number, false),
    OPTION(GlobalRegisterForceDiskAccess, 1, Bool, true),
    OPTION(AskIfSaveAfterDecompressAllToMem, 0, Bool, false),
    OPTION(MultithreadingLevels, 1, ThreadLevels, true),
    OPTION(LogToFileTmpRegLoad, 0, Bool, false),
    OPTION(CustomizedVersion, 0, Bool, false),
    OPTION(EnableManualEngineControl, 0, Bool, true),
    OPTION(ScalingWarningDismissed, 0, Bool, false),
    OPTION(UsePredefinedIndications, 0, Number, true),
    OPTION(AutoSaveMinutes, 240, Number, true),
    OPTION(AutoSaveMB, 256, Number, true),
    OPTION(LastProcessedMsgId, 0, Number, false),
};
#undef OPTION

// Order in which SaveOptions writes.
const char* const kSaveOrder[] = {
    "QuickMode", "SchedulerLevels", "CustomScheduler", "ObserverLevels", "LichessLevels",
    "WarnAboutSecondInstanceOfProgram", "PromptHeuristics", "MaxMemRatioForTempReg",
    "ClearRegisterOnStartSolving", "GlobalRegisterForceDiskAccess", "MaxMemRatioForPrecalculatedData",
    "CommentCompatibilityMode", "ShowMainVariant", "UseMainVariantAsSortIndications", "LogMoves",
    "LetAnalyzeTheSameMoveInTwoThreads", "RegisterInfoLog", "TryRelaxSpecialHeuristicsLog", "MinimizeToTray",
    "MultithreadingLevels", "EnableManualEngineControl", "UsePredefinedIndications", "AutoSaveMinutes",
    "AutoSaveMB",
};

// Linear search by exact key. SaveOptions relies on it for each name in kSaveOrder, so a name
// there without a row in kEntries throws when saving.
const TOptionEntry& EntryOf(const std::string& key) {
    for (const TOptionEntry& e : kEntries)
        if (key == e.m_szKey) return e;
    throw std::logic_error("unknown option " + key);
}

// Turns the file's number into the held one. The table default passes through here as well when
// the key is missing, so defaults are given in the file's form: SchedulerLevels with default 5 is
// held as 6.
int32_t Convert(TKind kind, int32_t read) {
    switch (kind) {
    case TKind::Bool: return read != 0;
    // A -1 in the file is held as 0, which ApplyOptionsToProblem turns into no scheduler levels.
    case TKind::PlusOne: return read + 1;
    // The unsigned comparison sends negative numbers to 2 as well: -1 becomes 4294967295, which is
    // above 1.
    case TKind::Tristate: return uint32_t(read) <= 1 ? read : 2;
    case TKind::ThreadLevels: return std::clamp<int32_t>(read, 1, 64);
    case TKind::Number:
    // Percent needs no work here because LoadOptions has already replaced values out of range
    // before it calls Convert.
    case TKind::Percent: break;
    }
    return read;
}

// The reverse of Convert: gives the file's form of a held value, so that a saved file loads back
// to the same setting. A held SchedulerLevels of 6 is written as "5".
std::string TextToWrite(const TOptionEntry& e, int32_t held) {
    const std::string key = e.m_szKey;
    switch (e.m_kind) {
    case TKind::Bool: return held ? "1" : "0";
    case TKind::PlusOne: return std::to_string(held - 1);
    default: break;
    }
    // These two are capped at 2 only on writing; loading keeps a larger number as read. A held 5
    // is therefore saved as "2".
    if (key == "WarnAboutSecondInstanceOfProgram" || key == "UsePredefinedIndications")
        return std::to_string(std::min<int32_t>(held, 2));
    return std::to_string(held);
}

// Zero stands for "ask the platform"; any other value is taken as the machine's memory in bytes.
uint64_t MemoryOr(uint64_t physicalMemory) {
    return physicalMemory != 0 ? physicalMemory : platform::GetTotalPhysicalMemory();
}

// Memory is in bytes, the result in MiB, rounded down. With 16 GiB and a ratio of 20: 16384 * 20 /
// 100 = 3276. The product is formed in 64 bits and narrowed only after the division.
uint32_t BudgetMB(uint64_t memory, uint32_t ratio) {
    return static_cast<uint32_t>((memory >> 20) * ratio / 100);
}

// The two warnings; Ukrainian shows the English text.
const char* WarningText(int32_t language, bool logMoves) {
    if (logMoves)
        return language == 0 ? "Program zosta\u0142 otwarty z opcj\u0105 zapisu logu pe\u0142nej analizy - ta opcja nie "
                               "jest zalecana (znacznie wyd\u0142u\u017ca rozwi\u0105zywanie i tworzy du\u017ce pliki "
                               "log\u00f3w)"
                             : "Program has been opened with the option to write log of full analysis - this option "
                               "is not recommended (it makes solving last much longer and produces large log files)";
    return language == 0 ? "Warto\u015b\u0107 parametru AskForGlobalRegisterRecompression nie powinna by\u0107 "
                           "wi\u0119ksza ni\u017c UseDataPackedForRandomAccess."
                         : "Value of parameter AskForGlobalRegisterRecompression should not be greater than "
                           "UseDataPackedForRandomAccess.";
}

}  // namespace

std::atomic<bool> HeuristicsDialogFirst{false};

// The one instance shared by the whole program, built on the first call. Its option fields are
// atomics, so single values can be read while another thread changes them, but a group of fields
// is not read as one consistent set.
TProgramOptions& ProgramOptions() {
    static TProgramOptions options;
    return options;
}

std::filesystem::path GetOptionsIniPath() {
    static std::mutex mutex;  // the options-path mutex: callable from any thread
    std::lock_guard lock(mutex);
    return platform::GetConfigDirectory() / "options.ini";
}

namespace {
// A file that is there but cannot be read would otherwise leave the user's
// settings ignored without a word.
void WarnIfUnreadable(const platform::IniFileView& file, const TOptionsWarning& warn) {
    // The callback may be empty, so it is tested before use here and at the other warnings.
    if (!file.IsReadable() && warn)
        warn("options.ini: " + file.Path().string() + " cannot be read (not a regular file of at most " +
             std::to_string(platform::kMaxIniFileBytes >> 20) + " MiB, or no read access); the defaults are used");
}
}  // namespace

void LoadOptions(TProgramOptions& o, const std::filesystem::path& path, const TOptionsWarning& warn,
                 uint64_t physicalMemory) {
    LoadOptions(o, platform::IniFileView(path), warn, physicalMemory);
}

void LoadOptions(TProgramOptions& o, const platform::IniFileView& file, const TOptionsWarning& warn,
                 uint64_t physicalMemory) {
    WarnIfUnreadable(file, warn);
    // The table order matters: LanguageId comes first so that later warnings use the chosen
    // language, and the two checks inside the loop depend on keys read before them.
    for (const TOptionEntry& e : kEntries) {
        const int32_t read = file.GetInt(kSection, e.m_szKey, e.m_nDefault);
        // Budgets above the machine's memory would only end in swapping or
        // a failed allocation; the options dialog refuses them as well.
        if (e.m_kind == TKind::Percent && uint8_t(read) > 100) {
            if (warn)
                warn("options.ini: " + std::string(e.m_szKey) + "=" + std::to_string(read) +
                     " is no percentage of the memory (0 to 100); " + std::to_string(e.m_nDefault) + " is used");
            // The default can be stored without Convert because Percent values are kept unchanged.
            e.m_pfnSet(o, e.m_nDefault);
        } else {
            e.m_pfnSet(o, Convert(e.m_kind, read));
        }
        // The text keys are read at this point of the order. AskForGlobalRegisterRecompression has
        // its row just before this one, so both numbers are loaded and can be compared.
        if (std::string(e.m_szKey) == "UseDataPackedForRandomAccess") {
            o.PrecalcPath = file.GetString(kSection, "PrecalcPath", "", 255);
            // Both host names pass the value already held as their default, so a missing key
            // leaves them as they were.
            o.YacpdbHost = file.GetString(kSection, "YacpdbHost", o.YacpdbHost, 255);
            o.PdbHost = file.GetString(kSection, "PdbHost", o.PdbHost, 255);
            o.MessageServer = file.GetString(kSection, "MessageServer", "", 255);
            if (o.UseDataPackedForRandomAccess.load() < o.AskForGlobalRegisterRecompression.load()) {
                if (warn) warn(WarningText(o.LanguageId, false));
                // Lowered to the other value rather than refused: 2 against 1 becomes 1, with or
                // without a warning callback.
                o.AskForGlobalRegisterRecompression = o.UseDataPackedForRandomAccess.load();
            }
        }
        // LogMoves has an earlier row, so its value is already the loaded one here.
        if (std::string(e.m_szKey) == "AskIfSaveAfterDecompressAllToMem" && o.LogMoves && warn)
            warn(WarningText(o.LanguageId, true));
    }
    // The budgets are worked out only after the loop, when both ratios are loaded.
    const uint64_t memory = MemoryOr(physicalMemory);
    o.TempRegBudgetMB = BudgetMB(memory, o.MaxMemRatioForTempReg);
    // Uses a fixed 20 percent of the memory, in MiB, whatever the ratio options say.
    o.SchedulerThreadLimit = BudgetMB(memory, 20);
    o.PrecalcBudgetBytes = memory * o.MaxMemRatioForPrecalculatedData / 100;
}

bool SaveOptions(const TProgramOptions& o, const std::filesystem::path& path) {
    bool ok = true;
    for (const char* key : kSaveOrder) {
        const TOptionEntry& e = EntryOf(key);
        // The write stands before "&& ok" so that it still runs after an earlier failure: the
        // remaining keys are written and the answer is false if one of them failed.
        ok = platform::WritePrivateProfileString(kSection, key, TextToWrite(e, e.m_pfnGet(o)), path) && ok;
    }
    return ok;
}

// Writes the text as given, without TextToWrite, and leaves the held options alone. The caller
// must pass the file's form, for example one less than the held SchedulerLevels.
bool WriteOption(const std::filesystem::path& path, const std::string& key, const std::string& value) {
    return platform::WritePrivateProfileString(kSection, key, value, path);
}

// Recomputes the budget after a change of ratio or memory and answers whether it changed.
// Registers that already exist keep their limit until SetTempRegLimitsOfCollection is called.
bool UpdateTempRegBudget(TProgramOptions& o, uint64_t physicalMemory) {
    const uint32_t budget = BudgetMB(MemoryOr(physicalMemory), o.MaxMemRatioForTempReg);
    if (budget == o.TempRegBudgetMB.load()) return false;
    o.TempRegBudgetMB = budget;
    // New registers take their limit from here.
    SetTemporaryRegisterBudget(uint64_t(budget) << 20);
    return true;
}

// Gives existing registers the current global budget, so it has to run after
// SetTemporaryRegisterBudget. Problems without a temporary register are passed over.
void SetTempRegLimitsOfCollection(TProblemCollection& collection) {
    const uint64_t budget = GetTemporaryRegisterBudget(), physical = GetRegisterPhysicalMemory();
    for (auto& [id, problem] : collection.m_mapProblems)
        if (TAggregatedTemporaryChessboardRegister* r = problem.m_TemporaryRegister.get()) r->SetMemoryLimit(budget, physical);
}

void ApplyProcessorDefaults(TProgramOptions& o, uint32_t cores, uint32_t logical) {
    o.EngineThreadCount = std::max<uint32_t>(cores, 1);
    // Holds from 8 cores, or from 6 cores with at least 12 logical processors.
    if (cores > 7 || (cores > 5 && logical > 11)) {
        // The square root of the cores, but at least 4: 8 and 16 cores give 4, 36 give 6.
        o.EngineThreadCount = std::max<uint32_t>(4, static_cast<uint32_t>(std::sqrt(double(cores))));
        // Replaces the value loaded from the file, so this step must come after LoadOptions to
        // have effect.
        o.MultithreadingLevels = 2;
    }
}

void ApplyOptionsToEngine(const TProgramOptions& o) {
    SetTemporaryRegisterBudget(uint64_t(o.TempRegBudgetMB.load()) << 20);
    // The tablebase client keeps its own copies: a change in the options
    // dialog counts from the next query and the next cache file read.
    GetLichessSettings().m_shLichessLevels = o.LichessLevels.load();
    GetLichessSettings().m_bWarningOnLichessDataRepetition = o.WarningOnLichessDataRepetition.load();
    TRegisterSettings& s = GetRegisterSettings();
    // Negative values become 0 before the cast; otherwise -1 would turn into 4294967295 minutes.
    s.m_nAutoSaveMinutes = static_cast<uint32_t>(std::max<int32_t>(o.AutoSaveMinutes, 0));
    s.m_nAutoSaveMB = static_cast<uint32_t>(std::max<int32_t>(o.AutoSaveMB, 0));
    s.m_bRegisterInfoLog = o.RegisterInfoLog.load();
    s.m_bLogToFileTmpRegLoad = o.LogToFileTmpRegLoad.load();
    s.m_nLanguageId = o.LanguageId.load();
    s.m_nMaxMemRatioForTempReg = o.MaxMemRatioForTempReg.load();
    s.m_bClearRegisterOnStartSolving = o.ClearRegisterOnStartSolving.load();
    s.m_nMaxMemRatioForPrecalculatedData = o.MaxMemRatioForPrecalculatedData.load();
    GetRegisterServices().m_bCheckTempRegCoherency = o.CheckTempRegCoherency.load();
    g_bTryRelaxSpecialHeuristicsLog.store(o.TryRelaxSpecialHeuristicsLog.load());
    g_bLetAnalyzeTheSameMoveInTwoThreads.store(o.LetAnalyzeTheSameMoveInTwoThreads.load());
}

// Sets the run fields of one problem. Safe mode is on if any one of three holds: quick mode is
// off, the problem's header asks for it, or this is a special run.
void ApplyOptionsToProblem(const TProgramOptions& o, TChessProblem& p, bool specialRun) {
    p.m_bSafeMode = !o.QuickMode || (p.m_nOptions & OPT_SAFEMODE) != 0 || specialRun;
    // Scheduler levels by depth: none up to 15 half-moves, then one per move.
    const int total = p.m_pRootBoard ? p.m_pRootBoard->m_shPliesTotal : p.m_shPlies;
    // A mate in 8 has 15 half-moves and gets 0 levels, a mate in 9 has 17 and gets 1. The
    // SchedulerLevels option then caps the result.
    const int byDepth = total <= 15 ? 0 : (total - 15) / 2;
    p.m_byRunSchedulerLevels = static_cast<uint8_t>(std::max(0, std::min<int>(o.SchedulerLevels, byDepth)));
    p.m_bRunCustomScheduler = o.CustomScheduler;
    // A problem with a non-zero m_byThreads keeps its own thread levels.
    if (p.m_byThreads == 0) p.m_byThreadLevels = o.MultithreadingLevels;
}

void LoadOptionsForRun(const TOptionsWarning& warn) {
    TProgramOptions& o = ProgramOptions();
    const platform::IniFileView file(GetOptionsIniPath());
    LoadOptions(o, file, warn);
    ApplyProcessorDefaults(o, platform::GetPhysicalCoreCount(), platform::GetLogicalProcessorCount());
    // Needs the budgets computed by LoadOptions, since it copies them into the register settings.
    ApplyOptionsToEngine(o);
    LoadLichessSettings(file);
}

// The budget is read from the options in MiB and passed on in bytes, so the options must be loaded
// before this is called.
void StartRegisterPreallocation(const TProgramOptions& options, bool onlyInstance) {
    const TRegisterPreallocationLimits limits{onlyInstance, platform::GetTotalPhysicalMemory(),
                                              uint64_t(options.TempRegBudgetMB.load()) << 20};
    StartBucketBlockPreallocation(limits);
    StartBucketVectorPreallocation(limits);
}
