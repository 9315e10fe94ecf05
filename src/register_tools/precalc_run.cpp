/*
 * Guards the global register settings during a generation or verification run and asks the user
 * about those that slow it down. A TPrecalcRunSettings object saves the values when built; its
 * methods may then clear or raise them, and the destructor writes the saved ones back. It
 * therefore has to be built before any of them is changed and live until the run ends.
 */
#include "register_tools/precalc_run.h"

#include "platform/system_info.h"

TChessboard& NoCastlingRoot() {
    // Built on the first call and shared by all callers, so a change made through the reference is
    // seen by every later user.
    static TChessboard root(false);
    return root;
}

namespace {

const TPrecalcText kAskPackedAccess{
    "Włączona jest opcja korzystania z danych spakowanych \"random access\" (ini: UseDataPackedForRandomAccess), która "
    "spowalnia proces generowania danych.\nCzy chcesz kontynuować?\n\nUWAGA: Wybierz CANCEL, aby kontynuować ze "
    "zmienionym ustawieniem wymuszającym rozpakowanie plików do pamięci",
    "Option to use compressed data \"random access\" (ini: UseDataPackedForRandomAccess) is on - it slows down data "
    "generation process.\nDo you want to continue?\n\nNOTE: Select CANCEL, to continue with changed setting to force "
    "unpack data to memory (for better performance)",
    "Option to use compressed data \"random access\" (ini: UseDataPackedForRandomAccess) is on - it slows down data "
    "generation process.\nDo you want to continue?\n\nNOTE: Select CANCEL, to continue with changed setting to force "
    "unpack data to memory (for better performance)"};

const TPrecalcText kAskPrecalcPath{"Włączona jest dodatkowa PrecalcPath = ", "There is an additional PrecalcPath = ",
                                   "Існує додатковий PrecalcPath = "};
const TPrecalcText kAskPrecalcPathTail{"\nCzy chcesz kontynuować?", "\nDo you want to continue?", "\nПродовжити?"};

}  // namespace

// Keeps a reference to the job, which must outlive this object because the destructor may call
// back into it.
TPrecalcRunSettings::TPrecalcRunSettings(TRegisterJob& job) : m_Job(job) {
    TGlobalRegisterSettings& s = GetGlobalRegisterSettings();
    m_nUsePacked = s.m_nUseDataPackedForRandomAccess.load();
    m_nForceDisk = s.m_nGlobalRegisterForceDiskAccess.load();
    m_nBudget = s.PrecalcBudgetBytes();
}

TPrecalcRunSettings::~TPrecalcRunSettings() {
    TGlobalRegisterSettings& s = GetGlobalRegisterSettings();
    s.m_nUseDataPackedForRandomAccess = m_nUsePacked;
    s.m_nGlobalRegisterForceDiskAccess = m_nForceDisk;
    s.SetPrecalcBudgetBytes(m_nBudget);
    // The share is given back only if RaiseMemoryLimit took it.
    if (m_bTemporaryShareTaken && m_Job.m_fnTemporaryRegisterShare) m_Job.m_fnTemporaryRegisterShare(false);
}

bool TPrecalcRunSettings::AskAboutDataAccess(const char* diskAccessQuestion, bool quiet) {
    TGlobalRegisterSettings& s = GetGlobalRegisterSettings();
    struct Question {
        // A reference to the live setting, so clearing it below takes effect for the run at once.
        std::atomic<int32_t>& setting;
        const char* text;
    };
    for (const Question q : {Question{s.m_nUseDataPackedForRandomAccess, PrecalcText(kAskPackedAccess)},
                             Question{s.m_nGlobalRegisterForceDiskAccess, diskAccessQuestion}}) {
        // A setting of 0 raises no question. If the first is cleared and the second answered No,
        // the first stays cleared until the destructor restores it.
        if (q.setting.load() == 0) continue;
        const TPromptAnswer a = quiet ? TPromptAnswer::Cancel : AskPrecalcYesNoCancel(PrecalcText(kCaptionQuestion), q.text);
        if (a == TPromptAnswer::No) return false;
        if (a == TPromptAnswer::Cancel) q.setting = 0;
    }
    return true;
}

bool TPrecalcRunSettings::AskAboutPrecalcPath() {
    const std::string path = GetGlobalRegisterSettings().GetPrecalcPath();
    if (path.empty()) return true;
    return AskPrecalcQuestion(PrecalcText(kCaptionQuestion),
                              PrecalcText(kAskPrecalcPath) + path + PrecalcText(kAskPrecalcPathTail));
}

void TPrecalcRunSettings::RaiseMemoryLimit() {
    // With 16 GB of physical memory the limit becomes 14.4 GB.
    GetGlobalRegisterSettings().SetPrecalcBudgetBytes(uint64_t(double(platform::GetTotalPhysicalMemory()) * 0.9));
    // The flag keeps repeated calls from taking the share twice and tells the destructor to return
    // it.
    if (m_Job.m_fnTemporaryRegisterShare && !m_bTemporaryShareTaken) {
        m_Job.m_fnTemporaryRegisterShare(true);
        m_bTemporaryShareTaken = true;
    }
}
