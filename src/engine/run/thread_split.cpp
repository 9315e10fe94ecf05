// The thread split of the white-to-move node and its worker procedure.
//
// Lock order: a split's wait mutex and a move array's mutex are leaves;
// nothing else is taken while either is held.
#include "engine/run/thread_split.h"
#include "engine/run/solve_stages.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <vector>

#include "engine/run/search_context.h"
#include "platform/system_info.h"
#include "platform/thread.h"
#include "engine/run/engine_threads.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_context.h"
#include "engine/run/solve_run.h"

using namespace node_support;

uint8_t TSplitMoveArray::TakeNextMoveIndex() {
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (m_byNextIndex < m_byCount) return m_byNextIndex++;
    return m_byCount;
}

namespace {

std::atomic<uint32_t> g_nRunningSplits{0};

// Workers an extra split may start: `wanted` capped by the free processors
// (the splitting thread's own counts, as it waits), 0 when none is free.
// Takes them into the active count at once, so that two splits never count
// the same free processor.
unsigned AdmitExtraSplit(unsigned wanted) {
    static const int32_t processors = static_cast<int32_t>(platform::GetLogicalProcessorCount());
    int32_t active = g_nActiveSearchThreads.load(std::memory_order_relaxed);
    for (;;) {
        const int32_t free = processors - active;
        if (free < 1) return 0;
        const unsigned n = std::min<unsigned>(wanted, static_cast<unsigned>(free) + 1);
        if (n < 2) return 0;
        if (g_nActiveSearchThreads.compare_exchange_weak(active, active + static_cast<int32_t>(n) - 1,
                                                         std::memory_order_acq_rel))
            return n;
    }
}

// Holds the split's workers in the active count in place of its thread.
class TActiveWorkers {
public:
    TActiveWorkers(unsigned n, bool admitted, bool extra) : m_nExtra(static_cast<int32_t>(n) - 1), m_bExtra(extra) {
        if (!admitted) g_nActiveSearchThreads.fetch_add(m_nExtra, std::memory_order_acq_rel);
        if (m_bExtra) g_nExtraSplitsRunning.fetch_add(1, std::memory_order_relaxed);
    }
    ~TActiveWorkers() {
        g_nActiveSearchThreads.fetch_sub(m_nExtra.load(std::memory_order_acquire), std::memory_order_acq_rel);
        if (m_bExtra) g_nExtraSplitsRunning.fetch_sub(1, std::memory_order_relaxed);
    }
    TActiveWorkers(const TActiveWorkers&) = delete;
    TActiveWorkers& operator=(const TActiveWorkers&) = delete;

    // A worker that has ended frees its processor at once, for other splits
    // to grow into; the last one's stays with the node's thread, which
    // goes on.
    void ReleaseOne() {
        int32_t held = m_nExtra.load(std::memory_order_acquire);
        while (held > 0)
            if (m_nExtra.compare_exchange_weak(held, held - 1, std::memory_order_acq_rel)) {
                g_nActiveSearchThreads.fetch_sub(1, std::memory_order_acq_rel);
                return;
            }
    }

private:
    std::atomic<int32_t> m_nExtra;
    bool m_bExtra;
};
std::atomic<uint32_t> g_nLiveWorkers{0};

// Worker states (m_chState).
enum : int8_t {
    WORKER_WAITING = -1,
    WORKER_CANCELLED = -2,
    WORKER_RELEASED = 1,
    WORKER_RUNNING = 2,
    WORKER_DONE = 0,
};

// The verdict a worker holds before it stores one.
constexpr int8_t kNoVerdict = -2;  // 254

struct TSplitMember {
    uint8_t level;
    bool logging;
};
constexpr TSplitMember kLevel0{0, false}, kLevel0Logging{0, true}, kLevel1{1, false}, kLevel1Logging{1, true},
    kLevel2{2, false}, kLevel2Logging{2, true};

// The white-to-move node of each (level, logging) family.
using TNodeFunction = int8_t (*)(TChessboard&, bool);
constexpr TNodeFunction kWorkerNodes[3][2] = {
    {&FindMate, &FindMateLogging},
    {&FindMateLevel1, &FindMateLevel1Logging},
    {&FindMateLevel2, &FindMateLevel2Logging},
};

// What the workers tell their split when they end.
struct TSplitWait {
    std::mutex m_mutex;
    std::condition_variable m_cv;
    unsigned m_nEnded = 0;
};

// The worker record (TMultithreadingLevelThreadParam): the worker's own
// position (owning the cloned context), its entry node, its verdict and its
// state, each published by an atomic exchange.
struct TMultithreadingLevelThreadParam {
    TChessboard* m_pBoardCopy = nullptr;
    TChessboard* m_pNode = nullptr;
    std::atomic<int8_t> m_chResult{kNoVerdict};
    std::atomic<uint16_t> m_shResultDepth{0};
    std::atomic<int8_t> m_chState{WORKER_WAITING};
    uint64_t m_dwThreadId = 0;
    platform::Thread m_hThread;
    bool m_bMovesLogger = false;
    uint32_t m_nMultithreadingLevel = 0;
    int16_t m_shWorkerId = -1;
    TSplitMoveArray* m_pMoves = nullptr;
    TSplitWait* m_pWait = nullptr;
    TSolveRun* m_pRun = nullptr;
    // The split's count of busy processors, for a worker of its own start
    // (joiners are counted by whoever started them).
    TActiveWorkers* m_pActive = nullptr;
    // An exception of the worker's search, thrown again by the split.
    std::exception_ptr m_pError;
    // When the worker started and ended (steady clock, for the benchmarks).
    int64_t m_llStartNs = 0;
    std::atomic<int64_t> m_llEndNs{0};

