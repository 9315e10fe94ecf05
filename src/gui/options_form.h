#pragma once
// The options dialog as values: its fields filled from the settings, the
// memory amounts its labels show, and the check that applies the fields to
// the settings of the running program, putting every setting back when a
// field is refused.
//
// Controls: 861 threads, 866 multithreading levels, 921/922 quick or safe
// mode, 951/952 temporary data ratio and amount, 925 scheduler levels, 972
// custom scheduler, 976/977/978 main variant as sort indications, 926
// observer levels (shown only), 969/970 precalculated data ratio and
// amount, 987 tablebase levels, 966 clear register on start, 940 prompt
// heuristics, 973 show main variant, 982/983/984 tray, 986 log moves,
// 989/990/991 second-instance warning, 995/994 manual engine control,
// 997/998/999 predefined indications, 229 autosave minutes, 230 megabytes.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/dialog_form.h"

struct TProgramOptions;

using TOptionsForm = TDialogForm;

// A message of the check: an information box or a warning box.
struct TOptionsMessage {
    bool m_bWarning = false;
    std::string m_sText;
};

// PrecalcMemoryText / TempDataMemoryText: the amount `ratio` percent of the
// physical memory is, or for -1 the current budget; "%0.1f GB" from 1000 MB
// on, else "%d MB".
std::string MemoryAmountText(int ratio, uint64_t physicalMemory, uint64_t currentBudgetBytes);

TOptionsForm FillOptionsForm(const TProgramOptions& options, uint64_t physicalMemory, int language);
// The label of 952 or 970 after a change of 951 or 969 (unchanged, i.e.
// empty, when the field holds no number).
std::string LiveMemoryLabel(const TOptionsForm& form, int field, const TProgramOptions& options, uint64_t physicalMemory);

// ApplyOptionsDialog: false after a refusal (its message last in
// `messages`), every setting as before the call. `threadsChanged` tells
// that the thread count or the levels changed; `resetCleanupLevel` is asked
// when the temporary data ratio is applied.
bool ApplyOptionsDialog(const TOptionsForm& form, TProgramOptions& options, uint64_t physicalMemory,
                        bool& threadsChanged, std::vector<TOptionsMessage>& messages, int language,
                        const std::function<void()>& resetCleanupLevel = {});
// The notice of "Save settings" when the threads changed: the thread count
// is the one setting that is not saved.
std::string ThreadCountNotSavedText(int language);
