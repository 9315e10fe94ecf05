// The multi-threaded solve run: key-move threads over the shared root list.
//
// Lock order: the start board's m_cs (the run's shared state) before the
// problem's own lock (ProblemAddKeyMove reports keys under m_cs).
#include "search/multithread_solve.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>

#include "board/chess_exception.h"
#include "core/search_context.h"
#include "core/special_heuristic.h"
#include "platform/clock.h"
#include "platform/system_info.h"
#include "platform/thread.h"
#include "search/engine_threads.h"
#include "search/forced_mate/first_move_loop.h"
#include "search/key_proof.h"
#include "search/mate_search.h"
#include "search/moves_log.h"
#include "search/node_members.h"
#include "search/problem_link.h"
#include "search/relaxation.h"
#include "search/solve_root.h"
#include "search/solve_stages.h"
#include "search/tablebase_keys.h"

namespace {

std::atomic<uint32_t> g_nKeyMoveThreads{0};

constexpr size_t kNone = std::numeric_limits<size_t>::max();

// What the key-move threads of one run share (under the start board's m_cs).
struct TKeyMoveRun {
    TMultiThreadChessboard& root;
    TChessProblem* problem;
    TSolveRun* solveRun;
    uint16_t plies;
    bool allSolutions;
    bool logMoves;
    solve_root::TRunWatch* watch;
    TKeyProof* proof;
    uint8_t maxThreadsPerSplit;

    TKeyMoveRun(TMultiThreadChessboard& r, TChessProblem* p, uint16_t n, bool all, bool log, solve_root::TRunWatch* w,
                TKeyProof* kp, uint8_t perSplit)
        : root(r), problem(p), solveRun(RunOf(r)), plies(n), allSolutions(all), logMoves(log), watch(w), proof(kp),
          maxThreadsPerSplit(perSplit) {}

    size_t next = 0;        // next index of the root list to hand out
    size_t limit = kNone;   // one solution: the first key found so far; later moves are given up
    size_t searched = 0;
    std::vector<int8_t> result;            // per root move: -1 open, 0 no key, 1 key
    std::vector<size_t> current;           // per thread: the index it searches, kNone
    std::vector<TSearchContext*> contexts;  // per thread, while it runs
    bool stopped = false;
    bool doubtful = false;  // some "no mate" of the pass rests on a cut or an estimate
    std::exception_ptr error;