    TMultithreadingLevelThreadParam() = default;
    TMultithreadingLevelThreadParam(const TMultithreadingLevelThreadParam&) = delete;
    TMultithreadingLevelThreadParam& operator=(const TMultithreadingLevelThreadParam&) = delete;
    // Joins the thread, frees the position with its context and gives the
    // worker id back (after the thread ended: the id is no one's any more).
    ~TMultithreadingLevelThreadParam() {
        if (m_hThread.joinable()) m_hThread.join();
        if (m_pBoardCopy != nullptr) {
            FreeSearchContext(*m_pBoardCopy);
            delete m_pBoardCopy;
            g_nLiveWorkers.fetch_sub(1, std::memory_order_relaxed);
        }
        if (m_shWorkerId >= 0 && m_pRun != nullptr) m_pRun->ReleaseWorkerId(m_shWorkerId);
    }
    TSearchContext& Context() const { return *m_pBoardCopy->m_pSearchContext; }
};

void FindMateMultithreadingLevelThreadProc(TMultithreadingLevelThreadParam* rec) {
    int8_t state = rec->m_chState.load(std::memory_order_acquire);
    while (state == WORKER_WAITING) {
        rec->m_chState.wait(WORKER_WAITING, std::memory_order_acquire);
        state = rec->m_chState.load(std::memory_order_acquire);
    }
    if (state == WORKER_CANCELLED) return;
    rec->m_chState.exchange(WORKER_RUNNING, std::memory_order_acq_rel);

    TChessboard& node = *rec->m_pNode;
    TSearchContext& ctx = *node.m_pSearchContext;
    ctx.m_byHandOverState = 3;
    ctx.m_pSplitMoveArray = rec->m_pMoves;
    int8_t verdict = NODE_NO_MATE;
    if (rec->m_nMultithreadingLevel < 3) {
        try {
            verdict = kWorkerNodes[rec->m_nMultithreadingLevel][rec->m_bMovesLogger ? 1 : 0](node, true);
        } catch (...) {
            // Counting it as "no mate" could drop a key: the split throws it again.
            rec->m_pError = std::current_exception();
            verdict = NODE_NO_MATE;
        }
    }
    if (ctx.m_bClearStopWhenDone) {
        if (rec->m_pRun != nullptr) rec->m_pRun->ClearRunState();
        ctx.m_bClearStopWhenDone = false;
    }
    rec->m_llEndNs.store(StageClockNs(), std::memory_order_relaxed);
    rec->m_shResultDepth.exchange(ctx.m_aSlotDepth[node.m_shPliesLeft + 1], std::memory_order_acq_rel);
    rec->m_chResult.exchange(verdict, std::memory_order_acq_rel);
    if (rec->m_pActive != nullptr) rec->m_pActive->ReleaseOne();
    rec->m_chState.exchange(WORKER_DONE, std::memory_order_acq_rel);
    TSplitWait& wait = *rec->m_pWait;
    {
        std::lock_guard<std::mutex> lock(wait.m_mutex);
        ++wait.m_nEnded;
    }
    wait.m_cv.notify_all();
}

class TSplitWorkers;
// One more worker of an open split on the calling thread, which the split
// already counts among those setting up: false when it could not join.
bool WorkInSplit(TSplitWorkers& split);

// The splits whose moves other threads may still help with (under
// g_OpenSplitsMutex, taken before a split's own m_JoinMutex).
std::mutex g_OpenSplitsMutex;
std::vector<TSplitWorkers*> g_vOpenSplits;

// Holds the split's workers; on every way out it abandons the ones still
// running, waits for all of them, reports their end to the progress
// callback and frees them. While open, threads without work of their own
// may join it as further workers (JoinRunningSplit).
class TSplitWorkers {
public:
    explicit TSplitWorkers(unsigned n) { m_vRecords.reserve(n); }
    ~TSplitWorkers() {
        Close();
        CancelWaiting();
        AbandonAll();
        WaitForJoiners();
        m_vRecords.clear();  // joins every thread
        g_nRunningSplits.fetch_sub(1, std::memory_order_relaxed);
    }
    TSplitWorkers(const TSplitWorkers&) = delete;
    TSplitWorkers& operator=(const TSplitWorkers&) = delete;

