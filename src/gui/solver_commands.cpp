// The solver dialogs of the window: heuristics (also as the prompt of a
// running search), options, sort indications, and the settings of the
// running analysis.
#include <QClipboard>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <mutex>

#include "board/chess_exception.h"
#include "gui/analysis_problem_services.h"
#include "gui/entry_forms.h"
#include "gui/form_dialog.h"
#include "gui/gui_bridge.h"
#include "gui/main_window.h"
#include "gui/options_form.h"
#include "gui/window_texts.h"
#include "platform/clock.h"
#include "platform/system_info.h"
#include "problems/chess_problem.h"
#include "problems/program_options.h"
#include "stores/registers/temporary_register.h"

namespace {

QString Tr(const TText& text) { return QString::fromUtf8(SelectLanguageText(text)); }
QString Q(const std::string& text) { return QString::fromStdString(text); }

std::atomic<TMainWindow*> g_pPromptWindow{nullptr};
// Held while a register message is handed to the window and while the
// window goes, so that no message reaches a window being destroyed.
std::mutex g_registerMessageMutex;

// The registers' messages (saved, loaded, file errors) come from any thread;
// the window shows them in information boxes.
void PostRegisterMessageToWindow(const char* caption, const std::string& text) {
    std::lock_guard lock(g_registerMessageMutex);
    if (TMainWindow* window = g_pPromptWindow.load()) window->PostMessageBox(QString::fromUtf8(caption), Q(text));
    else std::fprintf(stderr, "%s: %s\n", caption, text.c_str());
}

}  // namespace

bool TMainWindow::ShowHeuristicsDialog(TChessboard& position) {
    TChessProblem* p = position.m_pProblem;
    if (p) p->m_bHeuristicsPromptOpen = true;
    const int language = ProgramOptions().LanguageId;
    TDialogForm form = FillHeuristicsForm(position);
    auto tell = [this](const std::vector<std::string>& messages) {
        for (const std::string& m : messages) m_pPort->ShowMessage(this, Tr(texts::Information), Q(m), TBoxKind::Information);
    };
    TFormActions actions;
    actions.m_fnAccept = [&](const TDialogForm& f) {
        std::vector<std::string> messages;
        const bool ok = ValidateHeuristicsSelection(f, position, messages, language);
        tell(messages);
        return ok;
    };
    actions.m_vButtons.push_back({1256, QStringLiteral("Show"), [&](TDialogForm& f) {
                                      std::vector<std::string> messages;
                                      if (ValidateHeuristicsSelection(f, position, messages, language)) {
                                          const std::string path = HeuristicsRelaxationPath(position, messages, language);
                                          if (!path.empty()) messages.push_back(path);
                                      }
                                      tell(messages);
                                      return false;
                                  }});
    actions.m_vButtons.push_back({1255, QStringLiteral("Sort indications..."), [&](TDialogForm&) {
                                      ShowSortIndicationsDialog(position);
                                      return false;
                                  }});
    const bool ok = m_pPort->EditForm(this, TFormKind::Heuristics, form, actions);
    if (p) p->m_bHeuristicsPromptOpen = false;
    return ok;
}

int TMainWindow::HeuristicsPromptCallback(TChessboard* position, uint8_t, void*) {
    TMainWindow* window = g_pPromptWindow.load();
    if (window == nullptr || position == nullptr) return 1;
    return window->RunHeuristicsPrompt(*position);
}

int TMainWindow::RunHeuristicsPrompt(TChessboard& position) {
    // One dialog at a time; the first choice of a run answers the later prompts.
    std::lock_guard lock(m_promptMutex);
    if (m_remembered.IsValid()) {
        m_remembered.ApplyTo(position);
        return 1;
    }
    const uint64_t start = platform::GetTickCount64();
    bool accepted = false;
    const bool shown = m_pBridge->Call([&] {
        // The clock and the activity icon stand still while the user chooses.
        const bool clock = m_clockTimer.isActive();
        const bool running = m_nRunningSearches != 0;
        m_clockTimer.stop();
        if (running) UpdateActivityIndicator(0);
        accepted = ShowHeuristicsDialog(position);
        if (running) UpdateActivityIndicator(1);
        if (clock) m_clockTimer.start();
    });
    m_nPromptTotalMs += platform::GetTickCount64() - start;
    if (shown && !accepted) m_bPromptCancelled = true;
    if (!shown || !accepted) return 2;
    m_remembered.Capture(position);
    if (position.m_pProblem != nullptr) StoreHeuristicsSnapshot(*position.m_pProblem, m_remembered);
    return 1;
}