    // The searches of the threads working on moves after `index` are given up
    // (their nodes answer "no mate" at once and store nothing).
    void AbandonAfter(size_t index) {
        for (size_t t = 0; t < current.size(); ++t)
            if (current[t] != kNone && current[t] > index && contexts[t] != nullptr) contexts[t]->m_byPause = 2;
    }
};

// Owns a key-move thread's copy of the start board and its context.
struct TKeyMoveBoard {
    TChessboard board;
    explicit TKeyMoveBoard(const TChessboard& root) : board(root) {
        board.m_pSearchContext = nullptr;
        board.m_pSearchContext = new TSearchContext(&board);
        board.m_pSearchContext->m_pOwnerBoard = &board;
        board.m_pSearchContext->m_pRun = RunOf(root);
    }
    ~TKeyMoveBoard() { board.FreeSearchContext(); }
    TKeyMoveBoard(const TKeyMoveBoard&) = delete;
    TKeyMoveBoard& operator=(const TKeyMoveBoard&) = delete;
};

// SolveKeyMoveWorker and SolveKeyMoveWorkerLogging: takes root moves until
// none is left, the run stops, or (one solution) a key before them is known.
template <bool Logging>
void SolveKeyMoveWorkerT(TKeyMoveRun& run, unsigned index) {
    TChessProblem* problem = run.problem;
    TSolveRun* const solveRun = run.solveRun;
    const int16_t worker = static_cast<int16_t>(index);
    TKeyMoveBoard own(run.root);
    TChessboard& board = own.board;
    TSearchContext& ctx = *board.m_pSearchContext;
    ctx.ResetPositionData(true);
    solve_root::InheritPassState(ctx, *run.root.m_pSearchContext);
    ctx.m_shWorkerId = worker;
    ctx.m_byMaxThreadsPerSplit = run.maxThreadsPerSplit;
    ctx.m_nStartHeuristics = board.m_nHeuristics;
    ctx.m_pLineRootBoard = &board;
    ctx.m_llLastProgressTick = platform::GetTickCount64();
    solve_root::TRootSolveCount running;
    {
        std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
        run.contexts[index] = &ctx;
    }
    struct TUnregister {
        TKeyMoveRun& run;
        unsigned index;
        TSearchContext& ctx;
        ~TUnregister() {
            run.watch->ForgetLine(&ctx);
            std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
            run.contexts[index] = nullptr;
            run.current[index] = kNone;
        }
    } unregister{run, index, ctx};

    for (;;) {
        size_t i;
        TMove move;
        {
            std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
            const size_t end = std::min(run.root.m_vRootMoves.size(), run.limit);
            if (run.stopped || run.next >= end) break;
            i = run.next++;
            move = run.root.m_vRootMoves[i];
            run.current[index] = i;
        }
        if (!solve_root::WaitWhilePaused(solveRun, worker)) {
            std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
            run.stopped = true;
            break;
        }
        // A pass with the forced-mate heuristic ("First run FindForcedMate")
        // tries the forcing lines first; the full search follows when they
        // prove nothing.
        const bool forcedMate = run.plies > 1 && (board.m_nHeuristics & SH_FINDFORCEDMATE) != 0 &&
                                ffm::ForcedMateProvesKeyMove(board, move);
        TChessboard* child = PrepareChild(board);
        if (child == nullptr) break;
        bool mate = false, doubtful = false;
        bool made = child->MakeWhiteMove(move) != MOVE_REFUSED;
        if (made) {
            ctx.m_LineKeyMove = move;
            // The line's first move opens the moves log with the pass line.
            if constexpr (Logging) LogMoveToMovesLogger(*child, nullptr, true);
            run.watch->SetLine(*child);
            AddPositionCountTo(solveRun, 1);
            int8_t answer;
            if (forcedMate)
                answer = NODE_MATE;
            else if (run.plies == 1)
                answer = solve_root::IsMateAfterWhiteMove(*child) ? NODE_MATE : NODE_NO_MATE;
            else
                answer = Logging ? FindMateBlackToMoveLogging(*child) : FindMateBlackToMove(*child);
            mate = answer == NODE_MATE;
            doubtful = !mate && answer != NODE_NO_MATE;
            if (mate && !run.proof->Confirm(board, move, run.plies)) {
                // Not a key: the pass's verdict on the move is left open.
                mate = false;
                doubtful = true;
            }
            if (ctx.m_bClearStopWhenDone) {
                // A node stopped this key move for this thread only.
                ClearRunStateOf(solveRun);
                ctx.m_bClearStopWhenDone = false;
            }
        }
        bool skipped = false, requeue = false;
        if (made && solve_root::IsRootSkipPending(solveRun, run.plies, worker)) {
            // The move's search was abandoned: no mate proves nothing; unless
            // skipped, the move is searched again after the others.
            const uint8_t mode = solve_root::ServeRootSkipRequest(solveRun, worker);
            skipped = !mate;
            requeue = !mate && mode != 0;
        }
        {
            std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
            run.current[index] = kNone;
            if (requeue) {
                run.root.m_vRootMoves.push_back(move);
                run.result.push_back(-1);
            } else if (!skipped && (run.allSolutions || i < run.limit)) {
                // A key whose search ends after a stop for all threads (the
                // user's, or STOPONDUAL and the like after an earlier key)
                // comes after the end of the run, as on one thread.
                if (mate && run.allSolutions && IsStopForThread(solveRun, RUNSTATE_ALL_THREADS)) mate = false;
                run.result[i] = mate ? 1 : 0;
                run.doubtful = run.doubtful || doubtful;
                ++run.searched;
                if (mate && run.allSolutions) {
                    // Under the run's lock: the stop rules see the keys one by one.
                    ProblemAddKeyMove(problem, move, FormatMoveOnBoard(run.root, move));
                } else if (mate) {
                    run.limit = i;
                    run.AbandonAfter(i);
                }
            }
            SetProgressPercentOf(solveRun, 100.0f * float(run.searched) /
                                                   float(std::max<size_t>(run.root.m_vRootMoves.size(), 1)));
        }
        if (IsStopForThread(solveRun, worker)) {
            std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
            run.stopped = true;
            break;
        }
    }
    // The pass of this thread is over; the run relaxes the root's mask.
    const TProgressTextCallback callback = g_pfnProgressTextCallback.load(std::memory_order_acquire);
    if (callback != nullptr) callback(nullptr, ctx.m_pPlyStack);
}

void SolveKeyMoveWorker(TKeyMoveRun& run, unsigned index) { SolveKeyMoveWorkerT<false>(run, index); }
void SolveKeyMoveWorkerLogging(TKeyMoveRun& run, unsigned index) { SolveKeyMoveWorkerT<true>(run, index); }

void KeyMoveThreadProc(TKeyMoveRun* run, unsigned index) {
    g_nKeyMoveThreads.fetch_add(1, std::memory_order_relaxed);
    try {
        if (run->logMoves)
            SolveKeyMoveWorkerLogging(*run, index);
        else
            SolveKeyMoveWorker(*run, index);
    } catch (...) {
        // The other threads give up; the run throws this once all ended.
        std::lock_guard<platform::CriticalSection> lock(run->root.m_cs);
        if (!run->error) run->error = std::current_exception();
        run->stopped = true;
        for (TSearchContext* c : run->contexts)
            if (c != nullptr) c->m_byPause = 2;
    }
    g_nKeyMoveThreads.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace

// ------------------------------------------------------------ the pool

struct TKeyMoveThreadPool::TWorker {
    platform::Thread m_Thread;
    size_t m_nStack = 0;
    int m_nNice = 0;
    const std::function<void(unsigned)>* m_pJob = nullptr;  // set while busy
    unsigned m_nIndex = 0;
};

TKeyMoveThreadPool::TKeyMoveThreadPool() = default;

TKeyMoveThreadPool::~TKeyMoveThreadPool() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStop = true;
    }
    m_Wake.notify_all();
    for (auto& w : m_vWorkers)
        if (w->m_Thread.joinable()) w->m_Thread.join();
}

