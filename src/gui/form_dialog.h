#pragma once
// A modal dialog built from a table of controls (check boxes, radio
// buttons in groups, edit fields, labels, sections), which shows a
// TDialogForm and reads it back. Each control is named "c<number>" after
// its control number, so tests and screenshots find it. OK asks the
// dialog's acceptor, which may refuse and keep the dialog open.
#include <QDialog>
#include <QString>
#include <functional>
#include <map>
#include <vector>

#include "gui/dialog_form.h"

class QAbstractButton;
class QButtonGroup;
class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

enum class TControlKind { Check, Radio, Edit, Label, Section };

struct TControlSpec {
    int m_nId = 0;  // 0 for a label or section without a number
    TControlKind m_kind = TControlKind::Check;
    const char* m_szText = "";  // label of a control, or the label in front of an edit field
    int m_nGroup = 0;           // radio buttons of one group share a number
    const char* m_szHelp = "";  // the tooltip
    int m_nMaxLength = 0;       // an edit field's most characters (0: no limit)
};

class TFormDialog : public QDialog {
    Q_OBJECT
public:
    TFormDialog(QWidget* owner, const QString& caption, const std::vector<TControlSpec>& controls, int columns);

    void Write(const TDialogForm& form);
    TDialogForm Read() const;
    // OK: the acceptor reads the form; true closes the dialog with Accepted.
    void SetAcceptor(std::function<bool(const TDialogForm&)> acceptor) { m_fnAccept = std::move(acceptor); }
    // A button besides OK and Cancel, named after its control number.
    QAbstractButton* AddButton(int id, const QString& text, const char* help, std::function<void()> action);
    // Told the number of an edit field whenever its text changes.
    void SetEdited(std::function<void(int id)> edited) { m_fnEdited = std::move(edited); }
    void SetLabelText(int id, const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Accept();
    std::map<int, QAbstractButton*> m_mapButtons;
    std::map<int, QLineEdit*> m_mapEdits;
    std::map<int, QLabel*> m_mapLabels;
    std::map<int, QButtonGroup*> m_mapGroups;
    std::function<bool(const TDialogForm&)> m_fnAccept;
    std::function<void(int)> m_fnEdited;
    QWidget* m_pExtraButtons = nullptr;
};
