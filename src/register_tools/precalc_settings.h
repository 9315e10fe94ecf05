#pragma once
// What the global register reads beside its own files: the options of
// options.ini that govern loading, the way it talks to the user, and the few
// facts it needs of the problem record, which lives above this library.
//
// Every value here is read by search threads while the window may change it,
// so each is atomic (the folder text sits behind its own mutex).
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

class TChessProblem;

struct TGlobalRegisterSettings {
    // MaxMemRatioForPrecalculatedData: percent of physical memory for all
    // loaded registers; 0 switches the global register off.
    std::atomic<uint32_t> m_nMaxMemRatioForPrecalculatedData{20};
    // GlobalRegisterForceDiskAccess: plain data files stay on disk unless a
    // caller prefers memory.
    std::atomic<int32_t> m_nGlobalRegisterForceDiskAccess{1};
    // UseDataPackedForRandomAccess: 2 or more reads .packed.lzw files packed,
    // 3 or more also refuses types that only have a .packed.lz4 file.
    std::atomic<int32_t> m_nUseDataPackedForRandomAccess{2};
    std::atomic<int32_t> m_nAskIfSaveAfterDecompressAllToMem{0};
    std::atomic<int32_t> m_nAskForGlobalRegisterRecompression{0};
    std::atomic<int32_t> m_nCustomizedVersion{0};
    // LanguageId: 0 Polish, 2 Ukrainian, anything else English.
    std::atomic<int32_t> m_nLanguageId{1};

    // PrecalcPath: a second folder of data files (Windows-style text as the
    // options file holds it); empty for none.
    std::string GetPrecalcPath() const;
    void SetPrecalcPath(const std::string& path);

    // PrecalcBudgetBytes: the precalculated-data limit in bytes. Follows the
    // ratio of physical memory unless set outright.
    uint64_t PrecalcBudgetBytes() const;
    void SetPrecalcBudgetBytes(uint64_t bytes);
    // Sets the ratio and the budget that follows from it.
    void SetMaxMemRatioForPrecalculatedData(uint32_t percent);

private:
    mutable std::atomic<uint64_t> m_ullPrecalcBudgetBytes{0};  // 0: not computed yet
    mutable std::atomic<bool> m_bBudgetSet{false};
    std::string m_sPrecalcPath;
    mutable std::atomic<uint8_t> m_byPathLock{0};
};
TGlobalRegisterSettings& GetGlobalRegisterSettings();

// Reads section "chess" of options.ini: MaxMemRatioForPrecalculatedData (20),
// GlobalRegisterForceDiskAccess (1), UseDataPackedForRandomAccess (2),
// AskIfSaveAfterDecompressAllToMem (0), AskForGlobalRegisterRecompression (0),
// CustomizedVersion (0), LanguageId (1) and PrecalcPath (empty).
void LoadGlobalRegisterSettings(const std::filesystem::path& optionsIni);

// The text of a row in the language of LanguageId.
struct TPrecalcText {
    const char* m_szPolish;
    const char* m_szEnglish;
    const char* m_szUkrainian;
};
const char* PrecalcText(const TPrecalcText& text);

// Texts of three languages shared by the commands.
extern const TPrecalcText kCaptionQuestion;
extern const TPrecalcText kCaptionInformation;
extern const TPrecalcText kCaptionError;
extern const TPrecalcText kTextNoInfoOfType;
extern const TPrecalcText kTextGenerationError;

// How the register speaks to the user. The window installs these; without
// it messages go to stderr and every question is answered No, so nothing is
// written that the user did not ask for.
enum class TPromptIcon : uint8_t { Information, Warning, Question, Error };
enum class TPromptAnswer : uint8_t { Yes, No, Cancel };
struct TGlobalRegisterPrompts {
    std::atomic<void (*)(const std::string& caption, const std::string& text, TPromptIcon icon)> m_pfnShowMessage{nullptr};
    std::atomic<bool (*)(const std::string& caption, const std::string& text)> m_pfnAskYesNo{nullptr};
    std::atomic<TPromptAnswer (*)(const std::string& caption, const std::string& text)> m_pfnAskYesNoCancel{nullptr};
    // Puts a text on the clipboard (none installed: the text goes nowhere).
    std::atomic<void (*)(const std::string& text)> m_pfnCopyText{nullptr};
};
TGlobalRegisterPrompts& GetGlobalRegisterPrompts();
void ShowPrecalcMessage(const std::string& caption, const std::string& text, TPromptIcon icon);
bool AskPrecalcQuestion(const std::string& caption, const std::string& text);
TPromptAnswer AskPrecalcYesNoCancel(const std::string& caption, const std::string& text);
void CopyPrecalcText(const std::string& text);

// What the finders ask of a problem (src/problems installs these). Without
// them a problem is never stopping, never searched from the shown position
// and never in the all-solutions mode.
struct TGlobalRegisterProblemServices {
    // Run state 3 addressed to all threads.
    bool (*m_pfnIsStoppingAllThreads)(const TChessProblem* problem) = nullptr;
    // The problem is searched from a position reached on the board.
    bool (*m_pfnIsCurrentPositionSearch)(const TChessProblem* problem) = nullptr;
    // The solving command asked for all solutions.
    bool (*m_pfnIsAllSolutionsMode)(const TChessProblem* problem) = nullptr;
};
TGlobalRegisterProblemServices& GetGlobalRegisterProblemServices();

// Test seam: called on the loading thread with the type code right before a
// register's data is loaded (a test holds a load open there to see the
// other threads wait). Set before threads start, cleared after they end.
struct TGlobalRegisterTestHooks {
    std::function<void(uint64_t code)> m_fnBeforeLoad;
    // Called on the generating thread before each level (a test stops or
    // pauses a generation at a known level there).
    std::function<void(uint16_t level)> m_fnBeforeGenerationLevel;
    // Generates small types in the status-map form of the large ones (the
    // two forms must give the same data).
    bool m_bForceStatusMapForm = false;
    // The level whose save widens the status-map form's details entries to
    // two bytes; 0: the program's level 509. A test lowers it to see the
    // switch on a small type.
    uint16_t m_shTwoByteEntryLevel = 0;
};
TGlobalRegisterTestHooks& GetGlobalRegisterTestHooks();
