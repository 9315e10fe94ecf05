// The window's searches of a shown position: which thread a Solve starts,
// what the window shows when it ends, the found move played on the board
// with a pause, and the main-variant run that lets the searches follow
// each other.
#include <QTimer>

#include "board/chess_exception.h"
#include "gui/board_surface.h"
#include "gui/analysis_problem_services.h"
#include "gui/gui_bridge.h"
#include "gui/gui_log.h"
#include "gui/main_window.h"
#include "gui/window_texts.h"
#include "problems/chess_problem.h"
#include "problems/program_options.h"
#include "stores/registers/temporary_register.h"
#include "engine/run/solve_run.h"

namespace {
QString Tr(const TText& text) { return QString::fromUtf8(SelectLanguageText(text)); }
}  // namespace

// Resets what the last run left behind and installs the callbacks. StartAnalysisRun calls it
// before the run's thread exists and only once the line has been built, so a line that fails to
// build changes nothing here.
void TMainWindow::PrepareProblemForRun(TChessProblem& p) {
    // A stop of the last run must not end this one.
    p.m_bStopRequested = false;
    // Both run-state fields change under one lock, so a reader holding it never sees the new
    // thread selector with the old state.
    p.LockRunState();
    p.m_run.m_shRunStateThread.store(RUN_STATE_ALL_THREADS);
    p.m_run.m_byRunState.store(RUN_STATE_RUNNING);
    p.UnlockRunState();
    // Set on each run because StartAnalysisRun clears m_pfnSolutionFound for Black's defence; that
    // clearing has to come after this call.
    p.m_pfnSolutionFound = &TGuiBridge::SolutionFound;
    p.m_pfnRefutationFound = &TGuiBridge::RefutationFound;
    p.m_pfnPassStarting = &TGuiBridge::PassStarting;
    p.m_pfnHeuristicsPrompt = &TMainWindow::HeuristicsPromptCallback;
    // Only a hybrid run names its phase; the settings text reads it.
    p.m_byHybridPhase = 0;
    {
        // The remembered answers are shared under m_promptMutex, so they are cleared under it too.
        std::lock_guard lock(m_promptMutex);
        m_remembered.Clear();
    }
    m_nPromptTotalMs = 0;
    m_bPromptCancelled = false;
    m_runStateTimer.start();
    TGuiBridge::SolutionFound(0, nullptr, p.m_nId, p.m_wsDescription);
    m_pBridge->SetObservedProblem(&p);
    SetProgressTextCallback(&TGuiBridge::ProgressCallback);
    // Made here, before the run's thread starts: the progress timer reads it
    // while the run uses it, and a register made lazily by the run would race.
    p.TemporaryRegister();
    m_progress = TProgressView{};
    m_nLastSerial = 0;
    m_nClockSeconds = 0;
    m_bStatusMode = false;
    m_sStatus.clear();
}

