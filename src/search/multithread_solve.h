#pragma once
// The multi-threaded solve run: one key-move thread per thread of the run,
// each taking White's first moves from the shared root list and searching
// them as the single-thread run does; the nodes of the multithreading levels
// below split again over worker threads (search/thread_split.h). A thread
// with no first move left joins those splits until the pass is over.
//
// Answers are those of the single-thread run: with all solutions wanted
// every key is found and reported as it is proven; with one solution the
// key is the first one of the root list, as a single thread meets it (a
// mate found at index k abandons the moves after k; the ones before k are
// searched to the end, and the key is reported once it is the first).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "core/chessboard.h"
#include "core/search_context.h"
#include "platform/spin_lock.h"
#include "platform/system_info.h"
#include "search/solve_root.h"
#include "search/solve_run.h"

// The start position of a problem solved with several threads: the root
// board (owning a search context of its own, its owner and line root) with
// the thread count it serves.
class TMultiThreadChessboard : public TChessboard {
public:
    // A copy of `root` (squares, line of play, problem) for `threads`
    // key-move threads. (Defined here: the problem record owns one without
    // linking the run.)
    TMultiThreadChessboard(const TChessboard& root, int16_t threads)
        : TChessboard(root),
          m_shProcessorCores(static_cast<uint16_t>(platform::GetPhysicalCoreCount())),
          m_shThreadCount(threads) {
        m_pSearchContext = nullptr;
        m_pSearchContext = new TSearchContext(this);
        m_pSearchContext->m_pOwnerBoard = this;
        if (root.m_pSearchContext != nullptr) m_pSearchContext->m_pRun = root.m_pSearchContext->m_pRun;
        // The run keeps the forced-mate settings given the problem's root.
        if (root.m_pSearchContext != nullptr) solve_root::CopyForcedMateSettings(*m_pSearchContext, *root.m_pSearchContext);
    }
    ~TMultiThreadChessboard() { FreeSearchContext(*this); }
    TMultiThreadChessboard(const TMultiThreadChessboard&) = delete;
    TMultiThreadChessboard& operator=(const TMultiThreadChessboard&) = delete;

    // m_nPrevThreadCount = the count in force until now, then the new one.
    void SetThreadCount(int16_t threads) {
        m_nPrevThreadCount.store(static_cast<uint32_t>(static_cast<int32_t>(m_shThreadCount.load())),
                                 std::memory_order_release);
        m_shThreadCount.store(threads, std::memory_order_release);
    }
    int16_t GetThreadCount() const { return m_shThreadCount.load(std::memory_order_acquire); }
    // The count before the engine's last change (aliases m_nSavedThreadCount,
    // m_nSplitThreadLimit, m_nPrevThreads, m_nPreviousThreadCount); 0 none.
    uint32_t GetPrevThreadCount() const { return m_nPrevThreadCount.load(std::memory_order_acquire); }

    uint16_t m_shProcessorCores;
    // The root list of the running pass (under m_cs).
    std::vector<TMove> m_vRootMoves;
    platform::CriticalSection m_cs{64000};

private:
    std::atomic<int16_t> m_shThreadCount;
    std::atomic<uint32_t> m_nPrevThreadCount{0};
};

// Key-move threads kept for a whole solve (its passes, its mirror pass and
// a run again with the thread count the engine asked for): a pass hands its
// jobs to parked threads and starts new ones only while its first moves are
// not all taken, so a short pass costs neither a thread per job nor a
// thread start per pass. Every thread ends with the pool.
class TKeyMoveThreadPool {
public:
    TKeyMoveThreadPool();
    ~TKeyMoveThreadPool();
    TKeyMoveThreadPool(const TKeyMoveThreadPool&) = delete;
    TKeyMoveThreadPool& operator=(const TKeyMoveThreadPool&) = delete;

    // Runs job(i) for i = 0, 1, ... n - 1 on threads of at least `stack`
    // bytes of stack at nice offset `nice`, each job on a thread of its own;
    // a job after the first is handed out only while `wanted()` holds. Once
    // the jobs that run have all ended, `wanted()` is asked again: when it
    // no longer holds, the jobs after the first whose threads have not yet
    // started them are taken back and never run. Returns once every job handed out has ended
    // or was taken back: the number that ran, 0 when no thread could be had.
    unsigned Run(unsigned n, size_t stack, int nice, const std::function<bool()>& wanted,
                 const std::function<void(unsigned)>& job);

    // Threads the pool has started so far.
    size_t ThreadsStarted() const;

private:
    struct TWorker;
    void WorkerLoop(TWorker& worker);

    mutable std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_bStop = false;
    unsigned m_nBusy = 0;     // jobs handed out and not ended
    unsigned m_nRunning = 0;  // of those, the ones that run
    unsigned m_nEnded = 0;    // jobs ended since the pass last asked whether work is left
    std::vector<std::unique_ptr<TWorker>> m_vWorkers;
};

// Multi-threaded solve of `root` for a mate within `plies` half-moves, with
// root.GetThreadCount() key-move threads (one works as a single-thread run).
// Results as SolveSingleThread; the keys are listed in root-list order. An
// exception of any thread's search is thrown again once every thread ended.
// With args.m_pbyRequestedThreads set, a run that asks for another thread
// count (ThreadCountRequest) returns 0 at once with the count there.
int SolveMultithreaded(TMultiThreadChessboard& root, uint16_t plies, TMoveList& keyMoves, const TSolveArgs& args = {});

// The thread count the run asks for instead of root's (0 none): when the
// stipulation is too short for any node below the key moves to split (White's
// second move would have fewer than 13 half-moves left, 11 with search flag
// 0x20), the threads of all the multithreading levels, n + n^2 + ..., at most
// 255, become key-move threads on one level. The driver that accepts runs
// again with that count and one level; the former count then caps the
// workers of every split (m_nPrevThreadCount).
uint8_t ThreadCountRequest(const TChessboard& root, uint16_t plies);

// A first move's search time in a pass.
struct TFirstMoveTime {
    TMove m_Move;
    int64_t m_llNs = 0;
};
// The order in which the key-move threads take the indices of `moves`, the
// root list of a pass. A pass ends with its longest first move, so with all
// solutions wanted the moves the pass before took longest start first (those
// it did not time before all others); the root list's order stays among
// equals, and with one solution wanted it is kept whole, since the moves
// after the key are searched in vain.
std::vector<size_t> KeyMoveHandOutOrder(const std::vector<TMove>& moves, const std::vector<TFirstMoveTime>& lastPass,
                                        bool allSolutions);

// Key-move threads running now.
uint32_t RunningKeyMoveThreads();
