#pragma once
// Every question and message the window puts to the user goes through this
// port: Qt's boxes at run time (texts always shown as plain text, since they
// may come from files), a scripted double in tests so that no modal box
// ever blocks a headless run.
#include <QString>
#include <QStringList>
#include <deque>
#include <vector>

class QWidget;

enum class TAnswer { Ok, Cancel, Yes, No };
enum class TBoxKind { Information, Warning, Question };

class TUiPort {
public:
    virtual ~TUiPort() = default;
    // Shows a message with an OK button.
    virtual void ShowMessage(QWidget* owner, const QString& caption, const QString& text, TBoxKind kind) = 0;
    // Asks with the given buttons (Yes/No, Yes/No/Cancel, OK/Cancel).
    virtual TAnswer Ask(QWidget* owner, const QString& caption, const QString& text, std::vector<TAnswer> buttons) = 0;
    // Index into `choices`, -1 when cancelled.
    virtual int Choose(QWidget* owner, const QString& caption, const QString& text, const QStringList& choices) = 0;
    // Empty when cancelled.
    virtual QString AskOpenFile(QWidget* owner, const QString& filter) = 0;
    virtual QString AskSaveFile(QWidget* owner, const QString& filter) = 0;
};

// Qt's dialogs.
class TQtUiPort : public TUiPort {
public:
    void ShowMessage(QWidget* owner, const QString& caption, const QString& text, TBoxKind kind) override;
    TAnswer Ask(QWidget* owner, const QString& caption, const QString& text, std::vector<TAnswer> buttons) override;
    int Choose(QWidget* owner, const QString& caption, const QString& text, const QStringList& choices) override;
    QString AskOpenFile(QWidget* owner, const QString& filter) override;
    QString AskSaveFile(QWidget* owner, const QString& filter) override;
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

    void ShowMessage(QWidget*, const QString& caption, const QString& text, TBoxKind) override;
    TAnswer Ask(QWidget*, const QString& caption, const QString& text, std::vector<TAnswer> buttons) override;
    int Choose(QWidget*, const QString& caption, const QString& text, const QStringList& choices) override;
    QString AskOpenFile(QWidget*, const QString&) override;
    QString AskSaveFile(QWidget*, const QString&) override;
    bool WasShown(const QString& part) const;
};
