/*
 * Puts the program's questions, messages, forms and menus to the user, or plays the user's part
 * from prepared queues. The Qt port opens modal boxes and turns their results into plain values,
 * so each such call blocks until the box closes. The scripted port opens nothing: it takes answers
 * from the front of its queues and records most of what would have been shown. Its queues must
 * therefore be filled beforehand, in the order in which the calls will come.
 */
#include "gui/ui_port.h"

#include "platform/paths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>

#include "gui/find_dialog.h"
#include "gui/form_dialog.h"
#include "problems/program_options.h"
#include "problems/problem_search.h"

namespace {
QMessageBox::StandardButton ToButton(TAnswer a) {
    switch (a) {
    case TAnswer::Ok: return QMessageBox::Ok;
    case TAnswer::Cancel: return QMessageBox::Cancel;
    case TAnswer::Yes: return QMessageBox::Yes;
    case TAnswer::No: return QMessageBox::No;
    }
    // Reached only for a value outside the four enumerators; without it the function could end
    // with no return value.
    return QMessageBox::Ok;
}
}  // namespace

void TQtUiPort::ShowMessage(QWidget* owner, const QString& caption, const QString& text, TBoxKind kind) {
    QMessageBox box(kind == TBoxKind::Warning ? QMessageBox::Warning : QMessageBox::Information, caption, text,
                    QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);  // texts from files must never be read as markup
    box.exec();
}

// `buttons` must not be empty. Its order matters beyond the display: the last entry is the answer
// when the box's result matches none of the buttons.
TAnswer TQtUiPort::Ask(QWidget* owner, const QString& caption, const QString& text, std::vector<TAnswer> buttons) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::NoButton, owner);
    box.setTextFormat(Qt::PlainText);
    for (TAnswer a : buttons) box.addButton(ToButton(a));
    const int result = box.exec();
    for (TAnswer a : buttons)
        if (result == ToButton(a)) return a;
    return buttons.back();
}

int TQtUiPort::Choose(QWidget* owner, const QString& caption, const QString& text, const QStringList& choices) {
    bool ok = false;
    const QString item = QInputDialog::getItem(owner, caption, text, choices, 0, false, &ok);
    // The list is not editable, so the item comes from `choices`. Of equal entries the first index
    // is returned; -1 means cancelled.
    return ok ? static_cast<int>(choices.indexOf(item)) : -1;
}

QString TQtUiPort::AskOpenFile(QWidget* owner, const QString& filter) {
    return QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
}

// "game" with "cp" becomes "game.cp", while "game.txt" stays as it is. An empty path stays empty,
// so a cancelled choice is not turned into a file name.
QString WithDefaultSuffix(const QString& path, const QString& suffix) {
    if (path.isEmpty() || suffix.isEmpty() || !QFileInfo(path).suffix().isEmpty()) return path;
    return path + QLatin1Char('.') + suffix;
}

