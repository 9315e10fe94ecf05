#pragma once
// The solver dialogs as tables of controls: the heuristics selection, the
// options, the sort indications and the entered move. Their labels and
// help texts live here; their rules are the Qt-free forms (heuristics_form,
// options_form, entry_forms).
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "gui/dialog_form.h"

class QWidget;
class TFormDialog;

enum class TFormKind { Heuristics, Options, SortIndications, EnterMove, SaveRegister };
// The controls of the temporary register's save dialog: the size limit in
// MB and the "Compress data" box.
constexpr int kSaveRegisterSize = 1001, kSaveRegisterCompress = 1002;

// What a dialog does besides showing its form: OK asks the acceptor (true
// closes it); each extra button gets the form as shown and closes the
// dialog as accepted when it answers true; edits of a field are told.
struct TFormButton {
    int m_nId = 0;  // its control number: the name "c<number>" and its help text
    QString m_sText;
    std::function<bool(TDialogForm&)> m_fnAction;
};
struct TFormActions {
    std::function<bool(const TDialogForm&)> m_fnAccept;
    std::vector<TFormButton> m_vButtons;
    std::function<void(TFormDialog&, int id)> m_fnEdited;
};

// The help text of an extra button of the dialog of `kind` ("" for none).
const char* SolverButtonHelp(TFormKind kind, int id);

// The dialog of `kind` with its caption and labels in `language`.
std::unique_ptr<TFormDialog> MakeSolverDialog(QWidget* owner, TFormKind kind, int language);