size_t TKeyMoveThreadPool::ThreadsStarted() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_vWorkers.size();
}

void TKeyMoveThreadPool::WorkerLoop(TWorker& worker) {
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        m_Wake.wait(lock, [&] { return m_bStop || worker.m_pJob != nullptr; });
        if (worker.m_pJob == nullptr) return;  // stopped while parked
        const std::function<void(unsigned)>& job = *worker.m_pJob;
        const unsigned index = worker.m_nIndex;
        lock.unlock();
        job(index);  // the job keeps its own exceptions
        lock.lock();
        worker.m_pJob = nullptr;
        if (--m_nBusy == 0) m_Done.notify_all();
    }
}

unsigned TKeyMoveThreadPool::Run(unsigned n, size_t stack, int nice, const std::function<bool()>& wanted,
                                 const std::function<void(unsigned)>& job) {
    const int64_t start = StageClockNs();
    std::vector<int64_t> ended(n, 0);
    const std::function<void(unsigned)> timed = [&](unsigned i) {
        job(i);
        ended[i] = StageClockNs();
    };
    unsigned started = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (i > 0 && !wanted()) break;
        std::unique_lock<std::mutex> lock(m_Mutex);
        TWorker* idle = nullptr;
        for (auto& w : m_vWorkers)
            if (w->m_pJob == nullptr && w->m_nStack >= stack && w->m_nNice == nice) {
                idle = w.get();
                break;
            }
        if (idle == nullptr) {
            lock.unlock();
            TStageClock clock(STAGE_THREAD_START);
            auto w = std::make_unique<TWorker>();
            w->m_nStack = stack;
            w->m_nNice = nice;
            TWorker* raw = w.get();
            try {
                raw->m_Thread = platform::Thread([this, raw] { WorkerLoop(*raw); }, stack, nice);
            } catch (const std::exception&) {
                break;  // the threads started share the moves
            }
            g_SolveStages.m_llThreadsStarted.fetch_add(1, std::memory_order_relaxed);
            lock.lock();
            m_vWorkers.push_back(std::move(w));
            idle = raw;
        }
        idle->m_nIndex = i;
        idle->m_pJob = &timed;
        ++m_nBusy;
        ++started;
        lock.unlock();
        m_Wake.notify_all();
    }
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Done.wait(lock, [&] { return m_nBusy == 0; });
    }
    // The part of the pass each thread spent without a first move to search.
    const int64_t end = StageClockNs();
    for (unsigned i = 0; i < started; ++i) {
        const int64_t idle = end - ended[i];
        g_SolveStages.m_llKeyMoveNs.fetch_add(end - start, std::memory_order_relaxed);
        g_SolveStages.m_llKeyMoveIdleNs.fetch_add(idle, std::memory_order_relaxed);
        const unsigned k = std::min(i, TSolveStageTotals::kThreads - 1);
        g_SolveStages.m_aKeyMoveThreadNs[k].fetch_add(end - start, std::memory_order_relaxed);
        g_SolveStages.m_aKeyMoveThreadIdleNs[k].fetch_add(idle, std::memory_order_relaxed);
    }
    return started;
}

