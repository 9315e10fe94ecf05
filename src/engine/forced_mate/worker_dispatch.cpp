/*
 * Starts one worker per record of a forced-mate split, holds them all back until the last thread
 * exists, then releases, waits for or cancels them. WriteNodeSettings must have filled a record
 * before its release, because the worker picks its node member from those fields. After the start
 * both sides talk through the record's atomic state byte, and WaitForFFMWorkers sleeps on it until
 * it reads done or cancelled. Cancelling a running worker goes another way, through the pause byte
 * of its own search context.
 */
#include "engine/forced_mate/worker_dispatch.h"

#include <atomic>
#include <system_error>

#include "engine/run/search_context.h"
#include "engine/forced_mate/detail/worker_dispatch_body.h"
#include "engine/mate/node_context.h"
#include "engine/run/solve_stages.h"

namespace ffm {

static_assert(kThreadDispatchers<ForcedMateNodes>.size() == 60, "10 levels x 3 VerifyHeuristics x log");
static_assert(kNodeGrid<ForcedMateNodes>.size() == 720);

unsigned FindMateMultithreadingLevelThreadProcFFM(void* record) { return ThreadProcFFM<ForcedMateNodes>(record); }

void WriteNodeSettings(TMultithreadingLevelParamFFM& record, const NodeSettings& s) {
    record.m_chFFMLevel = s.level;
    record.m_chVerifyHeuristics = s.verify;
    record.m_bMovesLogger = s.log;
    record.m_bUseTemporaryRegister = s.reg != Reg::Off;
    record.m_bExtraPruningTest = s.extraPruning;
    record.m_shLookForQuickerMateDepth = s.qmDepth;
}

uint8_t StartFFMWorkers(TFFMThreadParams& records, size_t stackSize, int niceOffset, const TThreadStarter& starter,
                        TWorkerProc proc) {
    size_t started = 0;
    for (TMultithreadingLevelParamFFM& record : records) {
        try {
            if (starter) {
                // The body holds a reference to the record, so the record must stay in place until
                // the thread has ended.
                record.m_hThread = starter([proc, &record] { proc(&record); }, stackSize, niceOffset);
            } else {
                // A long solve splits by the thousand: the workers run on
                // pooled threads, each body begun as on a new thread.
                bool fresh = false;
                record.m_hThread = platform::Thread::Pooled(
                    [proc, &record] {
                        // A pooled thread may have run an earlier worker, whose tally would
                        // otherwise be carried into this one.
                        node_support::PositionTally() = 0;
                        proc(&record);
                    },
                    stackSize, niceOffset, &fresh);
                if (fresh) g_SolveStages.m_llThreadsStarted.fetch_add(1, std::memory_order_relaxed);
            }
        } catch (const std::system_error&) {
            // The records from the failing one on keep kWorkerWaiting, so WaitForFFMWorkers would
            // block on them after kSplitThreadsFailed.
            break;
        }
        record.m_dwThreadId = static_cast<uint32_t>(record.m_hThread.Id());
        ++started;
    }
    const bool failed = started < records.size();
    // All together: released only once every thread exists.
    for (size_t i = 0; i < started; ++i) {
        records[i].m_chState.exchange(failed ? kWorkerCancelled : kWorkerReleased);
        records[i].m_chState.notify_all();
    }
    if (!failed) return 0;
    for (size_t i = 0; i < started; ++i) records[i].m_hThread.join();
    return kSplitThreadsFailed;
}

void WaitForFFMWorkers(TFFMThreadParams& records) {
    for (TMultithreadingLevelParamFFM& record : records)
        for (uint8_t s = record.m_chState.load(); s != kWorkerDone && s != kWorkerCancelled; s = record.m_chState.load())
            record.m_chState.wait(s);
}

void CancelFFMWorkers(TFFMThreadParams& records) {
    for (TMultithreadingLevelParamFFM& record : records)
        if (record.m_pBoardCopy != nullptr && record.m_pBoardCopy->m_pSearchContext != nullptr)
            record.m_pBoardCopy->m_pSearchContext->m_byPause = 2;
}

}  // namespace ffm
