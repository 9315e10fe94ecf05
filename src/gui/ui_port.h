#pragma once
// Every question and message the window puts to the user goes through this
// port: Qt's boxes at run time (texts always shown as plain text, since they
// may come from files), a scripted double in tests so that no modal box
// ever blocks a headless run.
#include <filesystem>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <vector>

#include "gui/solver_dialogs.h"

class QWidget;
struct TFindCriteria;

enum class TAnswer { Ok, Cancel, Yes, No };
enum class TBoxKind { Information, Warning, Question };

// One item of a popup menu: its command id (0: a separator), text and state.
struct TPopupItem {
    int m_nId = 0;
    QString m_sText;
    bool m_bEnabled = true;
};

class TUiPort {
public:
    virtual ~TUiPort() = default;
    // Shows a message with an OK button.
    virtual void ShowMessage(QWidget* owner, const QString& caption, const QString& text, TBoxKind kind) = 0;
    // Asks with the given buttons (Yes/No, Yes/No/Cancel, OK/Cancel).
    virtual TAnswer Ask(QWidget* owner, const QString& caption, const QString& text, std::vector<TAnswer> buttons) = 0;
    // Index into `choices`, -1 when cancelled.
    virtual int Choose(QWidget* owner, const QString& caption, const QString& text, const QStringList& choices) = 0;
    // Empty when cancelled. A save dialog whose filter names one extension
    // gives it to a name typed without one.
    virtual QString AskOpenFile(QWidget* owner, const QString& filter) = 0;
    virtual QString AskSaveFile(QWidget* owner, const QString& filter) = 0;
    // An entry box with a drop-down list (the tag and variant-name boxes):
    // the typed or chosen text, or a null string when cancelled.
    virtual QString AskText(QWidget* owner, const QString& caption, const QString& prompt, const QStringList& items,
                            const QString& initial) = 0;
    // The find dialog over `criteria` (kept between openings); `tags` fills
    // its tag boxes. The dialog keeps itself open until the values pass
    // ValidateFindCriteria. False when the user cancelled.
    virtual bool EditFindCriteria(QWidget* owner, TFindCriteria& criteria, const QStringList& tags) = 0;
    // Opens a web address in the user's browser.
    virtual void OpenUrl(const QUrl& url) = 0;
    // Starts another instance of this program with one argument (a file
    // it opens as its problem file).
    virtual void StartProgramInstance(const QString& argument) = 0;
    // Opens a file beside the program in the desktop's viewer for its kind
    // (the readme, the manual's picture); false when none could be started.
    virtual bool OpenLocalFile(const std::filesystem::path& path) = 0;
    // One of the solver dialogs over `form` (read back on OK); false when
    // the user cancelled.
    virtual bool EditForm(QWidget* owner, TFormKind kind, TDialogForm& form, const TFormActions& actions) = 0;
    // A popup menu at a point of the screen: the id of the item chosen, -1
    // when it was dismissed.
    virtual int PopupMenu(QWidget* owner, QPoint globalPos, const std::vector<TPopupItem>& items) = 0;
};

// A chosen file name without an extension gets `suffix` (as a save dialog
// with a default extension gives it); a name with one is kept.
QString WithDefaultSuffix(const QString& path, const QString& suffix);

// Qt's dialogs.
class TQtUiPort : public TUiPort {
public:
    void ShowMessage(QWidget* owner, const QString& caption, const QString& text, TBoxKind kind) override;
    TAnswer Ask(QWidget* owner, const QString& caption, const QString& text, std::vector<TAnswer> buttons) override;
    int Choose(QWidget* owner, const QString& caption, const QString& text, const QStringList& choices) override;
    QString AskOpenFile(QWidget* owner, const QString& filter) override;
    QString AskSaveFile(QWidget* owner, const QString& filter) override;
    QString AskText(QWidget* owner, const QString& caption, const QString& prompt, const QStringList& items,
                    const QString& initial) override;
    bool EditFindCriteria(QWidget* owner, TFindCriteria& criteria, const QStringList& tags) override;
    void OpenUrl(const QUrl& url) override;
    void StartProgramInstance(const QString& argument) override;
    bool OpenLocalFile(const std::filesystem::path& path) override;
    bool EditForm(QWidget* owner, TFormKind kind, TDialogForm& form, const TFormActions& actions) override;
    int PopupMenu(QWidget* owner, QPoint globalPos, const std::vector<TPopupItem>& items) override;
};

// Records what was shown and answers from queues (default: the first button).
class TScriptedUiPort : public TUiPort {
public:
    struct TShown {
        QString m_sCaption, m_sText;
    };
    std::vector<TShown> m_vShown;
    std::deque<TAnswer> m_answers;
    std::deque<int> m_choices;
    std::deque<QString> m_files;
    std::deque<QString> m_texts;  // AskText answers; none left: cancelled
    // EditFindCriteria: each changes the criteria; none left: cancelled.
    std::deque<std::function<void(TFindCriteria&)>> m_finds;

    void ShowMessage(QWidget*, const QString& caption, const QString& text, TBoxKind) override;
    TAnswer Ask(QWidget*, const QString& caption, const QString& text, std::vector<TAnswer> buttons) override;
    int Choose(QWidget*, const QString& caption, const QString& text, const QStringList& choices) override;
    QString AskOpenFile(QWidget*, const QString&) override;
    QString AskSaveFile(QWidget*, const QString&) override;
    QString AskText(QWidget*, const QString& caption, const QString& prompt, const QStringList& items,
                    const QString& initial) override;
    bool EditFindCriteria(QWidget*, TFindCriteria& criteria, const QStringList& tags) override;
    void OpenUrl(const QUrl& url) override { m_vOpenedUrls.push_back(url); }
    std::vector<QUrl> m_vOpenedUrls;
    void StartProgramInstance(const QString& argument) override { m_vStartedInstances.push_back(argument); }
    std::vector<QString> m_vStartedInstances;
    bool OpenLocalFile(const std::filesystem::path& path) override {
        m_vOpenedFiles.push_back(path);
        return true;
    }
    std::vector<std::filesystem::path> m_vOpenedFiles;
    // EditForm: each entry changes the form, then OK is pressed; a refused
    // OK goes on with the next entry; none left: cancelled.
    std::deque<std::function<void(TDialogForm&)>> m_formEdits;
    std::vector<std::pair<TFormKind, TDialogForm>> m_vForms;  // the forms as the dialogs showed them
    bool EditForm(QWidget* owner, TFormKind kind, TDialogForm& form, const TFormActions& actions) override;
    // PopupMenu: the menus shown, each answered by the next id of the queue
    // (a disabled item cannot be chosen); none left: dismissed.
    std::vector<std::vector<TPopupItem>> m_vPopups;
    std::deque<int> m_popupChoices;
    int PopupMenu(QWidget* owner, QPoint globalPos, const std::vector<TPopupItem>& items) override;
    bool WasShown(const QString& part) const;
};