// ------------------------------------------------------------ the run

uint8_t ThreadCountRequest(const TChessboard& root, uint16_t plies) {
    const TProblemSearchSettings settings = ProblemSearchSettings(root.m_pProblem);
    const int16_t threads = static_cast<const TMultiThreadChessboard&>(root).GetThreadCount();
    if (settings.m_byThreadLevels < 2 || settings.m_bSolvingFromCurrentPosition || threads < 1) return 0;
    // The first nodes that could split below the key moves: White's second
    // move, 13 half-moves left at least (11 with search flag 0x20).
    const int lowest = (root.m_shSearchFlags & 0x20) ? 11 : 13;
    if (plies >= 2 + lowest) return 0;
    const uint32_t power = ThreadLayoutPower({static_cast<uint8_t>(threads), settings.m_byThreadLevels});
    const uint32_t wanted = std::min<uint32_t>(power, 255);
    return wanted > static_cast<uint32_t>(threads) ? static_cast<uint8_t>(wanted) : uint8_t(0);
}

uint32_t RunningKeyMoveThreads() { return g_nKeyMoveThreads.load(std::memory_order_relaxed); }

static int SolveMultithreadedRun(TMultiThreadChessboard& root, uint16_t plies, TMoveList& keyMoves,
                                 const TSolveArgs& args) {
    if (root.m_pSearchContext == nullptr) throw ChessException("The solve run needs a position that owns a search context");
    if ((plies & 1) == 0 || plies > MAX_PLIES)
        throw ChessException("The solve run needs White to move and at most 599 half-moves");
    TChessProblem* problem = root.m_pProblem;
    TSolveRun* const solveRun = RunOf(root);
    if (args.m_pbTimeLimitHit) *args.m_pbTimeLimitHit = false;
    if (args.m_pbStopped) *args.m_pbStopped = false;
    if (args.m_pbyRequestedThreads) *args.m_pbyRequestedThreads = 0;

    // Too short a stipulation for splits below the first level: the engine
    // asks for the threads of all its levels as key-move threads instead.
    if (const uint8_t wanted = ThreadCountRequest(root, plies); wanted != 0 && args.m_pbyRequestedThreads) {
        *args.m_pbyRequestedThreads = wanted;
        return 0;
    }
    const solve_root::TRunPlies runPlies(root, plies);
    const solve_root::TRunMask runMask(root);
    TSearchContext& context = *root.m_pSearchContext;
    solve_root::ResetRootContext(context);
    context.m_pLineRootBoard = &root;

    const unsigned threads = static_cast<unsigned>(std::max<int16_t>(root.GetThreadCount(), 1));
    const uint64_t startTick = platform::GetTickCount64();
    if (args.m_bChooseHeuristics) solve_root::ChooseRootHeuristics(root, args.m_pRootCandidates);
    const std::vector<TMove> moves = solve_root::BuildRootMoveList(root);
    solve_root::TPassPlan plan = solve_root::StartPasses(root, startTick);
    SetProgressPercentOf(solveRun, 0.0f);

    // Material that cannot force a mate needs no search.
    if (root.IsMatePossibleWithMaterial() == 0) {
        SetProgressPercentOf(solveRun, 100.0f);
        return 0;
    }

    const bool allSolutions =
        args.m_bySolveMode == 0 ? ProblemWantsAllSolutions(problem) : (args.m_bySolveMode & 2) != 0;
    solve_root::TRunWatch watch(solveRun, SolvingTimeLimit.load(std::memory_order_acquire), startTick);
    TKeyProof proof(args.m_pProvenKeys);
    std::unique_ptr<TKeyMoveThreadPool> ownPool;
    if (args.m_pKeyMoveThreads == nullptr) ownPool = std::make_unique<TKeyMoveThreadPool>();
    TKeyMoveThreadPool& pool = args.m_pKeyMoveThreads != nullptr ? *args.m_pKeyMoveThreads : *ownPool;
    int found = 0;
    bool stopped = false;
    for (;;) {
        proof.StartPass(root);
        root.m_vRootMoves = solve_root::PassRootMoves(root, plan, moves, keyMoves.m_vMoves);
        TKeyMoveRun run(root, problem, plies, allSolutions, args.m_bLogMoves, &watch, &proof,
                        static_cast<uint8_t>(std::max<unsigned>(threads & 0xFF, 1)));
        run.result.assign(root.m_vRootMoves.size(), -1);
        run.current.assign(threads, kNone);
        run.contexts.assign(threads, nullptr);
        {
            TStageClock clock(STAGE_PASSES);
            const TProblemSearchSettings settings = ProblemSearchSettings(problem);
            // A thread joins the pass only while first moves are left for it.
            const auto wanted = [&run] {
                std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
                return !run.stopped && run.next < std::min(run.root.m_vRootMoves.size(), run.limit);
            };
            const unsigned started =
                pool.Run(threads, platform::StackSizeForPlies(plies), ThreadNiceOffset(settings.m_nThreadPriority),
                         wanted, [&run](unsigned t) { KeyMoveThreadProc(&run, t); });
            if (started == 0) KeyMoveThreadProc(&run, 0);
        }
        if (run.error) {
            watch.Finish();
            std::rethrow_exception(run.error);
        }
        for (size_t i = 0; i < run.result.size(); ++i) {
            if (run.result[i] != 1) continue;
            const TMove key = root.m_vRootMoves[i];
            keyMoves.Push(key);
            ++found;
            if (!run.allSolutions) {
                // The first key is reported once it is known to be the first.
                ProblemAddKeyMove(problem, key, FormatMoveOnBoard(root, key));
                break;
            }
        }
        stopped = run.stopped;
        if (stopped || watch.Hit()) break;
        if (!solve_root::NextPass(root, plan, plies, allSolutions || found == 0, run.doubtful)) break;
        PassStartingOf(solveRun, platform::GetTickCount64(), plan.m_llExpectedPasses);
        SetProgressPercentOf(solveRun, 0.0f);
    }
    watch.Finish();
    if (args.m_pbTimeLimitHit) *args.m_pbTimeLimitHit = watch.Hit();
    if (args.m_pbStopped) *args.m_pbStopped = stopped;
    if (args.m_pbPass2Skipped) *args.m_pbPass2Skipped = plan.m_bPass2Skipped;
    if (found > 0) return found;
    return stopped ? -1 : 0;
}

int SolveMultithreaded(TMultiThreadChessboard& root, uint16_t plies, TMoveList& keyMoves, const TSolveArgs& args) {
    return RunWithTablebaseFallback(args,
                                    [&](const TSolveArgs& a) { return SolveMultithreadedRun(root, plies, keyMoves, a); });
}