    // Under m_JoinMutex once the split is open: joiners append theirs.
    std::vector<std::unique_ptr<TMultithreadingLevelThreadParam>> m_vRecords;
    TSplitWait m_Wait;
    // What a joiner needs: the node, its family, the moves.
    TChessboard* m_pNode = nullptr;
    uint8_t m_byLevel = 0;
    bool m_bLogging = false;
    TSplitMoveArray* m_pMoves = nullptr;
    std::mutex m_JoinMutex;
    std::condition_variable m_JoinDone;
    unsigned m_nSettingUp = 0;  // joiners setting up their worker
    unsigned m_nJoined = 0;     // joiners whose worker is in and has not yet let go of the split
    bool m_bOpen = false, m_bClosed = false;

    void Open(TChessboard& node, uint8_t level, bool logging, TSplitMoveArray& moves) {
        m_pNode = &node;
        m_byLevel = level;
        m_bLogging = logging;
        m_pMoves = &moves;
        std::lock_guard<std::mutex> lock(g_OpenSplitsMutex);
        g_vOpenSplits.push_back(this);
        m_bOpen = true;
    }
    // No joiner after this; the ones setting up have their records in.
    void Close() {
        if (m_bOpen) {
            std::lock_guard<std::mutex> lock(g_OpenSplitsMutex);
            g_vOpenSplits.erase(std::find(g_vOpenSplits.begin(), g_vOpenSplits.end(), this));
            m_bOpen = false;
        }
        std::unique_lock<std::mutex> lock(m_JoinMutex);
        m_bClosed = true;
        m_JoinDone.wait(lock, [&] { return m_nSettingUp == 0; });
    }
    // Closes the split when every worker, joiners included, has ended.
    bool CloseIfAllEnded() {
        std::lock_guard<std::mutex> lock(m_JoinMutex);
        if (m_nSettingUp != 0) return false;
        for (auto& rec : m_vRecords)
            if (rec->m_chState.load(std::memory_order_acquire) != WORKER_DONE) return false;
        m_bClosed = true;
        return true;
    }
    // Joiners run on their own threads, not ours: nothing of the split may
    // go while one of them still touches it.
    void WaitForJoiners() {
        std::unique_lock<std::mutex> lock(m_JoinMutex);
        m_JoinDone.wait(lock, [&] { return m_nJoined == 0; });
    }

