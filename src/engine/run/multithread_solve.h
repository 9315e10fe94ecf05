#pragma once
// The multi-threaded solve run: one key-move thread per thread of the run,
// each taking White's first moves from the shared root list and searching
// them as the single-thread run does; the nodes of the multithreading levels
// below split again over worker threads (engine/run/thread_split.h). A thread
// with no first move left searches first moves ahead for the passes to come
// (g_bLetAnalyzeTheSameMoveInTwoThreads), then joins those splits until the
// pass is over.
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

#include "engine/predicates/chessboard.h"
#include "engine/run/search_context.h"
#include "platform/spin_lock.h"
#include "platform/system_info.h"
#include "engine/run/solve_root.h"
#include "engine/run/solve_run.h"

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

// A key-move thread's copy of the start board with the search context it
// owns. The pool keeps one per thread index of a run, so that a pass does
// not allocate and zero a 600-board ply stack per thread.
struct TKeyMoveBoard {
    TChessboard board;
    explicit TKeyMoveBoard(const TChessboard& root);
    ~TKeyMoveBoard();
    TKeyMoveBoard(const TKeyMoveBoard&) = delete;
    TKeyMoveBoard& operator=(const TKeyMoveBoard&) = delete;
    // The board becomes a copy of `root` again, its context as a new one's
    // (data part reset; the ply stack keeps what it held, since every slot
    // is written before it is read).
    void Reset(const TChessboard& root);
    // The end of a pass for this board: what the context holds is let go as
    // when it is freed (the window's observation, an own moves log, lists).
    void Release();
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
    // bytes of stack at nice offset `nice`, each job on a thread of its own.
    // Job 0 runs on the calling thread when it would run there as on a
    // thread of the pool (offset 0, half that stack still free); the caller
    // then searches instead of waking a thread and waiting for it. A job
    // after the first is handed out only while `wanted()` holds, and only
    // by a job that has started: each job's thread wakes the next two, so
    // threads join a pass as fast as they arrive, and a pass that its first
    // threads end sooner wakes no more. Once the jobs that run have
    // all ended, `wanted()` is asked again: when it no longer holds, the
    // jobs whose threads have not yet started them are taken back and never
    // run. `wanted` is asked on the jobs' threads and the caller's, at times
    // together. Returns once every job handed out has ended or was taken
    // back: the number that ran, 0 when no thread could be had.
    unsigned Run(unsigned n, size_t stack, int nice, const std::function<bool()>& wanted,
                 const std::function<void(unsigned)>& job);

    // Called by a running job: hands out the next job when none handed out
    // waits for its thread and `wanted()` holds (a pass that did not want
    // more threads when its jobs started may want them later).
    void WakeNext();

    // Threads the pool has started so far.
    size_t ThreadsStarted() const;

    // The board of thread index `index`, a copy of `root` with a context as
    // a new one's; kept from one pass to the next. Only the job of that
    // index uses it while a pass runs.
    TKeyMoveBoard& BoardFor(unsigned index, const TChessboard& root);

private:
    struct TWorker;
    struct TPass;
    void WorkerLoop(TWorker& worker);
    // Hands job `pass.m_nNext` out (under m_Mutex, released on return) to
    // a parked thread or a new one; false when no thread could be had.
    // `fromPoolThread`: a new thread inherits the nice value of the thread
    // that starts it, which already has the offset.
    bool HandOutNext(std::unique_lock<std::mutex>& lock, bool fromPoolThread);
    // A job that starts hands out the next two while wanted.
    void HandOutAfterStart();

    mutable std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_bStop = false;
    unsigned m_nBusy = 0;     // jobs handed out and not ended
    unsigned m_nRunning = 0;  // of those, the ones that run
    unsigned m_nEnded = 0;    // jobs ended since the pass last asked whether work is left
    TPass* m_pPass = nullptr;  // the pass that runs (one at a time)
    std::vector<std::unique_ptr<TWorker>> m_vWorkers;
    std::vector<std::unique_ptr<TKeyMoveBoard>> m_vBoards;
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

// The LetAnalyzeTheSameMoveInTwoThreads setting (on by default). On, a
// key-move thread of a pass under heuristics (mates in five and more, all
// solutions wanted) that finds no first move left to take searches one that a later pass of the
// relaxation sequence will search, under that pass's mask, beside the
// thread that searches it in this pass; the later pass takes that verdict
// instead of searching the move again. Keys found so are proven exactly as
// any other. Off, each pass searches its own first moves only.
extern std::atomic<bool> g_bLetAnalyzeTheSameMoveInTwoThreads;