// Builds the line, prepares the problem, fills m_pRun and starts a thread that searches the shown
// position. The thread leaves its result in a TRunOutcome and posts it to OnAnalysisFinished,
// which joins the thread and decides what follows.
void TMainWindow::StartAnalysisRun(TRunKind kind, bool allSolutions) {
    TChessProblem* p = m_session.CurrentProblem();
    std::shared_ptr<TAnalysisLine> line;
    try {
        // Built before any state changes, so an exception only shows an error and leaves no run
        // behind. The shared pointer is copied into the thread's lambda, which keeps the board
        // alive after this method returns.
        line = std::make_shared<TAnalysisLine>(*p->m_pRootBoard, m_session.LineMoves());
    } catch (...) {
        ShowError(QString::fromStdString(CurrentExceptionText()), true);
        return;
    }
    PrepareProblemForRun(*p);
    m_bChangedAtRunStart = m_session.IsProblemChanged();
    if (kind == TRunKind::CurrentPosition) {
        // Swaps the two low bits and keeps the rest: mode 5 becomes (5 & ~1) | 2 = 6 for all
        // solutions, and 6 becomes (6 & ~2) | 1 = 5 for the other case.
        p->m_bySearchMode = uint8_t(allSolutions ? (p->m_bySearchMode & ~1) | 2 : (p->m_bySearchMode & ~2) | 1);
    } else if (kind == TRunKind::BlackDefence) {
        p->m_pfnSolutionFound = nullptr;  // what Black's defence reports are refutations
    } else if (kind == TRunKind::GameMove) {
        SetStatusText(Tr(texts::WaitText));
    }
    m_pRun = std::make_unique<TRun>();
    m_pRun->m_nProblemId = p->m_nId;
    m_pRun->m_pProblem = p;
    m_pRun->m_bAllSolutions = allSolutions;
    m_pRun->m_kind = kind;
    // The thread plays on `line`; the window writes the reported moves on a copy of its own.
    m_pRun->m_pSearched = std::make_shared<TAnalysisLine>(*p->m_pRootBoard, m_session.LineMoves());
    // Read here and captured by value, so the run keeps the language it started with.
    const int language = ProgramOptions().LanguageId;
    // The ply count sizes the thread's stack. A game move rounds the problem's plies up to an odd
    // number, 4 to 5 while 5 stays 5; the other kinds take the total of the shown position.
    const uint16_t plies = kind == TRunKind::GameMove ? uint16_t(p->m_shPlies | 1) : line->Shown().m_shPliesTotal;
    TGuiBridge* bridge = m_pBridge;
    const bool useDatabase = m_bKeepRegisterCorner;
    m_pRun->m_thread = platform::Thread(
        [this, p, line, kind, allSolutions, language, bridge, useDatabase] {
            TRunOutcome outcome;
            try {
                TChessboard& shown = line->Shown();
                shown.m_pProblem = p;
                switch (kind) {
                case TRunKind::CurrentPosition:
                    outcome = RunCurrentPositionSearch(*p, shown, language, [this] { return PromptTimeTotalMs(); });
                    break;
                case TRunKind::BlackDefence:
                    outcome = RunBlackDefence(*p, shown, !allSolutions, useDatabase, language, [bridge, this] {
                        // The run's thread must not touch widgets, so the message goes through the
                        // bridge.
                        bridge->Post([this] {
                            m_pPort->ShowMessage(this, Tr(texts::Warning), Tr(texts::NoDataInTemporaryRegister),
                                                 TBoxKind::Warning);
                        });
                    });
                    break;
                case TRunKind::GameMove: outcome = RunGameMove(shown); break;
                // These kinds search nothing here and end with the default outcome.
                case TRunKind::StartPosition:
                case TRunKind::RegisterTool:
                case TRunKind::ProblemSearch: break;
                }
            } catch (...) {
                // An exception becomes text in m_sError, which makes OnAnalysisFinished show a box
                // and play no move.
                outcome = TRunOutcome{};
                outcome.m_sError = CurrentExceptionText();
            }
            // The handler joins this thread, so it has to run on another one.
            bridge->Post([this, kind, outcome] { OnAnalysisFinished(kind, outcome); });
        },
        platform::StackSizeForPlies(plies));
    if (kind != TRunKind::GameMove) {
        m_clockTimer.start();
        m_progressTimer.start();
    }
    UpdateActivityIndicator(1);
    UpdateMenuState();
    Repaint();
}