    // Workers not yet released end without searching.
    void CancelWaiting() {
        for (auto& rec : m_vRecords) {
            int8_t expected = WORKER_WAITING;
            if (rec->m_chState.compare_exchange_strong(expected, WORKER_CANCELLED, std::memory_order_acq_rel))
                rec->m_chState.notify_all();
        }
    }
    // Running workers give their work up: their nodes answer "no mate" and
    // store nothing, and every split below them does the same.
    void AbandonAll() {
        for (auto& rec : m_vRecords) {
            if (rec->m_pBoardCopy == nullptr) continue;
            TSearchContext& ctx = rec->Context();
            ctx.m_byAbandonCount.Raise();
            ctx.m_byPause = 2;
        }
    }
    void ReportEnded() {
        const TProgressTextCallback callback = g_pfnProgressTextCallback.load(std::memory_order_acquire);
        if (callback == nullptr) return;
        for (auto& rec : m_vRecords)
            if (rec->m_pBoardCopy != nullptr) callback(nullptr, rec->Context().m_pPlyStack);
    }
};

// The split (steps as its members share them).
template <const TSplitMember& M>
int8_t FindMateMultithreadingLevelT(TChessboard& board, uint8_t count, TMove* moves, bool, bool extraSplit) {
    if (count == 0) return NODE_NO_MATE;
    TSearchContext& ctx = Context(board);
    TSolveRun* const run = RunOf(board);
    const int16_t worker = ctx.m_shWorkerId;
    if (IsStopFor(run, worker)) return NODE_NO_MATE;
    unsigned n = SplitWorkerCount(board, count);
    const unsigned r = board.m_shPliesLeft;
    // A worker's entry node is the clone's copy of this node's slot: the
    // node must sit in its own ply stack.
    if (n < 2 || count > SPLIT_MAX_MOVES || r + 1 >= PLY_STACK_SLOTS || &ctx.m_pPlyStack[r + 1] != &board)
        return SPLIT_NOT_SPLIT;
    if (extraSplit && (n = AdmitExtraSplit(n)) == 0) return SPLIT_NOT_SPLIT;
    TActiveWorkers active(n, extraSplit, extraSplit);

    TSplitMoveArray array;
    std::copy(moves, moves + count, array.m_aMoves);
    array.m_byCount = count;
    array.m_byNextIndex = 0;

    g_nRunningSplits.fetch_add(1, std::memory_order_relaxed);
    TSplitWorkers workers(n);
    const TProblemSearchSettings settings = SearchSettingsOf(board);
    const size_t stack = platform::StackSizeForPlies(board.m_shPliesTotal);
    const int nice = ThreadNiceOffset(settings.m_nThreadPriority);
    try {
        for (unsigned i = 0; i < n; ++i) {
            workers.m_vRecords.push_back(std::make_unique<TMultithreadingLevelThreadParam>());
            TMultithreadingLevelThreadParam& rec = *workers.m_vRecords.back();
            rec.m_pRun = run;
            rec.m_shWorkerId = run != nullptr ? run->AllocateWorkerId(worker, board.m_shPliesLeft) : int16_t(-1);
            if (rec.m_shWorkerId < 0) return SPLIT_NOT_SPLIT;
            rec.m_pBoardCopy = NewSplitWorkerBoard(board, rec.m_shWorkerId);
            g_nLiveWorkers.fetch_add(1, std::memory_order_relaxed);
            rec.m_pNode = &rec.Context().m_pPlyStack[r + 1];
            rec.m_bMovesLogger = M.logging;
            rec.m_nMultithreadingLevel = M.level;
            rec.m_pMoves = &array;
            rec.m_pWait = &workers.m_Wait;
            rec.m_pActive = &active;
            const TSplitWorkerStartHook hook = g_pfnSplitWorkerStartHook.load(std::memory_order_acquire);
            if (hook != nullptr && !hook(i)) return SPLIT_NOT_SPLIT;
            bool started = false;
            {
                TStageClock clock(STAGE_THREAD_START);
                // Splits come and go by the thousand in a long solve: their
                // workers are pooled threads, each body begun as on a new one.
                rec.m_hThread = platform::Thread::Pooled(
                    [p = &rec] {
                        PositionTally() = 0;
                        FindMateMultithreadingLevelThreadProc(p);
                    },
                    stack, nice, &started);
            }
            if (started) g_SolveStages.m_llThreadsStarted.fetch_add(1, std::memory_order_relaxed);
            rec.m_llStartNs = StageClockNs();
            rec.m_dwThreadId = rec.m_hThread.Id();
        }
    } catch (const std::exception&) {
        // A position, a clone or a thread could not be had: the workers made
        // so far end without searching, and the node searches alone.
        return SPLIT_NOT_SPLIT;
    }
    CountSplit(r);
    for (auto& rec : workers.m_vRecords) {
        rec->m_chState.exchange(WORKER_RELEASED, std::memory_order_acq_rel);
        rec->m_chState.notify_all();
    }
    workers.Open(board, M.level, M.logging, array);

    // Wait until every worker has ended, a worker has mated, or this thread
    // is told to stop. Joiners add workers meanwhile.
    std::vector<TSplitVerdict> verdicts;
    std::vector<bool> ended;
    unsigned seen = 0;
    bool mate = false, stopped = false;
    std::exception_ptr error;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(workers.m_Wait.m_mutex);
            workers.m_Wait.m_cv.wait_for(lock, std::chrono::milliseconds(1),
                                         [&] { return workers.m_Wait.m_nEnded != seen; });
            seen = workers.m_Wait.m_nEnded;
        }
        bool left = false;
        {
            std::lock_guard<std::mutex> lock(workers.m_JoinMutex);
            const size_t count = workers.m_vRecords.size();
            verdicts.resize(count);
            ended.resize(count, false);
            for (size_t k = 0; k < count; ++k) {
                TMultithreadingLevelThreadParam& rec = *workers.m_vRecords[k];
                if (ended[k]) continue;
                if (rec.m_chState.load(std::memory_order_acquire) != WORKER_DONE) {
                    left = true;
                    continue;
                }
                ended[k] = true;
                if (rec.m_pError && !error) error = rec.m_pError;
                verdicts[k] = {rec.m_chResult.load(std::memory_order_acquire), rec.m_shResultDepth.load()};
                mate = mate || verdicts[k].m_chResult == NODE_MATE;
            }
        }
        if (error || mate) break;
        if (!left && workers.CloseIfAllEnded()) break;
        if (left && (IsStopFor(run, worker) || LoadPause(ctx) >= 2)) {
            stopped = true;
            break;
        }
    }
    workers.Close();
    if (mate || stopped || error) workers.AbandonAll();
    workers.WaitForJoiners();
    // Every worker ends before the array and the records go; a joiner that
    // came in after the last look gives its verdict too.
    for (size_t k = 0; k < workers.m_vRecords.size(); ++k) {
        TMultithreadingLevelThreadParam& rec = *workers.m_vRecords[k];
        while (rec.m_chState.load(std::memory_order_acquire) > WORKER_DONE) {
            std::unique_lock<std::mutex> lock(workers.m_Wait.m_mutex);
            workers.m_Wait.m_cv.wait_for(lock, std::chrono::milliseconds(1));
        }
        if (rec.m_pError && !error) error = rec.m_pError;
        if (k >= ended.size() || !ended[k]) {
            verdicts.resize(std::max(verdicts.size(), k + 1));
            verdicts[k] = {rec.m_chResult.load(std::memory_order_acquire), rec.m_shResultDepth.load()};
            if (!stopped) mate = mate || verdicts[k].m_chResult == NODE_MATE;
        }
    }
    // The workers' time, and the part of it after a worker's last move while
    // the split waited for the others.
    const int64_t splitEnd = StageClockNs();
    for (auto& rec : workers.m_vRecords) {
        const int64_t end = rec->m_llEndNs.load(std::memory_order_relaxed);
        if (rec->m_llStartNs == 0 || end == 0) continue;
        g_SolveStages.m_llSplitWorkerNs.fetch_add(splitEnd - rec->m_llStartNs, std::memory_order_relaxed);
        g_SolveStages.m_llSplitTailIdleNs.fetch_add(splitEnd - end, std::memory_order_relaxed);
    }
    workers.ReportEnded();
    if (error) std::rethrow_exception(error);
    if (mate) return NODE_MATE;
    if (stopped) return NODE_NO_MATE;
    const TSplitVerdict merged = MergeSplitVerdicts(verdicts.data(), verdicts.size());
    if (merged.m_chResult == NODE_REPETITION) ctx.m_aSlotDepth[r] = merged.m_shDepth;
    return merged.m_chResult;
}

}  // namespace

