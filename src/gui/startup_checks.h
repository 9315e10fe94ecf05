#pragma once
// The decisions of program start-up that need no window: is this the first
// instance, and what to offer for an auto-save left by an analysis that did
// not end normally.
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/process.h"

// Name of the single-instance lock.
inline constexpr const char* kInstanceLockName = "DuruzedoZuvireraByDovrenko";

// Settings a second instance reads before the options are loaded: the
// warning level (default 2) and, when a box is due, the language of the box
// (default 0, Polish: this early read does not share LoadOptions' default).
struct TSecondInstanceNote {
    int m_nWarnLevel = 2;
    int m_nLanguageId = 0;
};
TSecondInstanceNote ReadSecondInstanceNote(const std::filesystem::path& optionsIni);

enum class TResumeOffer {
    None,      // no auto-save, or a live run of this program owns it
    InfoOnly,  // an auto-save without its problem file: tell where it is
    Ask,       // offer to resume the analysis
    Mismatch,  // the description was written for another register file: refused
};
// `registerPath`: the auto-saved register; its description is registerPath
// + ".ini" and the problem file `problemPath`.
TResumeOffer CheckResumeOffer(const std::filesystem::path& registerPath, const std::filesystem::path& problemPath);

struct TProgramOptions;
// Readies this run to resume the auto-saved analysis described by
// `descriptionIni`: the register is kept rather than cleared, the memory
// ratios the analysis ran with take over for this run only (options.ini
// keeps its own), the auto-save is kept in place for the next solve, and the
// description is marked as owned by this process so that no other instance
// offers the same resume. Returns the problem's saved description.
std::string PrepareResumedAnalysis(TProgramOptions& options, const std::filesystem::path& descriptionIni,
                                   uint64_t physicalMemory = 0);
