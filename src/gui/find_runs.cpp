// The search over the open collection from the find dialog. A search by
// heuristics analyses every problem's start position and can take minutes
// over a large file, so it runs as a run of the current problem on a thread
// of its own: the window keeps painting and answering, its Pause, Resume
// and Stop reach the search through the problem's run state between two
// problems, and the results are handed back to the window thread when the
// thread ends. The thread searches copies of the problems, taken here, so
// nothing the window reads or edits meanwhile is touched by it.
#include <regex>

#include "board/chess_exception.h"
#include "gui/collection_texts.h"
#include "gui/gui_bridge.h"
#include "gui/gui_log.h"
#include "gui/main_window.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "problems/problem_heuristics.h"
#include "problems/text_encoding.h"
#include "engine/run/solve_run.h"

namespace {

QString Tr(const TText& text) { return QString::fromUtf8(SelectLanguageText(text)); }

// Waits while the run is paused; false once it is to stop.
bool GoOnWith(const TChessProblem& run) {
    while (true) {
        const uint8_t state = run.GetRunState();
        if (state == RUN_STATE_STOP || run.m_bStopRequested) return false;
        if (state != RUN_STATE_PAUSED) return true;
        platform::SleepMs(5);
    }
}

}  // namespace

void TMainWindow::StartProblemSearchRun(const TFindCriteria& criteria) {
    TChessProblem* p = m_session.CurrentProblem();
    auto problems = std::make_shared<TProblemCollection>(CopyProblemsForSearch(m_session.Collection()));
    TSearchHooks hooks;
    hooks.m_nCurrentId = m_session.CurrentId();
    hooks.m_LogFolder = std::filesystem::current_path();
    if (p == nullptr) {
        // Nothing to hold a run: an empty collection is searched at once.
        TFindResults results;
        SearchProblems(*problems, criteria, hooks, results);
        m_findResults = results;
        UpdateMenuState();
        ShowFindResults(true, false, false);
        return;
    }
    // The run state of a stop or pause from an earlier run must not end this one.
    p->LockRunState();
    p->m_run.m_shRunStateThread.store(RUN_STATE_ALL_THREADS);
    p->m_run.m_byRunState.store(RUN_STATE_RUNNING);
    p->UnlockRunState();
    p->m_bStopRequested = false;
    m_bChangedAtRunStart = m_session.IsProblemChanged();
    SetProgressTextCallback(nullptr);
    m_pRun = std::make_unique<TRun>();
    m_pRun->m_nProblemId = p->m_nId;
    m_pRun->m_pProblem = p;
    m_pRun->m_kind = TRunKind::ProblemSearch;
    TGuiBridge* bridge = m_pBridge;
    const TChessProblem* run = p;
    hooks.m_fnGoOn = [run] { return GoOnWith(*run); };
    hooks.m_fnProgress = [this, bridge](double fraction, unsigned found) {
        const QString text = Tr(texts::FindProgress).arg(found).arg(fraction * 100.0, 0, 'f', 1);
        bridge->Post([this, text] {
            if (IsProblemSearchRunning()) SetStatusText(text);
        });
    };
    const THeuristicsAnalyser* analyser = m_pFindAnalyser;
    try {
        m_pRun->m_thread = platform::Thread([this, bridge, problems, criteria, hooks, analyser]() mutable {
            THeuristicsAnalyser engine;
            engine.m_fnAnalyse = AnalyseProblemHeuristics;
            engine.m_fnRelaxStep = RelaxProblemHeuristicsStep;
            hooks.m_pAnalyser = analyser != nullptr ? analyser : &engine;
            TFindResults results;
            try {
                SearchProblems(*problems, criteria, hooks, results);
            } catch (const std::regex_error& e) {
                results.m_wsError = (Tr(texts::IllegalExpression) + QString::fromUtf8(e.what())).toStdWString();
            } catch (...) {
                results.m_wsError = Tr(texts::SearchFailed).toStdWString();
            }
            // The copies go with this thread: their registers are its own.
            problems.reset();
            bridge->Post([this, results] { OnProblemSearchFinished(results); });
        });
    } catch (...) {
        m_pRun.reset();
        ShowError(QString::fromStdString(CurrentExceptionText()), true);
        return;
    }
    m_nClockSeconds = 0;
    m_clockTimer.start();
    UpdateActivityIndicator(1);
    UpdateMenuState();
    Repaint();
}

void TMainWindow::OnProblemSearchFinished(const TFindResults& results) {
    std::unique_ptr<TRun> run = std::move(m_pRun);
    run->m_thread.join();  // it has posted its end: the join is immediate
    m_clockTimer.stop();
    EndRunActivity(run->m_bPausedCounted);
    m_findResults = results;
    SetStatusText(QString());
    UpdateMenuState();
    Repaint();
    if (m_bClosePending) close();
    else ShowFindResults(true, false, false);
    emit problemSearchFinished();
}