TChessboard* NewSplitWorkerBoard(TChessboard& node, int16_t workerId) {
    TSearchContext& ctx = *node.m_pSearchContext;
    const TChessboard& owner = ctx.m_pOwnerBoard != nullptr ? *ctx.m_pOwnerBoard : node;
    auto copy = std::make_unique<TChessboard>(owner);
    copy->m_pSearchContext = nullptr;
    TSearchContext* clone = ctx.Clone(copy.get());
    copy->m_pSearchContext = clone;
    clone->m_pParentContext = &ctx;
    clone->m_pParentPlyStack = ctx.m_pPlyStack;
    clone->m_shWorkerId = workerId;
    clone->m_shSplitPlies = node.m_shPliesLeft;
    // The worker's line is the splitting thread's line.
    clone->m_pLineRootBoard = ctx.m_pLineRootBoard;
    return copy.release();
}

bool JoinRunningSplit(TChessProblem* problem) {
    TSplitWorkers* split = nullptr;
    {
        // The split with the most moves left to hand out, the deeper on a tie.
        std::lock_guard<std::mutex> registry(g_OpenSplitsMutex);
        int best = 0;
        for (TSplitWorkers* open : g_vOpenSplits) {
            if (open->m_pNode->m_pProblem != problem) continue;
            int left;
            {
                std::lock_guard<std::mutex> lock(open->m_pMoves->m_Mutex);
                left = open->m_pMoves->m_byCount - open->m_pMoves->m_byNextIndex;
            }
            const bool deeper = split != nullptr && open->m_pNode->m_shPliesLeft > split->m_pNode->m_shPliesLeft;
            if (left > best || (left == best && left > 0 && deeper)) {
                best = left;
                split = open;
            }
        }
        if (split == nullptr) return false;
        std::lock_guard<std::mutex> lock(split->m_JoinMutex);
        if (split->m_bClosed) return false;
        ++split->m_nSettingUp;  // the split stays open until this worker is in or not
    }
    g_nActiveSearchThreads.fetch_add(1, std::memory_order_acq_rel);
    const bool worked = WorkInSplit(*split);
    g_nActiveSearchThreads.fetch_sub(1, std::memory_order_acq_rel);
    return worked;
}