void TMainWindow::OnAnalysisFinished(TRunKind kind, TRunOutcome outcome) {
    // From here m_pRun is empty, while the local keeps the run's data readable until the method
    // returns.
    std::unique_ptr<TRun> run = std::move(m_pRun);
    run->m_thread.join();  // it has posted its end: the join is immediate
    m_clockTimer.stop();
    m_progressTimer.stop();
    EndRunActivity(run->m_bPausedCounted);
    m_pBridge->SetObservedProblem(nullptr);
    if (!outcome.m_sError.empty()) {
        // State 0 ends the main-variant chain: ContinueMainVariant goes on only in state 1.
        m_nShowMainVariantState = 0;
        SetStatusText(QString());
        // An invalid position in a game problem reads "An error has occurred".
        m_pPort->ShowMessage(this, kind == TRunKind::GameMove ? Tr(texts::AnErrorHasOccurred) : QStringLiteral("An error occurred"),
                             QString::fromStdString(outcome.m_sError), TBoxKind::Warning);
    } else {
        // A game move writes its status even when empty, which replaces the wait text set at the
        // start.
        if (!outcome.m_sStatus.empty() || kind == TRunKind::GameMove)
            SetStatusText(QString::fromStdString(outcome.m_sStatus));
        if (!outcome.m_sBox.empty()) {
            m_nShowMainVariantState = 0;
            const QString caption = kind == TRunKind::CurrentPosition ? Tr(texts::ResultOfAnalysis) : Tr(texts::Information);
            m_pPort->ShowMessage(this, caption, QString::fromStdString(outcome.m_sBox), TBoxKind::Information);
        }
    }
    if (outcome.m_sError.empty() && outcome.m_bPlay && !outcome.m_vMoves.empty()) {
        if (kind == TRunKind::CurrentPosition) {
            // Copied because the run is destroyed when this method returns, long before the pause
            // is over.
            const uint32_t id = run->m_nProblemId;
            PlayMoveOnShownBoard(outcome.m_vMoves.front(), [this, id] {
                QTimer::singleShot(m_nHandOverPauseMs, this, [this, id] {
                    // The user may have gone to another problem meanwhile.
                    if (m_session.CurrentId() == id) ContinueMainVariant();
                    else m_nShowMainVariantState = 0;
                });
            });
        } else {
            PlayMoveOnShownBoard(outcome.m_vMoves.front(), [this] { ContinueMainVariant(); });
        }
    } else if (outcome.m_vMoves.empty()) {
        // Without a move there is no next position to search, so the chain ends.
        m_nShowMainVariantState = 0;
    }
    UpdateMenuState();
    Repaint();
    emit solveFinished();
    // While a move is being shown the close is left to PlayMoveOnShownBoard, which does it after
    // the last pause.
    if (m_bClosePending && !m_bMoveShowing) close();
}

// Shows a move in two timed steps and returns at once. The source square is framed first; after
// one pause the move is played and its target framed; after a second the frame goes and `then`
// runs. With a pause of 500 ms, `then` runs about 1000 ms after the call. m_bMoveShowing stays
// true throughout.
void TMainWindow::PlayMoveOnShownBoard(const TMove& move, std::function<void()> then) {
    m_bMoveShowing = true;
    m_nHighlightedSquare = move.m_byFrom;
    Repaint();
    // With `this` as context, Qt drops the timer if the window is destroyed first.
    QTimer::singleShot(m_nMovePauseMs, this, [this, move, then] {
        m_nHighlightedSquare = move.m_byTo;
        m_session.PlayFoundMove(move);
        UpdateMenuState();
        Repaint();
        QTimer::singleShot(m_nMovePauseMs, this, [this, move, then] {
            // Removes the frame only if it is still this move's own, so a mark set meanwhile
            // survives.
            if (m_nHighlightedSquare == move.m_byTo) m_nHighlightedSquare = -1;
            m_bMoveShowing = false;
            UpdateMenuState();
            Repaint();
            emit moveShown();
            // A pending close wins over the follow-up: `then` is dropped and no further search
            // starts.
            if (m_bClosePending) {
                close();
                return;
            }
            if (then) then();
        });
    });
}

// One link of the main-variant chain: a finished search plays its move, and the end of that
// display leads here to solve the new position. It stops when the state is no longer 1 or no plies
// are left.
void TMainWindow::ContinueMainVariant() {
    if (m_nShowMainVariantState != 1) return;
    if (m_session.DisplayedBoard()->m_shPliesLeft == 0) {
        m_nShowMainVariantState = 0;
        UpdateMenuState();
        return;
    }
    StartSolving(false);
}

void TMainWindow::ShowMainVariantCommand(bool allSolutions) {
    if (IsBusy()) return;
    // Set before solving starts, so the end of the first search already finds the chain active.
    m_nShowMainVariantState = 1;
    StartSolving(allSolutions);
    // Not busy means no run was started; a leftover 1 would make a later ordinary solve carry on
    // by itself.
    if (!IsBusy()) m_nShowMainVariantState = 0;
}
