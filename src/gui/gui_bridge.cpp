#include "gui/gui_bridge.h"

#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <algorithm>

#include "core/chessboard.h"
#include "problems/move_notation.h"
#include "gui/window_texts.h"
#include "problems/chess_problem.h"
#include "search/solve_run.h"

namespace {
std::atomic<TGuiBridge*> g_pBridge{nullptr};
}

TGuiBridge* TGuiBridge::Instance() { return g_pBridge.load(); }

TGuiBridge::TGuiBridge(QObject* parent) : QObject(parent) { g_pBridge = this; }

TGuiBridge::~TGuiBridge() {
    TGuiBridge* self = this;
    g_pBridge.compare_exchange_strong(self, nullptr);
}

void TGuiBridge::Post(std::function<void()> fn) { QMetaObject::invokeMethod(this, std::move(fn), Qt::QueuedConnection); }

bool TGuiBridge::Call(std::function<void()> fn) {
    if (m_pClosing->load()) return false;
    if (QThread::currentThread() == thread()) {
        fn();
        return true;
    }
    // The call's state outlives a caller that gave up: `fn` runs under the
    // state's lock, and only while the caller still waits.
    struct TState {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false, abandoned = false;
    };
    auto state = std::make_shared<TState>();
    QMetaObject::invokeMethod(
        this,
        [state, fn = std::move(fn)] {
            std::unique_lock lock(state->mutex);
            if (state->abandoned) return;
            fn();
            state->finished = true;
            state->done.notify_all();
        },
        Qt::QueuedConnection);
    const std::shared_ptr<std::atomic<bool>> closing = m_pClosing;
    std::unique_lock lock(state->mutex);
    while (!state->finished) {
        if (closing->load()) {
            state->abandoned = true;
            return false;
        }
        state->done.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
}

void TGuiBridge::Close() { m_pClosing->store(true); }

void TGuiBridge::SetObservedProblem(const TChessProblem* problem) {
    std::lock_guard lock(m_mutex);
    m_pObserved = problem;
    m_snapshot.m_vLines.clear();
    m_throttle.Reset();
}

TProgressSnapshot TGuiBridge::Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_snapshot;
}

std::string TGuiBridge::SolutionsText(uint32_t problemId) const {
    std::lock_guard lock(m_mutex);
    auto it = m_mapSolutions.find(problemId);
    return it == m_mapSolutions.end() ? std::string() : it->second.m_sText;
}

std::vector<uint32_t> TGuiBridge::SolutionMoves(uint32_t problemId, bool& refutations) const {
    std::lock_guard lock(m_mutex);
    auto it = m_mapSolutions.find(problemId);
    refutations = it != m_mapSolutions.end() && it->second.m_bRefutations;
    return it == m_mapSolutions.end() ? std::vector<uint32_t>() : it->second.m_vMoves;
}

void TGuiBridge::SetSolutionHook(std::function<void(uint32_t)> hook) {
    std::lock_guard lock(m_mutex);
    m_fnSolutionHook = std::move(hook);
}

void TGuiBridge::ProgressCallback(TChessboard* board, const void*) {
    if (TGuiBridge* b = Instance(); b != nullptr && board != nullptr) b->OnProgress(board);
}

void TGuiBridge::OnProgress(TChessboard* board) {
    m_nReports.fetch_add(1, std::memory_order_relaxed);
    if (board->m_pProblem == nullptr || board->m_pProblem != m_pObserved.load()) return;
    std::lock_guard lock(m_mutex);
    if (!m_throttle.Pass()) return;
    // Copy the line now: the boards belong to the search.
    std::vector<std::string> lines;
    for (const TChessboard* b = board; b != nullptr && b->m_pParent != nullptr && b->m_shPliesLeft < b->m_shPliesTotal;
         b = b->m_pParent)
        lines.push_back(FormatLastMove(*b));
    std::reverse(lines.begin(), lines.end());
    m_snapshot.m_vLines = std::move(lines);
    m_snapshot.m_byPass = board->m_byPass;
    m_snapshot.m_nHeuristics = board->m_nHeuristics;
    ++m_snapshot.m_nSerial;
}

void TGuiBridge::SolutionFound(uint32_t move, const char* text, uint32_t problemId, const std::wstring&) {
    if (TGuiBridge* b = Instance()) b->OnSolution(move, text, problemId, false);
}

void TGuiBridge::RefutationFound(uint32_t move, const char* text, uint32_t problemId, const std::wstring&) {
    if (TGuiBridge* b = Instance()) b->OnSolution(move, text, problemId, true);
}

void TGuiBridge::OnSolution(uint32_t move, const char* text, uint32_t problemId, bool refutation) {
    std::function<void(uint32_t)> hook;
    {
        std::lock_guard lock(m_mutex);
        TReported& r = m_mapSolutions[problemId];
        if (text == nullptr) {
            r = TReported{};
            return;
        }
        const uint32_t key = (move & 0xFFFF) | (((move >> 16) & KIND_MASK) << 16);  // from, to, promotion kind
        if (!r.m_setKeys.insert(key).second) return;
        r.m_vMoves.push_back(move);
        r.m_bRefutations = refutation;
        r.m_sText += r.m_sText.empty()
                         ? SelectLanguageText(refutation ? texts::RefutationsFoundSoFar : texts::SolutionsFoundSoFar)
                         : ", ";
        r.m_sText += text;
        hook = m_fnSolutionHook;
    }
    if (hook) hook(problemId);
}

void TGuiBridge::PassStarting(TChessProblem*) { SetProgressTextCallback(&TGuiBridge::ProgressCallback); }