QString TQtUiPort::AskSaveFile(QWidget* owner, const QString& filter) {
    QFileDialog dialog(owner, QString(), QString(), filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // "CP Files (*.cp)": a name typed without an extension gets ".cp".
    const QRegularExpressionMatch one = QRegularExpression(QStringLiteral("^[^(]*\\(\\*\\.(\\w+)\\)$")).match(filter);
    // Only a filter with a single plain extension matches. "(*.*)" and "(*.a *.b)" do not, and the
    // typed name is then left without a default suffix.
    if (one.hasMatch()) dialog.setDefaultSuffix(one.captured(1));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().front();
}

QString TQtUiPort::AskText(QWidget* owner, const QString& caption, const QString& prompt, const QStringList& items,
                           const QString& initial) {
    bool ok = false;
    QStringList list = items;
    // The initial text must be in the list to be preselected. With items a and b, an initial c
    // gives c, a, b and index 0; an initial b keeps the list and gives index 1.
    if (!list.contains(initial)) list.prepend(initial);
    const QString text =
        QInputDialog::getItem(owner, caption, prompt, list, static_cast<int>(list.indexOf(initial)), true, &ok);
    return ok ? text : QString();
}

bool TQtUiPort::EditFindCriteria(QWidget* owner, TFindCriteria& criteria, const QStringList& tags) {
    TFindDialog dialog(owner, criteria, tags);
    return dialog.exec() == QDialog::Accepted;
}

// The new process is detached, so it runs on after this one ends.
void TQtUiPort::StartProgramInstance(const QString& argument) {
    // The program's own executable with the argument as one word: no shell.
    // It starts where this one did, so that it finds the same files beside it.
    QProcess::startDetached(QCoreApplication::applicationFilePath(), {argument},
                            QString::fromStdString(platform::GetStartupDirectory().string()));
}

bool TQtUiPort::OpenLocalFile(const std::filesystem::path& path) {
    // Building the URL from a local path keeps characters such as "#" part of the file name
    // instead of starting a fragment.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

// Any other scheme is silently dropped. QUrl stores the scheme in lower case, so "HTTPS" passes
// too.
void TQtUiPort::OpenUrl(const QUrl& url) {
    // Only web pages: the scheme is checked again where the address is opened.
    if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")) QDesktopServices::openUrl(url);
}

// The caller's form is overwritten only after acceptance; cancelling leaves it untouched. The
// lambdas hold the bare pointer `d`, which stays valid because the dialog lives until this method
// returns.
bool TQtUiPort::EditForm(QWidget* owner, TFormKind kind, TDialogForm& form, const TFormActions& actions) {
    std::unique_ptr<TFormDialog> dialog = MakeSolverDialog(owner, kind, ProgramOptions().LanguageId);
    TFormDialog* d = dialog.get();
    // The controls are filled before the edit handler is set, so that filling them is not reported
    // as the user's edits.
    d->Write(form);
    d->SetAcceptor(actions.m_fnAccept);
    for (const TFormButton& button : actions.m_vButtons) {
        auto fn = button.m_fnAction;
        d->AddButton(button.m_nId, button.m_sText, SolverButtonHelp(kind, button.m_nId), [d, fn] {
            // The controls are read at the click, so the action sees edits not yet confirmed with
            // OK.
            TDialogForm shown = d->Read();
            if (fn(shown)) d->accept();
        });
    }
    if (actions.m_fnEdited) {
        auto edited = actions.m_fnEdited;
        d->SetEdited([d, edited](int id) { edited(*d, id); });
    }
    if (d->exec() != QDialog::Accepted) return false;
    form = d->Read();
    return true;
}

int TQtUiPort::PopupMenu(QWidget* owner, QPoint globalPos, const std::vector<TPopupItem>& items) {
    QMenu menu(owner);
    for (const TPopupItem& item : items) {
        // Id 0 is reserved for separators, so a selectable item needs another id. It should not be
        // -1 either, which stands for a dismissed menu.
        if (item.m_nId == 0) {
            menu.addSeparator();
            continue;
        }
        QAction* a = menu.addAction(item.m_sText);
        a->setData(item.m_nId);
        a->setEnabled(item.m_bEnabled);
    }
    const QAction* chosen = menu.exec(globalPos);
    return chosen != nullptr ? chosen->data().toInt() : -1;
}

int TScriptedUiPort::PopupMenu(QWidget*, QPoint, const std::vector<TPopupItem>& items) {
    m_vPopups.push_back(items);
    // With no choice queued the menu counts as dismissed. A queued id is used up even when the
    // item is absent or disabled, and the result is then -1 as well.
    if (m_popupChoices.empty()) return -1;
    const int id = m_popupChoices.front();
    m_popupChoices.pop_front();
    for (const TPopupItem& item : items)
        if (item.m_nId == id && item.m_bEnabled) return id;
    return -1;
}

bool TScriptedUiPort::EditForm(QWidget*, TFormKind kind, TDialogForm& form, const TFormActions& actions) {
    // The form is recorded as it was before the edits.
    m_vForms.emplace_back(kind, form);
    // Each queued edit stands for one change followed by OK. If the acceptor refuses, the next
    // edit works on top of the earlier ones; after acceptance the remaining edits wait for the
    // next form. Edits go straight into the caller's form, so they remain even when the result is
    // false.
    while (!m_formEdits.empty()) {
        const auto edit = m_formEdits.front();
        m_formEdits.pop_front();
        edit(form);
        if (!actions.m_fnAccept || actions.m_fnAccept(form)) return true;
    }
    return false;
}

void TScriptedUiPort::ShowMessage(QWidget*, const QString& caption, const QString& text, TBoxKind) {
    m_vShown.push_back({caption, text});
}

TAnswer TScriptedUiPort::Ask(QWidget*, const QString& caption, const QString& text, std::vector<TAnswer> buttons) {
    m_vShown.push_back({caption, text});
    // Without a queued answer the first button is taken, whereas the Qt port falls back to the
    // last: for Yes and No this gives Yes.
    if (m_answers.empty()) return buttons.front();
    const TAnswer a = m_answers.front();
    m_answers.pop_front();
    return a;
}

int TScriptedUiPort::Choose(QWidget*, const QString& caption, const QString& text, const QStringList&) {
    m_vShown.push_back({caption, text});
    // An empty queue picks the first choice; a cancel has to be queued as -1.
    if (m_choices.empty()) return 0;
    const int c = m_choices.front();
    m_choices.pop_front();
    return c;
}

QString TScriptedUiPort::AskOpenFile(QWidget*, const QString&) {
    // An empty queue acts as a cancelled dialog.
    if (m_files.empty()) return {};
    const QString f = m_files.front();
    m_files.pop_front();
    return f;
}

// Open and save requests draw on the same queue, so their files must be queued in call order.
QString TScriptedUiPort::AskSaveFile(QWidget* owner, const QString& filter) { return AskOpenFile(owner, filter); }

// The match is case-sensitive and covers captions and texts of messages, questions, choices and
// text prompts, but not forms or menus.
bool TScriptedUiPort::WasShown(const QString& part) const {
    for (const TShown& s : m_vShown)
        if (s.m_sText.contains(part) || s.m_sCaption.contains(part)) return true;
    return false;
}

QString TScriptedUiPort::AskText(QWidget*, const QString& caption, const QString& prompt, const QStringList&,
                                 const QString&) {
    m_vShown.push_back({caption, prompt});
    // The initial text is not used as a fallback: an empty queue means cancelled.
    if (m_texts.empty()) return {};
    const QString t = m_texts.front();
    m_texts.pop_front();
    return t;
}

bool TScriptedUiPort::EditFindCriteria(QWidget*, TFindCriteria& criteria, const QStringList&) {
    if (m_finds.empty()) return false;
    m_finds.front()(criteria);
    m_finds.pop_front();
    return true;
}