namespace {

bool WorkInSplit(TSplitWorkers& s) {
    TSplitWorkers* split = &s;
    // The node's thread waits in the split: its context stands still while
    // it is cloned.
    auto rec = std::make_unique<TMultithreadingLevelThreadParam>();
    TChessboard& node = *split->m_pNode;
    TSolveRun* const run = RunOf(node);
    rec->m_pRun = run;
    rec->m_shWorkerId =
        run != nullptr ? run->AllocateWorkerId(node.m_pSearchContext->m_shWorkerId, node.m_shPliesLeft) : int16_t(-1);
    TMultithreadingLevelThreadParam* raw = nullptr;
    if (rec->m_shWorkerId >= 0) {
        try {
            rec->m_pBoardCopy = NewSplitWorkerBoard(node, rec->m_shWorkerId);
            g_nLiveWorkers.fetch_add(1, std::memory_order_relaxed);
            rec->m_pNode = &rec->Context().m_pPlyStack[node.m_shPliesLeft + 1];
            rec->m_bMovesLogger = split->m_bLogging;
            rec->m_nMultithreadingLevel = split->m_byLevel;
            rec->m_pMoves = split->m_pMoves;
            rec->m_pWait = &split->m_Wait;
            rec->m_llStartNs = StageClockNs();
            rec->m_chState.store(WORKER_RELEASED, std::memory_order_release);
            raw = rec.get();
        } catch (const std::exception&) {
            // No position or clone to be had: this thread does not join.
        }
    }
    {
        std::lock_guard<std::mutex> lock(split->m_JoinMutex);
        // A split closed meanwhile takes no new worker: its verdicts are in.
        if (raw != nullptr && split->m_bClosed) raw = nullptr;
        if (raw != nullptr) {
            split->m_vRecords.push_back(std::move(rec));
            ++split->m_nJoined;
        }
        --split->m_nSettingUp;
        split->m_JoinDone.notify_all();
    }
    rec.reset();  // one that did not join is freed here, its id given back
    if (raw == nullptr) return false;
    g_SolveStages.m_llSplitJoins.fetch_add(1, std::memory_order_relaxed);
    FindMateMultithreadingLevelThreadProc(raw);  // the split frees the record
    {
        // Notified under the lock: once it is let go the split may be gone.
        std::lock_guard<std::mutex> lock(split->m_JoinMutex);
        --split->m_nJoined;
        split->m_JoinDone.notify_all();
    }
    return true;
}

}  // namespace