void TMainWindow::ShowOptionsDialog() {
    TProgramOptions& o = ProgramOptions();
    const uint64_t memory = platform::GetTotalPhysicalMemory();
    const int language = o.LanguageId;
    TDialogForm form = FillOptionsForm(o, memory, language);
    auto reset = [this] {
        for (auto& [id, p] : m_session.Collection().m_mapProblems)
            if (TAggregatedTemporaryChessboardRegister* reg = p.m_TemporaryRegister.get()) reg->ResetLastNMoverLevel();
    };
    // "Save settings" is OK with the settings written: control 955 marks it.
    auto apply = [&, this](const TDialogForm& f) {
        bool threadsChanged = false;
        std::vector<TOptionsMessage> messages;
        const uint32_t budgetBefore = o.TempRegBudgetMB.load();
        const bool ok = ApplyOptionsDialog(f, o, memory, threadsChanged, messages, language, reset);
        if (o.TempRegBudgetMB.load() != budgetBefore) SetTempRegLimitsOfCollection(m_session.Collection());
        for (const TOptionsMessage& m : messages)
            m_pPort->ShowMessage(this, Tr(m.m_bWarning ? texts::Warning : texts::Information), Q(m.m_sText),
                                 TBoxKind::Information);
        if (!ok) return false;
        ApplyOptionsToEngine(o);
        if (f.Checked(955)) {
            if (threadsChanged)
                m_pPort->ShowMessage(this, Tr(texts::Information), Q(ThreadCountNotSavedText(language)), TBoxKind::Information);
            if (!SaveOptions(o, GetOptionsIniPath()))
                m_pPort->ShowMessage(this, Tr(texts::Error), Tr(texts::ErrorSavingFile), TBoxKind::Warning);
        }
        return true;
    };
    TFormActions actions;
    actions.m_fnAccept = apply;
    actions.m_vButtons.push_back({955, Tr({"&Zapisz ustawienia", "&Save settings", "&Зберегти налаштування"}), [apply](TDialogForm& f) {
                                      f.Check(955, true);
                                      return apply(f);
                                  }});
    actions.m_fnEdited = [&o, memory](TFormDialog& dialog, int id) {
        if (id != 951 && id != 969) return;
        const std::string label = LiveMemoryLabel(dialog.Read(), id, o, memory);
        if (!label.empty()) dialog.SetLabelText(id == 951 ? 952 : 970, Q(label));
    };
    m_pPort->EditForm(this, TFormKind::Options, form, actions);
    Repaint();
}

void TMainWindow::ShowSortIndicationsDialog(TChessboard& board) {
    TChessProblem* p = board.m_pProblem ? board.m_pProblem : m_session.CurrentProblem();
    if (p == nullptr) return;
    TDialogForm form = FillSortIndicationsForm(*p);
    TFormActions actions;
    actions.m_fnAccept = [this, p](const TDialogForm& f) {
        std::string message;
        if (AcceptSortIndications(f, *p, message)) return true;
        m_pPort->ShowMessage(this, Tr(texts::Information), Q(message), TBoxKind::Information);
        return false;
    };
    m_pPort->EditForm(this, TFormKind::SortIndications, form, actions);
}

void TMainWindow::ShowAnalysisSettings() {
    if (!m_pRun) return;
    // The solve thread writes its problem's thread fields as it starts and
    // ends: a solve of the start position is told from the copy the window
    // took before the thread started.
    const TChessProblem& p = m_pRun->m_pDefinition ? *m_pRun->m_pDefinition : *m_pRun->m_pProblem;
    m_pPort->ShowMessage(this, QStringLiteral("Main settings of current analysis"), Q(AnalysisSettingsText(p)),
                         TBoxKind::Information);
}

TRegisterPromptSink TMainWindow::GlobalRegisterPromptSink() {
    // The window's own thread gets the boxes at once; another thread's
    // message is posted, and its question is answered No, since a search
    // worker must never wait on a modal box; a register tool's question is
    // asked, its thread waiting for the answer.
    TRegisterPromptSink sink;
    sink.m_fnShow = [this](const std::string& caption, const std::string& text, TPromptIcon icon) {
        if (QThread::currentThread() != thread()) {
            PostMessageBox(Q(caption), Q(text));
            return;
        }
        m_pPort->ShowMessage(this, Q(caption), Q(text),
                             icon == TPromptIcon::Information ? TBoxKind::Information
                             : icon == TPromptIcon::Question  ? TBoxKind::Question
                                                              : TBoxKind::Warning);
    };
    sink.m_fnAsk = [this](const std::string& caption, const std::string& text, bool withCancel) {
        const auto ask = [this, &caption, &text, withCancel] {
            std::vector<TAnswer> buttons{TAnswer::Yes, TAnswer::No};
            if (withCancel) buttons.push_back(TAnswer::Cancel);
            const TAnswer a = m_pPort->Ask(this, Q(caption), Q(text), buttons);
            return a == TAnswer::Yes ? TPromptAnswer::Yes : a == TAnswer::No ? TPromptAnswer::No : TPromptAnswer::Cancel;
        };
        if (QThread::currentThread() == thread()) return ask();
        // A register tool's threads may wait for the answer: the window never
        // waits on them. A closing window answers No.
        TPromptAnswer answer = TPromptAnswer::No;
        if (m_bRegisterRunActive) m_pBridge->Call([&answer, &ask] { answer = ask(); });
        return answer;
    };
    sink.m_fnCopyText = [this](const std::string& text) {
        const QString copied = Q(text);
        if (QThread::currentThread() == thread()) {
            QGuiApplication::clipboard()->setText(copied);
            return;
        }
        m_pBridge->Post([copied] { QGuiApplication::clipboard()->setText(copied); });
    };
    return sink;
}

void TMainWindow::RegisterPromptWindow(bool on) {
    std::lock_guard lock(g_registerMessageMutex);
    TMainWindow* self = this;
    if (on) {
        g_pPromptWindow = this;
        GetRegisterServices().m_pfnPostMessage = &PostRegisterMessageToWindow;
        SetRegisterPromptSink(GlobalRegisterPromptSink());
    } else if (g_pPromptWindow.compare_exchange_strong(self, nullptr)) {
        GetRegisterServices().m_pfnPostMessage = nullptr;
        SetRegisterPromptSink({});
    }
}

void TMainWindow::PostMessageBox(const QString& caption, const QString& text) {
    m_pBridge->Post([this, caption, text] { m_pPort->ShowMessage(this, caption, text, TBoxKind::Information); });
}
