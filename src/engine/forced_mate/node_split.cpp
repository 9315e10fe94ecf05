#include "engine/forced_mate/node_split.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <system_error>
#include <thread>

#include "engine/run/search_context.h"
#include "platform/thread.h"
#include "engine/run/engine_threads.h"
#include "engine/forced_mate/worker_dispatch.h"
#include "engine/forced_mate/worker_records.h"
#include "engine/mate/node_context.h"
#include "engine/run/run_problem_fields.h"
#include "engine/run/solve_run.h"
#include "engine/run/thread_split.h"

namespace ffm {

namespace {

std::atomic<TFFMSplitStartHook> g_pfnStartHook{nullptr};

// The split's records: on every way out the workers are cancelled, joined
// and freed, and their worker ids given back.
class TSplitRecords {
public:
    TSplitRecords(TSolveRun* run, unsigned n) : m_pRun(run), m_nExtra(int32_t(n) - 1) {
        g_nActiveSearchThreads.fetch_add(m_nExtra, std::memory_order_acq_rel);
    }
    ~TSplitRecords() {
        CancelFFMWorkers(m_Records);
        for (TMultithreadingLevelParamFFM& r : m_Records) {
            ReleaseThreadParam(r);
            if (r.m_shWorkerId >= 0) ReleaseWorkerIdOf(m_pRun, r.m_shWorkerId);
        }
        DestroyFFMThreadParams(m_Records);
        g_nActiveSearchThreads.fetch_sub(m_nExtra, std::memory_order_acq_rel);
    }
    TSplitRecords(const TSplitRecords&) = delete;
    TSplitRecords& operator=(const TSplitRecords&) = delete;

    TFFMThreadParams m_Records;

private:
    TSolveRun* m_pRun;
    int32_t m_nExtra;

};

}  // namespace

void SetFFMSplitStartHook(TFFMSplitStartHook hook) { g_pfnStartHook.store(hook, std::memory_order_release); }

uint8_t FindForcedMateSplit(TChessboard& node, uint8_t count, const TMove* moves, const NodeSettings& settings) {
    TSearchContext& ctx = *node.m_pSearchContext;
    TSolveRun* const solveRun = RunOf(node);
    // Nothing to share, or this thread is already told to stop: no worker.
    if (count == 0 || node_support::IsStopFor(solveRun, ctx.m_shWorkerId)) return 0;
    const unsigned n = SplitWorkerCount(node, count, false);
    const unsigned r = node.m_shPliesLeft;
    // A worker's entry node is the clone's copy of this node's slot.
    if (n < 2 || count > SPLIT_MAX_MOVES || r + 1 >= PLY_STACK_SLOTS || &ctx.m_pPlyStack[r + 1] != &node)
        return kSplitThreadsFailed;

    TSplitMoveArray array;
    std::copy(moves, moves + count, array.m_aMoves);
    array.m_byCount = count;
    array.m_byNextIndex = 0;

    TSplitRecords split(solveRun, n);
    TFFMThreadParams& records = split.m_Records;
    const TProblemSearchSettings searchSettings = SearchSettingsOf(node);
    const size_t stack = platform::StackSizeForPlies(node.m_shPliesTotal);
    const int nice = ThreadNiceOffset(searchSettings.m_nThreadPriority);
    try {
        ResizeFFMThreadParams(records, n);
        for (unsigned i = 0; i < n; ++i) {
            TMultithreadingLevelParamFFM& rec = records[i];
            rec.m_shWorkerId = AllocateWorkerIdOf(solveRun, ctx.m_shWorkerId, node.m_shPliesLeft);
            if (rec.m_shWorkerId < 0) return kSplitThreadsFailed;
            rec.m_pBoardCopy = NewSplitWorkerBoard(node, rec.m_shWorkerId);
            TSearchContext& clone = *rec.m_pBoardCopy->m_pSearchContext;
            clone.m_byPause = 0;  // the worker's own cancel flag
            rec.m_pNode = &clone.m_pPlyStack[r + 1];
            WriteNodeSettings(rec, settings);
            rec.m_pMoves = &array;
        }
    } catch (const std::exception&) {
        // A position or a clone could not be had: the node searches alone.
        return kSplitThreadsFailed;
    }
    const TFFMSplitStartHook hook = g_pfnStartHook.load(std::memory_order_acquire);
    TThreadStarter starter;
    if (hook != nullptr) {
        starter = [hook, i = 0u](std::function<void()> body, size_t size, int niceOffset) mutable {
            if (!hook(i++)) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            return platform::Thread(std::move(body), size, niceOffset);
        };
    }
    if (StartFFMWorkers(records, stack, nice, starter) == kSplitThreadsFailed) return kSplitThreadsFailed;

    // Until every worker has ended, one has mated, or this thread is told
    // to stop (by the problem's run state or its own context).
    bool mate = false, failed = false, stopped = false;
    for (;;) {
        unsigned done = 0;
        for (TMultithreadingLevelParamFFM& rec : records) {
            if (rec.m_chState.load() != kWorkerDone) continue;
            ++done;
            if (rec.m_chResult.load() == 1) mate = true;
            if (rec.m_bSearchFailed) failed = true;
        }
        if (mate || done == n) break;
        if (node_support::IsStopFor(solveRun, ctx.m_shWorkerId) || node_support::LoadPause(ctx) >= 2 || ctx.m_byAbandonCount.load() != 0) {
            stopped = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    CancelFFMWorkers(records);
    WaitForFFMWorkers(records);
    // A worker's skip cut its line short: what the split answers proves
    // nothing either, so the lines above this node store nothing.
    for (const TMultithreadingLevelParamFFM& rec : records)
        if (rec.m_chState.load() == kWorkerDone && rec.m_bResultCutBySkip) ctx.m_bResultCutBySkip = true;
    // Read afresh for every worker: a display that takes its callback away
    // meanwhile gets no further notice.
    for (TMultithreadingLevelParamFFM& rec : records) {
        const TProgressTextCallback callback = g_pfnProgressTextCallback.load(std::memory_order_acquire);
        if (callback == nullptr) break;
        if (rec.m_pBoardCopy != nullptr) callback(nullptr, rec.m_pBoardCopy->m_pSearchContext->m_pPlyStack);
    }
    if (mate) return 1;
    if (stopped) return 0;
    // A worker whose search failed may have dropped moves it had taken.
    if (failed) return kSplitThreadsFailed;
    return 0;
}

}  // namespace ffm
