#pragma once
// The program's settings: options.ini in the start-up directory, section
// "chess", read once at start-up by the window and by the console solver so
// that both run with the same memory budgets, auto-save period and thread
// levels. Every field is atomic: engine threads read them while the window
// may change them.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

namespace platform {
class IniFileView;
}

struct TProblemCollection;

class TChessProblem;

struct TProgramOptions {
    std::atomic<int32_t> LanguageId{1};  // 0 Polish, 2 Ukrainian, else English
    std::atomic<bool> QuickMode{true};
    std::atomic<bool> WarningOnLichessDataRepetition{false};
    std::atomic<int16_t> SchedulerLevels{6};  // held as the file's value + 1
    std::atomic<bool> CheckTempRegCoherency{true};
    std::atomic<bool> CustomScheduler{true};
    std::atomic<int16_t> ObserverLevels{0};
    std::atomic<int16_t> LichessLevels{1};
    std::atomic<uint8_t> WarnAboutSecondInstanceOfProgram{2};
    std::atomic<bool> PromptHeuristics{false};
    std::atomic<uint8_t> MaxMemRatioForTempReg{20};
    std::atomic<bool> ClearRegisterOnStartSolving{false};
    std::atomic<uint8_t> MaxMemRatioForPrecalculatedData{20};
    std::atomic<bool> LetAnalyzeTheSameMoveInTwoThreads{true};
    std::atomic<bool> CommentCompatibilityMode{false};
    std::atomic<bool> ShowMainVariant{true};
    std::atomic<uint8_t> UseMainVariantAsSortIndications{0};
    std::atomic<bool> LogMoves{false};
    std::atomic<bool> RegisterInfoLog{false};
    std::atomic<bool> TryRelaxSpecialHeuristicsLog{false};
    std::atomic<uint8_t> MinimizeToTray{2};
    std::atomic<uint8_t> AskForGlobalRegisterRecompression{0};
    std::atomic<uint8_t> UseDataPackedForRandomAccess{2};
    std::atomic<bool> GlobalRegisterForceDiskAccess{true};
    std::atomic<bool> AskIfSaveAfterDecompressAllToMem{false};
    std::atomic<uint8_t> MultithreadingLevels{1};
    std::atomic<bool> LogToFileTmpRegLoad{false};
    std::atomic<bool> CustomizedVersion{false};
    std::atomic<bool> EnableManualEngineControl{false};
    std::atomic<bool> ScalingWarningDismissed{false};
    std::atomic<uint8_t> UsePredefinedIndications{0};
    std::atomic<int32_t> AutoSaveMinutes{240};
    std::atomic<int32_t> AutoSaveMB{256};
    std::atomic<uint32_t> LastProcessedMsgId{0};

    // Written only while LoadOptions runs, before any reader starts.
    std::string PrecalcPath;
    // Web hosts of the outside problem databases (http or https only).
    std::string YacpdbHost = "https://www.yacpdb.org";
    std::string PdbHost = "https://pdb.dieschwalbe.de";
    // The maker's message page (scheme, host and path of "cfg/config.cfg");
    // empty: no message is fetched at start.
    std::string MessageServer;

    // Derived by LoadOptions from the physical memory.
    std::atomic<uint32_t> TempRegBudgetMB{0};
    std::atomic<uint32_t> SchedulerThreadLimit{0};  // a fifth of memory in MB, whatever the ratio
    std::atomic<uint64_t> PrecalcBudgetBytes{0};
    // No key: cores at load, raised by the start-up rule, set by the threads box.
    std::atomic<uint32_t> EngineThreadCount{1};
};

// The process-wide settings.
TProgramOptions& ProgramOptions();

// Set by the window's "select heuristics and solve" commands: the next
// root analysis shows the heuristics dialog and clears it.
extern std::atomic<bool> HeuristicsDialogFirst;

// options.ini in the settings folder (the start-up directory unless the
// program chose the user's folders, platform/paths.h).
std::filesystem::path GetOptionsIniPath();

// Receives the warnings LoadOptions may give (text in the current language;
// a file that is there but cannot be read, in English); none installed:
// they are dropped.
using TOptionsWarning = std::function<void(const std::string& text)>;

// Reads every key of section "chess" (a missing file or key gives the
// default), then derives the budgets from `physicalMemory` (0: the
// machine's). A saved MultithreadingLevels keeps its number (1..64).
void LoadOptions(TProgramOptions& options, const std::filesystem::path& path, const TOptionsWarning& warn = {},
                 uint64_t physicalMemory = 0);
// The same from a file read once (the tablebase settings read the same copy).
void LoadOptions(TProgramOptions& options, const platform::IniFileView& file, const TOptionsWarning& warn = {},
                 uint64_t physicalMemory = 0);
// Writes the keys the options dialog changes, in the program's order; every
// other line and comment of the file stays. False when the file could not
// be written.
bool SaveOptions(const TProgramOptions& options, const std::filesystem::path& path);
// Writes one key of section "chess" (the language switch, dismissed warnings).
bool WriteOption(const std::filesystem::path& path, const std::string& key, const std::string& value);

// Recomputes TempRegBudgetMB; true (and the engine's budget updated) when it
// changed. Registers made from then on take the new limit; those of the open
// collection get it from SetTempRegLimitsOfCollection.
bool UpdateTempRegBudget(TProgramOptions& options, uint64_t physicalMemory = 0);
// Sets the memory limit of every problem's temporary register in id order
// from the current budget (after a change of the memory ratio).
void SetTempRegLimitsOfCollection(TProblemCollection& collection);

// The start-up rule for thread defaults: with more than 7 cores, or more
// than 5 cores and more than 11 logical processors, max(4, sqrt(cores))
// threads and two multithreading levels; otherwise `cores` threads.
void ApplyProcessorDefaults(TProgramOptions& options, uint32_t cores, uint32_t logical);

// Hands the settings the engine reads to the registers and the auto-save.
void ApplyOptionsToEngine(const TProgramOptions& options);

// The run settings of a problem's solve taken from the options: safe mode,
// scheduler levels (capped by the depth rule), custom scheduler, thread levels.
void ApplyOptionsToProblem(const TProgramOptions& options, TChessProblem& problem, bool specialRun);

// The console solver's one call: loads options.ini beside the program with
// the processor defaults and applies it to the engine and the tablebase
// client. Warnings go to `warn`.
void LoadOptionsForRun(const TOptionsWarning& warn = {});

// Starts the two threads that fill the temporary register's pools in
// advance, within the options' budget (the smaller caps unless this is the
// only instance of the program).
void StartRegisterPreallocation(const TProgramOptions& options, bool onlyInstance);
