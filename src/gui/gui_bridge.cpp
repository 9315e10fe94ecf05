#include "gui/gui_bridge.h"

#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <algorithm>

#include "engine/predicates/chessboard.h"
#include "engine/run/observed_context.h"
#include "engine/run/search_context.h"
#include "gui/position_routines.h"
#include "engine/heuristics/heuristics_text.h"
#include "platform/clock.h"
#include "engine/run/multithread_solve.h"
#include "engine/heuristics/special_heuristics.h"
#include "problems/move_notation.h"
#include "gui/window_texts.h"
#include "problems/chess_problem.h"
#include "engine/run/solve_run.h"

namespace {
std::atomic<TGuiBridge*> g_pBridge{nullptr};
}

TGuiBridge* TGuiBridge::Instance() { return g_pBridge.load(); }

TGuiBridge::TGuiBridge(QObject* parent) : QObject(parent) {
    m_nLastUpdateTick = int64_t(platform::GetTickCount64()) - 3600;  // the first report is shown at once
    g_pBridge = this;
}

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

namespace {

// How long reports are held back after one is shown, and how far into the
// past a change of the shown problem or thread puts the last one.
constexpr int64_t kPeriodMs = 500, kLongAgoMs = 3600;

// The key of the thread a context belongs to: a scheduler slot or a split
// worker reports for the thread whose context it was cloned from.

bool IsLineRoot(const TChessboard& board) { return board.m_shPliesLeft == board.m_shPliesTotal; }

}  // namespace

void TGuiBridge::SetObservedProblem(const TChessProblem* problem) {
    std::lock_guard lock(m_mutex);
    m_pObserved = problem;
    PublishObservedSearchContext(nullptr);
    m_snapshot.m_vLines.clear();
    m_lines.Clear();
    m_shPeekedThread = -1;
    m_nLastUpdateTick = int64_t(platform::GetTickCount64()) - kLongAgoMs;
}

void TGuiBridge::SetPeekedThread(int16_t line) {
    std::lock_guard lock(m_mutex);
    m_shPeekedThread = line;
    m_nLastUpdateTick = int64_t(platform::GetTickCount64()) - kLongAgoMs;
}

int16_t TGuiBridge::ThreadLine(const void* key) const {
    std::lock_guard lock(m_mutex);
    return m_lines.LineOf(reinterpret_cast<uintptr_t>(key));
}