TSplitVerdict MergeSplitVerdicts(const TSplitVerdict* verdicts, size_t count) {
    TSplitVerdict merged{NODE_NO_MATE, 0};
    for (size_t k = 0; k < count; ++k) {
        const TSplitVerdict& v = verdicts[k];
        if (v.m_chResult == NODE_MATE) return {NODE_MATE, 0};
        if (v.m_chResult == NODE_REPETITION) merged.m_shDepth = std::max(merged.m_shDepth, v.m_shDepth);
        merged.m_chResult = std::min(merged.m_chResult, v.m_chResult);
    }
    if (merged.m_chResult != NODE_REPETITION) merged.m_shDepth = 0;
    return merged;
}

unsigned SplitWorkerCount(const TChessboard& board, uint8_t count, bool pairsInBruteForce) {
    if (count == 0 || board.m_pSearchContext == nullptr) return 0;
    const TProblemSearchSettings settings = SearchSettingsOf(board);
    uint64_t n;
    if (settings.m_bSolvingFromCurrentPosition) {
        // Workers that find no move left end at once.
        n = std::min<uint64_t>(EngineThreadCount.load(std::memory_order_relaxed), 255);
    } else {
        n = std::min<uint64_t>(count, board.m_pSearchContext->m_byMaxThreadsPerSplit);
        if (settings.m_byThreadCount > 1 && settings.m_nPrevThreadCount > 1)
            n = std::min<uint64_t>(n, settings.m_nPrevThreadCount);
        if (pairsInBruteForce && settings.m_bBruteForceRun) n = 2;
    }
    return static_cast<unsigned>(std::min<uint64_t>(n, SPLIT_MAX_WORKERS));
}

std::atomic<int32_t> g_nActiveSearchThreads{0};
std::atomic<int32_t> g_nExtraSplitsRunning{0};

uint32_t RunningSplitCount() { return g_nRunningSplits.load(std::memory_order_relaxed); }
uint32_t LiveSplitWorkerCount() { return g_nLiveWorkers.load(std::memory_order_relaxed); }

int8_t FindMateMultithreadingLevel(TChessboard& b, uint8_t count, TMove* moves, bool probe, bool extra) {
    return FindMateMultithreadingLevelT<kLevel0>(b, count, moves, probe, extra);
}
int8_t FindMateMultithreadingLevelLogging(TChessboard& b, uint8_t count, TMove* moves, bool probe, bool extra) {
    return FindMateMultithreadingLevelT<kLevel0Logging>(b, count, moves, probe, extra);
}
int8_t FindMateMultithreadingLevel1(TChessboard& b, uint8_t count, TMove* moves, bool probe, bool extra) {
    return FindMateMultithreadingLevelT<kLevel1>(b, count, moves, probe, extra);
}
int8_t FindMateMultithreadingLevel1Logging(TChessboard& b, uint8_t count, TMove* moves, bool probe, bool extra) {
    return FindMateMultithreadingLevelT<kLevel1Logging>(b, count, moves, probe, extra);
}
int8_t FindMateMultithreadingLevel2(TChessboard& b, uint8_t count, TMove* moves, bool probe, bool extra) {
    return FindMateMultithreadingLevelT<kLevel2>(b, count, moves, probe, extra);
}
int8_t FindMateMultithreadingLevel2Logging(TChessboard& b, uint8_t count, TMove* moves, bool probe, bool extra) {
    return FindMateMultithreadingLevelT<kLevel2Logging>(b, count, moves, probe, extra);
}