TProgressReport TGuiBridge::Snapshot() const {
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

void TGuiBridge::ProgressCallback(TChessboard* board, const void* key) {
    TGuiBridge* b = Instance();
    if (b == nullptr) return;
    if (board != nullptr) b->OnProgress(board, static_cast<const TWatchReport*>(key));
    else b->OnThreadEnded(key);
}

void TGuiBridge::OnThreadEnded(const void* key) {
    std::lock_guard lock(m_mutex);
    m_lines.Erase(reinterpret_cast<uintptr_t>(key));
}

void TGuiBridge::OnProgress(TChessboard* board, const TWatchReport* watch) {
    m_nReports.fetch_add(1, std::memory_order_relaxed);
    const TChessProblem* problem = board->m_pProblem;
    if (problem == nullptr || problem != m_pObserved.load()) return;
    std::lock_guard lock(m_mutex);
    const int64_t now = int64_t(platform::GetTickCount64());
    const int16_t peeked = m_shPeekedThread.load();
    if (peeked == -1 && now - m_nLastUpdateTick < kPeriodMs) return;

    // A report of the searching thread reads its own context; the watch
    // thread's report comes with what that context held instead.
    const TSearchContext* ctx = board->m_pSearchContext;
    const TWatchReport facts = ctx != nullptr ? MakeWatchReport(*ctx) : watch != nullptr ? *watch : TWatchReport{};
    const int16_t worker = facts.m_shWorkerId;
    const uint64_t key = facts.m_nThreadKey;
    // Lines of the threads: with several multithreading levels one per
    // worker id beyond the first level's, else in the order of first reports.
    const int levels = problem->m_byThreadLevels;
    int startThreads = 0;
    if (problem->m_byThreadCount > 1 && problem->m_pMultiThreadRoot != nullptr)
        startThreads = problem->m_pMultiThreadRoot->GetThreadCount();
    const int base = ProgressLineBase(levels, facts.m_byMaxThreadsPerSplit, startThreads);
    bool single = false;
    if (!IsLineRoot(*board)) m_lines.Report(key, worker, levels, base, single);
    if (peeked != -1) {
        if (m_lines.LineOf(key) != peeked) return;
        m_shPeekedWorkerId = worker;
    }
    if (now < m_nLastUpdateTick + kPeriodMs) return;
    // A report from a line's root (a new first move) does not hold back the
    // report of the line that follows it.
    if (!IsLineRoot(*board)) m_nLastUpdateTick = now;

    // Copy the line now: the boards belong to the search.
    std::vector<TProgressLine> lines;
    const uint16_t total = problem->m_pRootBoard != nullptr ? problem->m_pRootBoard->m_shPliesTotal : board->m_shPliesTotal;
    for (const TChessboard* b = board; b != nullptr && b->m_pParent != nullptr && !IsLineRoot(*b); b = b->m_pParent) {
        TProgressLine line;
        line.m_sMove = FormatLastMove(*b);
        line.m_shPlySlot = uint16_t(b->m_shPliesLeft + 1);
        line.m_shHalfMove = uint16_t(std::max(1, total - b->m_shPliesLeft));
        line.m_shWorkerId = b->m_pSearchContext != nullptr ? b->m_pSearchContext->m_shWorkerId : worker;
        std::copy(std::begin(b->m_aBoard), std::end(b->m_aBoard), line.m_aSquares.begin());
        // The reporting thread reads its own context here, while the slots
        // of its line still hold their lists.
        if (ctx != nullptr) line.m_replies = ReadSearchSlot(*ctx, line.m_shPlySlot);
        lines.push_back(std::move(line));
    }
    std::reverse(lines.begin(), lines.end());
    m_snapshot.m_vLines = std::move(lines);
    m_snapshot.m_byPass = board->m_byPass;
    // Inside a quicker-mate pre-search the board's own mask says little:
    // the mask of the line above the pre-search is shown.
    const bool preSearch = ctx != nullptr && ctx->m_byQuickerMateNesting != 0;
    m_snapshot.m_nHeuristics = preSearch && board->m_pParent != nullptr && board->m_pParent->m_pParent != nullptr
                                   ? GetReportedHeuristicsMask(*board->m_pParent->m_pParent)
                                   : board->m_nHeuristics;
    m_snapshot.m_vHeuristics.clear();
    const THeuristicsInputs inputs = SearchHeuristicsInputs(*board);
    std::set<uint32_t> bits;
    SpecialHeuristicBitSet(m_snapshot.m_nHeuristics, bits);
    for (uint32_t bit : bits)
        m_snapshot.m_vHeuristics.push_back(
            {bit, HeuristicEntryText(bit, SpecialHeuristicQualifiers(bit, board, inputs),
                                     ctx != nullptr ? ctx->m_shNestedDepth : 0, SpecialHeuristicName(bit))});
    m_snapshot.m_byRelaxationStep = facts.m_byRelaxationSlot;
    m_snapshot.m_bFFMPreliminary = facts.m_bFFMPreliminary;
    m_snapshot.m_bFFMCustom = facts.m_bFFMCustom;
    m_snapshot.m_chVerifyHeuristics = facts.m_chVerifyHeuristics;
    m_snapshot.m_bPliesLeft = board->m_shPliesLeft > 0;
    ++m_snapshot.m_nSerial;
    // The panel reads the levels this report could not tell from here (a
    // watch report has no context to offer and leaves the last one).
    if (ctx != nullptr) PublishObservedSearchContext(board->m_pSearchContext);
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
