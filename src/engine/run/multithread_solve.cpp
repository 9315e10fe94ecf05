// The multi-threaded solve run: key-move threads over the shared root list.
//
// Lock order: the start board's m_cs (the run's shared state) before the
// problem's own lock (its key-move call reports keys under m_cs).
#include "engine/run/multithread_solve.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <numeric>

#include "board/chess_exception.h"
#include "engine/bookkeeping/material_test.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "platform/clock.h"
#include "platform/system_info.h"
#include "platform/thread.h"
#include "engine/run/engine_threads.h"
#include "engine/forced_mate/first_move_loop.h"
#include "engine/run/key_proof.h"
#include "engine/mate/mate_search.h"
#include "engine/run/moves_log.h"
#include "engine/mate/node_members.h"
#include "engine/run/run_problem_fields.h"
#include "engine/heuristics/relaxation.h"
#include "engine/run/solve_root.h"
#include "engine/run/solve_stages.h"
#include "engine/analysis/tablebase_keys.h"
#include "engine/run/thread_split.h"
#include "engine/bookkeeping/make_move.h"

std::atomic<bool> g_bLetAnalyzeTheSameMoveInTwoThreads{true};

namespace {

std::atomic<uint32_t> g_nKeyMoveThreads{0};
// Set on the pool's threads: a thread one of them starts inherits its nice
// value, which already has the offset.
thread_local bool t_bPoolThread = false;
// Jobs a starting job hands out: with two, a pass has its threads after
// about log2 of their number wake-ups instead of one after the other (on a
// busy machine each wake-up may wait for a processor).
constexpr unsigned kWakesPerStart = 2;

constexpr size_t kNone = std::numeric_limits<size_t>::max();
// The shortest stipulation whose nodes below the first moves may split
// (11 half-moves left at the first of them).
constexpr uint16_t kFewestPliesWithSplits = 13;
// The thread's CPU clock is a system call: the benchmarks' CPU time of the
// first moves is read only where a first move outlasts it by far (mates in
// five and more); shorter runs leave it 0.
constexpr uint16_t kFewestPliesWithMoveCpuTime = 9;
// A first move of a mate in one or two is a mate-in-one test per reply
// (microseconds), and a whole pass takes about a tenth of a millisecond:
// another thread, woken and scheduled, costs more than it saves there. Such
// a pass wakes one only once the tick has moved on twice since it started
// (a millisecond or more); its threads ask again after each first move.
constexpr uint16_t kMostPliesOfAShortPass = 3;
constexpr uint64_t kShortPassWakeAfterTicks = 2;

// The shortest stipulation whose idle key-move threads search first moves
// ahead for the passes to come: below it a whole pass takes milliseconds.
constexpr uint16_t kFewestPliesWithSearchAhead = 9;
// Passes searched ahead of the running one at most.
constexpr size_t kMostPassesAhead = 16;

// A first move's verdict for a pass to come, searched while an earlier pass
// ran (its ordinal in the run, 0 the first).
struct TAheadVerdict {
    size_t m_nPass = 0;
    TMove m_Move;
    bool m_bMate = false;
    bool m_bDoubtful = false;
    int64_t m_llNs = 0;
};

// What the searches ahead of a run keep from one pass to the next.
struct TSearchAhead {
    bool m_bOn = false;
    // The states of the passes after the running one (index j: pass + j + 1).
    std::vector<solve_root::TPassAhead> m_vPasses;
    // The state each pass to come was searched under, by ordinal.
    std::vector<std::pair<size_t, solve_root::TPassAhead>> m_vExpected;
    std::vector<TAheadVerdict> m_vVerdicts;

    // Pass `pass` starts on `root`: verdicts for it and the later passes hold
    // only while the root stands where they were searched; then the states of
    // the passes after it are looked at again.
    void StartPass(TChessboard& root, const solve_root::TPassPlan& plan, uint16_t plies, size_t pass, size_t most) {
        m_vPasses.clear();
        if (!m_bOn) return;
        auto expected = [&](size_t p) -> const solve_root::TPassAhead* {
            for (const auto& e : m_vExpected)
                if (e.first == p) return &e.second;
            return nullptr;
        };
        auto dropFrom = [&](size_t p) {
            std::erase_if(m_vVerdicts, [p](const TAheadVerdict& v) { return v.m_nPass >= p; });
            std::erase_if(m_vExpected, [p](const auto& e) { return e.first >= p; });
        };
        std::erase_if(m_vExpected, [pass](const auto& e) { return e.first < pass; });
        if (const solve_root::TPassAhead* e = expected(pass); e != nullptr && !e->IsStateOf(root)) dropFrom(pass);
        m_vPasses = solve_root::PeekPasses(root, plan, plies, most);
        for (size_t j = 0; j < m_vPasses.size(); ++j) {
            const size_t p = pass + j + 1;
            const solve_root::TPassAhead* e = expected(p);
            if (e != nullptr && e->IsSameAs(m_vPasses[j])) continue;
            dropFrom(p);
            solve_root::TPassAhead copy(m_vPasses[j].m_Board);
            solve_root::InheritPassState(*copy.m_pState, *m_vPasses[j].m_pState);
            m_vExpected.emplace_back(p, std::move(copy));
        }
    }
};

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
    TKeyMoveThreadPool& pool;  // keeps the threads' boards

    TKeyMoveRun(TMultiThreadChessboard& r, TChessProblem* p, uint16_t n, bool all, bool log, solve_root::TRunWatch* w,
                TKeyProof* kp, uint8_t perSplit, TKeyMoveThreadPool& threads)
        : root(r), problem(p), solveRun(RunOf(r)), plies(n), allSolutions(all), logMoves(log), watch(w), proof(kp),
          maxThreadsPerSplit(perSplit), pool(threads) {}

    std::vector<size_t> order;  // the root list's indices in hand-out order
    size_t next = 0;            // next place in `order` to hand out
    size_t limit = kNone;       // one solution: the first key found so far; later moves are given up
    size_t searched = 0;
    unsigned waiting = 0;  // threads handed the pass that have not yet taken their first move
    uint64_t passStartTick = 0;
    uint64_t wakeAfterTicks = 0;  // no thread is woken before the pass has run this long

    // Whether the pass is too young to wake another thread.
    bool TooYoungToWake() const {
        return wakeAfterTicks > 0 && platform::GetTickCount64() - passStartTick < wakeAfterTicks;
    }
    std::vector<int8_t> result;             // per root move: -1 open, 0 no key, 1 key
    std::vector<int64_t> moveNs;            // per root move: its search's wall time
    std::vector<int64_t> moveStartNs;       // per root move: when its last search started (benchmarks)
    std::vector<int64_t> moveCpuNs;         // per root move: its thread's CPU time on it (benchmarks)
    std::vector<size_t> current;            // per thread: the index it searches, kNone
    std::vector<TSearchContext*> contexts;  // per thread, while it runs
    bool stopped = false;
    bool doubtful = false;  // some "no mate" of the pass rests on a cut or an estimate
    std::exception_ptr error;

    // The next root index to hand out, kNone when none is left; with one
    // solution wanted, moves after a key found are passed over.
    // A move whose verdict was searched ahead is not handed out again.
    size_t TakeNext() {
        while (next < order.size()) {
            const size_t i = order[next++];
            if (i < std::min(root.m_vRootMoves.size(), limit) && result[i] < 0) return i;
        }
        return kNone;
    }
    // The moves still to hand out.
    size_t Remaining() const {
        size_t n = 0;
        for (size_t k = next; k < order.size(); ++k)
            if (order[k] < std::min(root.m_vRootMoves.size(), limit) && result[order[k]] < 0) ++n;
        return n;
    }

    // The searches of the threads working on moves after `index` are given up
    // (their nodes answer "no mate" at once and store nothing).
    void AbandonAfter(size_t index) {
        for (size_t t = 0; t < current.size(); ++t)
            if (current[t] != kNone && current[t] > index && contexts[t] != nullptr) contexts[t]->m_byPause = 2;
    }

    // ---- searches ahead: a thread with no first move left searches one
    // that a later pass will search, under that pass's mask; the later pass
    // takes the verdict as its own search's.
    struct TAheadJob {
        TMove move{};
        size_t level = 0;  // 0 none; else the pass `pass + level`
        bool dropped = false;
    };
    TSearchAhead* ahead = nullptr;  // null: no search ahead in this run
    size_t pass = 0;                // this pass's ordinal in the run
    std::vector<TAheadJob> aheadJobs;  // per thread
    std::vector<int64_t> takenNs;      // per root move: when its search in this pass began, 0 not yet
    std::vector<int64_t> aheadNs;      // per root move: its time in the searches ahead

    const TAheadVerdict* AheadVerdict(size_t p, const TMove& m) const {
        for (const TAheadVerdict& v : ahead->m_vVerdicts)
            if (v.m_nPass == p && TMove::IsSameMove(v.m_Move, m)) return &v;
        return nullptr;
    }
    bool AheadTaken(size_t p, const TMove& m) const {
        for (const TAheadJob& j : aheadJobs)
            if (j.level != 0 && !j.dropped && pass + j.level == p && TMove::IsSameMove(j.move, m)) return true;
        return false;
    }
    // A job for thread `t`: the first move searched longest now (then the
    // ones that took longest) for the nearest pass to come that has no
    // verdict on it; none once a key of this pass ends the run or the run
    // stops.
    bool TakeAhead(unsigned t, TMove& move, size_t& level) {
        if (ahead == nullptr || ahead->m_vPasses.empty() || stopped || error || limit != kNone) return false;
        std::vector<size_t> candidates;
        for (size_t i = 0; i < root.m_vRootMoves.size(); ++i)
            if (result[i] != 1) candidates.push_back(i);
        auto running = [&](size_t i) { return result[i] < 0 && takenNs[i] != 0; };
        std::stable_sort(candidates.begin(), candidates.end(), [&](size_t a, size_t b) {
            if (running(a) != running(b)) return running(a);
            if (running(a)) return takenNs[a] < takenNs[b];
            return moveNs[a] + aheadNs[a] > moveNs[b] + aheadNs[b];
        });
        for (const size_t i : candidates) {
            const TMove& m = root.m_vRootMoves[i];
            for (size_t j = 1; j <= ahead->m_vPasses.size(); ++j) {
                if (const TAheadVerdict* v = AheadVerdict(pass + j, m)) {
                    if (v->m_bMate) break;  // a key then: the passes after it do not search it
                    continue;
                }
                if (AheadTaken(pass + j, m)) continue;
                aheadJobs[t] = {m, j, false};
                move = m;
                level = j;
                return true;
            }
        }
        return false;
    }
    // The searches ahead of `m` for the passes after `after` are given up.
    void DropAheadOf(const TMove& m, size_t after) {
        for (size_t t = 0; t < aheadJobs.size(); ++t) {
            TAheadJob& j = aheadJobs[t];
            if (j.level == 0 || j.dropped || pass + j.level <= after || !TMove::IsSameMove(j.move, m)) continue;
            j.dropped = true;
            if (contexts[t] != nullptr) contexts[t]->m_byPause = 2;
        }
        if (ahead != nullptr)
            std::erase_if(ahead->m_vVerdicts, [&](const TAheadVerdict& v) {
                return v.m_nPass > after && TMove::IsSameMove(v.m_Move, m);
            });
    }
    void DropAllAhead() {
        for (size_t t = 0; t < aheadJobs.size(); ++t) {
            TAheadJob& j = aheadJobs[t];
            if (j.level == 0 || j.dropped) continue;
            j.dropped = true;
            if (contexts[t] != nullptr) contexts[t]->m_byPause = 2;
        }
    }
    // Thread `t`'s search ahead ended (`valid`: it ran to its end); false
    // when it was given up.
    bool EndAhead(unsigned t, bool valid, bool mate, bool doubtful, int64_t ns) {
        TAheadJob job = aheadJobs[t];
        aheadJobs[t] = {};
        if (job.dropped || !valid || stopped) {
            g_SolveStages.m_llAheadDropped.fetch_add(1, std::memory_order_relaxed);
            return !job.dropped;
        }
        g_SolveStages.m_llAheadSearches.fetch_add(1, std::memory_order_relaxed);
        const size_t p = pass + job.level;
        ahead->m_vVerdicts.push_back({p, job.move, mate, doubtful, ns});
        for (size_t i = 0; i < root.m_vRootMoves.size(); ++i)
            if (TMove::IsSameMove(root.m_vRootMoves[i], job.move)) aheadNs[i] += ns;
        if (mate) DropAheadOf(job.move, p);
        return true;
    }
    bool AnyAhead() const {
        return std::any_of(aheadJobs.begin(), aheadJobs.end(), [](const TAheadJob& j) { return j.level != 0; });
    }
};

// SolveKeyMoveWorker and SolveKeyMoveWorkerLogging: takes root moves until
// none is left, the run stops, or (one solution) a key before them is known;
// then, while the run searches ahead, first moves of the passes to come.
template <bool Logging>
void SolveKeyMoveWorkerT(TKeyMoveRun& run, unsigned index) {
    TSolveRun* const solveRun = run.solveRun;
    const int16_t worker = static_cast<int16_t>(index);
    TKeyMoveBoard& own = run.pool.BoardFor(index, run.root);
    struct TRelease {
        TKeyMoveBoard& own;
        ~TRelease() { own.Release(); }
    } release{own};
    TChessboard& board = own.board;
    TSearchContext& ctx = *board.m_pSearchContext;
    // The context as a pass with the root's pass state `state` has it.
    auto setUp = [&](const TSearchContextData& state) {
        ctx.ResetPositionData(true);
        solve_root::InheritPassState(ctx, state);
        ctx.m_shWorkerId = worker;
        ctx.m_byMaxThreadsPerSplit = run.maxThreadsPerSplit;
        ctx.m_nStartHeuristics = board.m_nHeuristics;
        ctx.m_pLineRootBoard = &board;
        ctx.m_llLastProgressTick = platform::GetTickCount64();
    };
    setUp(*run.root.m_pSearchContext);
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
            run.aheadJobs[index] = {};
        }
    } unregister{run, index, ctx};

    // The search of one first move from `board` as it stands.
    struct TOutcome {
        bool noChild = false;  // no ply slot for the child
        bool made = false, mate = false, doubtful = false, skipped = false, requeue = false;
    };
    auto search = [&](TMove move) {
        TOutcome o;
        TFirstMoveSearchClock searching;
        // A pass with the forced-mate heuristic ("First run FindForcedMate")
        // tries the forcing lines first; the full search follows when they
        // prove nothing.
        const bool forcedMate = run.plies > 1 && (board.m_nHeuristics & SH_FINDFORCEDMATE) != 0 &&
                                ffm::ForcedMateProvesKeyMove(board, move, Logging);
        TChessboard* child = PrepareChild(board);
        if (child == nullptr) {
            o.noChild = true;
            return o;
        }
        o.made = MakeWhiteMove(*child, move) != MOVE_REFUSED;
        if (o.made) {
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
            o.mate = answer == NODE_MATE;
            o.doubtful = !o.mate && answer != NODE_NO_MATE;
            searching.End();
            if (o.mate && !run.proof->Confirm(board, move, run.plies)) {
                // Not a key: the pass's verdict on the move is left open.
                o.mate = false;
                o.doubtful = true;
            }
            if (ctx.m_bClearStopWhenDone) {
                // A node stopped this key move for this thread only.
                ClearRunStateOf(solveRun);
                ctx.m_bClearStopWhenDone = false;
            }
        }
        if (o.made && solve_root::IsRootSkipPending(solveRun, run.plies, worker)) {
            // The move's search was abandoned: no mate proves nothing; unless
            // skipped, the move is searched again after the others.
            const uint8_t mode = solve_root::ServeRootSkipRequest(solveRun, worker);
            o.skipped = !o.mate;
            o.requeue = !o.mate && mode != 0;
        }
        return o;
    };

    bool arrived = false;
    size_t i = kNone;
    TMove move{};
    // Under m_cs: the thread's next root move into `i` and `move`; false once
    // its pass is over. A thread records a move's result and takes its next
    // move under one hold of the lock: the moves of a short stipulation take
    // microseconds, and every hold is one more wait for the other threads.
    auto takeNext = [&]() {
        if (!arrived) {
            arrived = true;
            --run.waiting;
        }
        if (run.stopped) return false;
        i = run.TakeNext();
        if (i == kNone) return false;
        move = run.root.m_vRootMoves[i];
        run.current[index] = i;
        if (run.takenNs[i] == 0) run.takenNs[i] = StageClockNs();
        return true;
    };
    bool haveMove;
    {
        std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
        haveMove = takeNext();
    }
    while (haveMove) {
        const int64_t moveStart = StageClockNs();
        const bool timeCpu = run.plies >= kFewestPliesWithMoveCpuTime;
        const int64_t moveCpuStart = timeCpu ? platform::ThreadCpuTimeNs() : 0;
        if (!solve_root::WaitWhilePaused(solveRun, worker)) {
            std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
            run.stopped = true;
            break;
        }
        const TOutcome o = search(move);
        if (o.noChild) break;
        bool mate = o.mate;
        {
            std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
            run.current[index] = kNone;
            run.moveNs[i] += StageClockNs() - moveStart;
            run.moveStartNs[i] = moveStart;
            if (timeCpu) run.moveCpuNs[i] += platform::ThreadCpuTimeNs() - moveCpuStart;
            if (o.requeue) {
                run.order.push_back(run.root.m_vRootMoves.size());
                run.root.m_vRootMoves.push_back(move);
                run.result.push_back(-1);
                run.moveNs.push_back(0);
                run.moveStartNs.push_back(0);
                run.moveCpuNs.push_back(0);
                run.takenNs.push_back(0);
                run.aheadNs.push_back(0);
            } else if (!o.skipped && (run.allSolutions || i < run.limit)) {
                // A key whose search ends after a stop for all threads (the
                // user's, or STOPONDUAL and the like after an earlier key)
                // comes after the end of the run, as on one thread.
                if (mate && run.allSolutions && IsStopForThread(solveRun, RUNSTATE_ALL_THREADS)) mate = false;
                run.result[i] = mate ? 1 : 0;
                run.doubtful = run.doubtful || o.doubtful;
                ++run.searched;
                if (mate && run.allSolutions) {
                    // Under the run's lock: the stop rules see the keys one by one.
                    AddKeyMoveTo(ProblemFieldsOf(run.root), move, FormatMoveOnBoard(run.root, move));
                    // A key is not searched again by a later pass.
                    run.DropAheadOf(move, run.pass);
                } else if (mate) {
                    run.limit = i;
                    run.AbandonAfter(i);
                    // The run ends with this pass.
                    run.DropAllAhead();
                }
            }
            SetProgressPercentOf(solveRun, 100.0f * float(run.searched) /
                                                   float(std::max<size_t>(run.root.m_vRootMoves.size(), 1)));
            if (IsStopForThread(solveRun, worker)) {
                run.stopped = true;
                haveMove = false;
            } else {
                haveMove = takeNext();
            }
        }
        if (haveMove && run.wakeAfterTicks > 0 && !run.TooYoungToWake()) run.pool.WakeNext();
    }

    // The threads waiting for proofs to help look whether the pass is over.
    run.proof->Nudge();

    // No first move of this pass is left: first moves of the passes to come.
    // The board takes the pass state of each job's pass (0 this pass's).
    size_t loaded = 0;
    auto load = [&](size_t level) {
        if (level == loaded) return;
        {
            std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
            run.contexts[index] = nullptr;
        }
        run.watch->ForgetLine(&ctx);
        own.Release();
        own.Reset(level == 0 ? static_cast<const TChessboard&>(run.root) : run.ahead->m_vPasses[level - 1].m_Board);
        setUp(level == 0 ? static_cast<const TSearchContextData&>(*run.root.m_pSearchContext)
                         : *run.ahead->m_vPasses[level - 1].m_pState);
        loaded = level;
        std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
        run.contexts[index] = &ctx;
        // Given up while the board was set up.
        if (run.aheadJobs[index].dropped) ctx.m_byPause = 2;
    };
    for (;;) {
        // A proof with replies to hand out comes before a search for a
        // later pass: the pass cannot end before its proofs.
        while (run.proof->Help()) {
        }
        size_t level = 0;
        {
            std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
            if (!run.TakeAhead(index, move, level)) break;
            // A search given up before leaves the pause set.
            ctx.m_byPause = 0;
        }
        load(level);
        const int64_t start = StageClockNs();
        if (!solve_root::WaitWhilePaused(solveRun, worker)) {
            std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
            run.stopped = true;
            run.aheadJobs[index] = {};
            break;
        }
        const TOutcome o = search(move);
        std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
        if (o.noChild) {
            run.aheadJobs[index] = {};
            break;
        }
        run.EndAhead(index, o.made && !o.skipped, o.mate, o.doubtful, StageClockNs() - start);
        if (IsStopForThread(solveRun, worker)) {
            run.stopped = true;
            break;
        }
    }
    run.proof->Nudge();
    // The pass of this thread is over; the run relaxes the root's mask.
    const TProgressTextCallback callback = g_pfnProgressTextCallback.load(std::memory_order_acquire);
    if (callback != nullptr) callback(nullptr, ctx.m_pPlyStack);
}

void SolveKeyMoveWorker(TKeyMoveRun& run, unsigned index) { SolveKeyMoveWorkerT<false>(run, index); }
void SolveKeyMoveWorkerLogging(TKeyMoveRun& run, unsigned index) { SolveKeyMoveWorkerT<true>(run, index); }

// A thread whose first moves are all searched works on in the splits of
// the first moves still searched, until none is left: a pass ends with its
// longest first move, and its own thread would search that alone.
void HelpUntilPassEnds(TKeyMoveRun& run, unsigned index) {
    // A node splits only with 11 or more half-moves left, so below the first
    // moves of a shorter stipulation there is never a split to join; there
    // the thread stays only while a proof of a key runs (it shares out its
    // black replies), and otherwise ends at once instead of polling until
    // the pass is over.
    const bool splits = run.plies >= kFewestPliesWithSplits;
    if (!splits && !run.proof->AnyRunning()) return;
    int64_t idle = 0;
    for (;;) {
        {
            std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
            if (run.stopped || run.error) break;
            if (std::none_of(run.current.begin(), run.current.end(), [](size_t i) { return i != kNone; }) &&
                !run.AnyAhead() && !run.proof->AnyRunning())
                break;
        }
        if (run.proof->Help()) continue;
        if (splits && JoinRunningSplit(run.problem)) continue;
        if (!splits && !run.proof->AnyRunning()) break;
        // Nothing to join now: a running first move opens its next split
        // soon, or a running proof its replies.
        const int64_t start = StageClockNs();
        if (splits)
            platform::SleepMs(1);
        else
            run.proof->WaitForWork(1);
        idle += StageClockNs() - start;
    }
    const unsigned k = std::min(index, TSolveStageTotals::kThreads - 1);
    g_SolveStages.m_llKeyMoveIdleNs.fetch_add(idle, std::memory_order_relaxed);
    g_SolveStages.m_aKeyMoveThreadIdleNs[k].fetch_add(idle, std::memory_order_relaxed);
}

void KeyMoveThreadProc(TKeyMoveRun* run, unsigned index) {
    g_nKeyMoveThreads.fetch_add(1, std::memory_order_relaxed);
    try {
        if (run->logMoves)
            SolveKeyMoveWorkerLogging(*run, index);
        else
            SolveKeyMoveWorker(*run, index);
        HelpUntilPassEnds(*run, index);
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

// ------------------------------------------------------------ the boards

TKeyMoveBoard::TKeyMoveBoard(const TChessboard& root) : board(root) {
    board.m_pSearchContext = nullptr;
    board.m_pSearchContext = new TSearchContext(&board);
    board.m_pSearchContext->m_pOwnerBoard = &board;
    board.m_pSearchContext->m_pRun = RunOf(root);
}

TKeyMoveBoard::~TKeyMoveBoard() { FreeSearchContext(board); }

void TKeyMoveBoard::Reset(const TChessboard& root) {
    TSearchContext* const ctx = board.m_pSearchContext;
    board = root;
    board.m_pSearchContext = ctx;
    // A reset keeps a few fields (the moves log's worker id, the doubtful
    // reason): a new context has none of them from an earlier pass.
    static_cast<TSearchContextData&>(*ctx) = TSearchContextData();
    ctx->ClearPlyArrays();
    ctx->m_pLineRootBoard = &board;
    ctx->m_pOwnerBoard = &board;
    ctx->m_pRun = RunOf(root);
}

void TKeyMoveBoard::Release() { board.m_pSearchContext->DestroyData(); }

// ------------------------------------------------------------ the pool

struct TKeyMoveThreadPool::TWorker {
    std::condition_variable m_Wake;  // a job, or the pool's end: only this worker wakes
    platform::Thread m_Thread;
    size_t m_nStack = 0;
    int m_nNice = 0;
    const std::function<void(unsigned)>* m_pJob = nullptr;  // set while busy
    unsigned m_nIndex = 0;
    bool m_bPicked = false;  // the job runs (a job not yet picked up can be let go)
};

// One Run's jobs (under m_Mutex but for the callbacks, which are fixed).
struct TKeyMoveThreadPool::TPass {
    enum : uint8_t { kNotHandedOut, kHandedOut, kTakenBack };
    unsigned m_nJobs = 0;
    size_t m_nStack = 0;
    int m_nNice = 0;
    const std::function<bool()>* m_pWanted = nullptr;
    const std::function<void(unsigned)>* m_pJob = nullptr;
    unsigned m_nNext = 0;    // the next job to hand out
    bool m_bNoThread = false;  // a thread could not be started: the ones there share the moves
    std::vector<uint8_t> m_vState;
    std::vector<int64_t> m_vEnded;  // per job: when it ended
};

TKeyMoveThreadPool::TKeyMoveThreadPool() = default;

TKeyMoveThreadPool::~TKeyMoveThreadPool() {
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_bStop = true;
    }
    for (auto& w : m_vWorkers) w->m_Wake.notify_one();
    for (auto& w : m_vWorkers)
        if (w->m_Thread.joinable()) w->m_Thread.join();
}

size_t TKeyMoveThreadPool::ThreadsStarted() const {
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_vWorkers.size();
}

TKeyMoveBoard& TKeyMoveThreadPool::BoardFor(unsigned index, const TChessboard& root) {
    std::unique_ptr<TKeyMoveBoard>* slot = nullptr;
    {
        // Run sizes the list before its jobs start, so it never grows under them.
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_vBoards.size() <= index) m_vBoards.resize(index + 1);
        slot = &m_vBoards[index];
    }
    if (*slot == nullptr)
        *slot = std::make_unique<TKeyMoveBoard>(root);
    else
        (*slot)->Reset(root);
    return **slot;
}

void TKeyMoveThreadPool::WorkerLoop(TWorker& worker) {
    t_bPoolThread = true;
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;) {
        worker.m_Wake.wait(lock, [&] { return m_bStop || worker.m_pJob != nullptr; });
        if (worker.m_pJob == nullptr) return;  // stopped while parked
        const std::function<void(unsigned)>& job = *worker.m_pJob;
        const unsigned index = worker.m_nIndex;
        worker.m_bPicked = true;
        ++m_nRunning;
        lock.unlock();
        HandOutAfterStart();
        job(index);  // the job keeps its own exceptions
        lock.lock();
        worker.m_pJob = nullptr;
        worker.m_bPicked = false;
        --m_nRunning;
        ++m_nEnded;
        --m_nBusy;
        m_Done.notify_all();
    }
}

bool TKeyMoveThreadPool::HandOutNext(std::unique_lock<std::mutex>& lock, bool fromPoolThread) {
    TPass& pass = *m_pPass;
    if (pass.m_bNoThread || pass.m_nNext >= pass.m_nJobs) return false;
    const unsigned i = pass.m_nNext++;
    pass.m_vState[i] = TPass::kHandedOut;
    ++m_nBusy;
    for (auto& w : m_vWorkers)
        if (w->m_pJob == nullptr && w->m_nStack >= pass.m_nStack && w->m_nNice == pass.m_nNice) {
            // The worker, not its place in the list: another thread may add
            // to the list once the lock is let go.
            TWorker* const parked = w.get();
            parked->m_nIndex = i;
            parked->m_pJob = pass.m_pJob;
            lock.unlock();
            parked->m_Wake.notify_one();
            lock.lock();
            return true;
        }
    auto w = std::make_unique<TWorker>();
    w->m_nStack = pass.m_nStack;
    w->m_nNice = pass.m_nNice;
    w->m_nIndex = i;
    w->m_pJob = pass.m_pJob;  // picked up as soon as the thread runs
    TWorker* raw = w.get();
    lock.unlock();
    bool started = true;
    {
        TStageClock clock(STAGE_THREAD_START);
        try {
            raw->m_Thread = platform::Thread([this, raw] { WorkerLoop(*raw); }, pass.m_nStack,
                                             fromPoolThread ? 0 : pass.m_nNice);
        } catch (const std::exception&) {
            started = false;
        }
    }
    lock.lock();
    if (!started) {
        pass.m_vState[i] = TPass::kNotHandedOut;
        pass.m_bNoThread = true;
        --m_nBusy;
        m_Done.notify_all();
        return false;
    }
    g_SolveStages.m_llThreadsStarted.fetch_add(1, std::memory_order_relaxed);
    m_vWorkers.push_back(std::move(w));
    return true;
}

void TKeyMoveThreadPool::WakeNext() {
    // Only while the pass runs (the calling job counts), and not while a job
    // handed out waits for its thread.
    std::unique_lock<std::mutex> lock(m_Mutex);
    TPass* const pass = m_pPass;
    if (pass == nullptr || pass->m_bNoThread || pass->m_nNext >= pass->m_nJobs || m_nBusy > m_nRunning) return;
    lock.unlock();
    if (!(*pass->m_pWanted)()) return;
    lock.lock();
    HandOutNext(lock, t_bPoolThread);
}

void TKeyMoveThreadPool::HandOutAfterStart() {
    // The pass outlives this call: the calling job counts as running.
    std::unique_lock<std::mutex> lock(m_Mutex);
    TPass* const pass = m_pPass;
    for (unsigned k = 0; k < kWakesPerStart; ++k) {
        if (pass == nullptr || pass->m_bNoThread || pass->m_nNext >= pass->m_nJobs) return;
        lock.unlock();
        if (!(*pass->m_pWanted)()) return;
        lock.lock();
        if (!HandOutNext(lock, t_bPoolThread)) return;
    }
}

unsigned TKeyMoveThreadPool::Run(unsigned n, size_t stack, int nice, const std::function<bool()>& wanted,
                                 const std::function<void(unsigned)>& job) {
    if (n == 0) return 0;
    const int64_t start = StageClockNs();
    TPass pass;
    pass.m_nJobs = n;
    pass.m_nStack = stack;
    pass.m_nNice = nice;
    pass.m_pWanted = &wanted;
    pass.m_vState.assign(n, TPass::kNotHandedOut);
    pass.m_vEnded.assign(n, 0);
    const std::function<void(unsigned)> timed = [&pass, &job](unsigned i) {
        job(i);
        pass.m_vEnded[i] = StageClockNs();
    };
    pass.m_pJob = &timed;
    // The calling thread takes job 0 where a thread of the pool would run it
    // no differently: at its own priority, with room on its stack.
    const bool here = nice == 0 && platform::StackBytesLeft() >= stack / 2;
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (m_vBoards.size() < n) m_vBoards.resize(n);
    m_nEnded = 0;
    m_pPass = &pass;
    if (here) {
        pass.m_nNext = 1;
        pass.m_vState[0] = TPass::kHandedOut;
        lock.unlock();
        // As a pool thread does: the next jobs are handed out as this one starts.
        HandOutAfterStart();
        timed(0);
        lock.lock();
        ++m_nEnded;
    } else if (!HandOutNext(lock, false)) {
        m_pPass = nullptr;
        return 0;
    }
    // Once every job that runs has ended and no work is left, the threads
    // handed a job after the first that have not yet woken up to it are let
    // go: on a busy machine a short pass would otherwise wait for them to
    // find nothing.
    for (;;) {
        m_Done.wait(lock, [&] { return m_nBusy == 0 || (m_nRunning == 0 && m_nEnded > 0); });
        if (m_nBusy == 0) break;
        m_nEnded = 0;
        lock.unlock();
        const bool more = wanted();
        lock.lock();
        if (more) continue;
        for (auto& w : m_vWorkers)
            if (w->m_pJob == &timed && !w->m_bPicked && w->m_nIndex != 0) {
                w->m_pJob = nullptr;
                pass.m_vState[w->m_nIndex] = TPass::kTakenBack;
                --m_nBusy;
            }
    }
    m_nEnded = 0;
    m_pPass = nullptr;
    lock.unlock();
    // The part of the pass each thread spent without a first move to search.
    const int64_t end = StageClockNs();
    unsigned ran = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (pass.m_vState[i] != TPass::kHandedOut) continue;
        ++ran;
        const int64_t idle = end - pass.m_vEnded[i];
        g_SolveStages.m_llKeyMoveNs.fetch_add(end - start, std::memory_order_relaxed);
        g_SolveStages.m_llKeyMoveIdleNs.fetch_add(idle, std::memory_order_relaxed);
        const unsigned k = std::min(i, TSolveStageTotals::kThreads - 1);
        g_SolveStages.m_aKeyMoveThreadNs[k].fetch_add(end - start, std::memory_order_relaxed);
        g_SolveStages.m_aKeyMoveThreadIdleNs[k].fetch_add(idle, std::memory_order_relaxed);
    }
    return ran;
}

// ------------------------------------------------------------ the run

uint8_t ThreadCountRequest(const TChessboard& root, uint16_t plies) {
    const TProblemSearchSettings settings = SearchSettingsOf(root);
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

std::vector<size_t> KeyMoveHandOutOrder(const std::vector<TMove>& moves, const std::vector<TFirstMoveTime>& lastPass,
                                        bool allSolutions) {
    std::vector<size_t> order(moves.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (!allSolutions || lastPass.empty()) return order;
    // A move the last pass did not time may be long: it goes first.
    constexpr int64_t kUnknown = std::numeric_limits<int64_t>::max();
    std::vector<int64_t> expected(moves.size(), kUnknown);
    for (size_t i = 0; i < moves.size(); ++i)
        for (const TFirstMoveTime& t : lastPass)
            if (TMove::IsSameMove(t.m_Move, moves[i])) {
                expected[i] = t.m_llNs;
                break;
            }
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return expected[a] > expected[b]; });
    return order;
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
    TRootOrder ownOrder;
    TRootOrder* const order = args.m_pRootCandidates != nullptr ? &args.m_pRootCandidates->m_Order : &ownOrder;
    const std::vector<TMove> moves = solve_root::BuildRootMoveList(root, true, order);
    solve_root::TPassPlan plan = solve_root::StartPasses(root, startTick);
    SetProgressPercentOf(solveRun, 0.0f);

    // Material that cannot force a mate needs no search.
    if (IsMatePossibleWithMaterial(root) == 0) {
        SetProgressPercentOf(solveRun, 100.0f);
        return 0;
    }

    const bool allSolutions =
        args.m_bySolveMode == 0 ? WantsAllSolutionsOf(ProblemFieldsOf(root)) : (args.m_bySolveMode & 2) != 0;
    solve_root::TRunWatch watch(solveRun, SolvingTimeLimit.load(std::memory_order_acquire), startTick);
    TKeyProof proof(args.m_pProvenKeys);
    // Idle key-move threads take black replies of the proofs.
    proof.SetSharing(threads > 1);
    std::unique_ptr<TKeyMoveThreadPool> ownPool;
    if (args.m_pKeyMoveThreads == nullptr) ownPool = std::make_unique<TKeyMoveThreadPool>();
    TKeyMoveThreadPool& pool = args.m_pKeyMoveThreads != nullptr ? *args.m_pKeyMoveThreads : *ownPool;
    int found = 0;
    bool stopped = false;
    // The first moves' times in the pass before, for the next pass's hand-out.
    std::vector<TFirstMoveTime> lastPassTimes;
    // Threads without a first move left search ahead for the passes to come
    // ("LetAnalyzeTheSameMoveInTwoThreads"): a pass ends with its longest
    // first move, which one thread alone would search. Only with all
    // solutions wanted: with one, the pass that finds a key ends the run, and
    // the searches ahead (under weaker masks, so larger) would only have
    // taken processors from that key's search and its proof.
    TSearchAhead ahead;
    ahead.m_bOn = threads > 1 && plies >= kFewestPliesWithSearchAhead && allSolutions &&
                  g_bLetAnalyzeTheSameMoveInTwoThreads.load(std::memory_order_acquire);
    size_t passNo = 0;
    for (;;) {
        proof.StartPass(root);
        root.m_vRootMoves = solve_root::PassRootMoves(root, plan, moves, keyMoves.m_vMoves, order);
        ahead.StartPass(root, plan, plies, passNo, std::min<size_t>(threads - 1, kMostPassesAhead));
        TKeyMoveRun run(root, problem, plies, allSolutions, args.m_bLogMoves, &watch, &proof,
                        static_cast<uint8_t>(std::max<unsigned>(threads & 0xFF, 1)), pool);
        const size_t n = root.m_vRootMoves.size();
        run.result.assign(n, -1);
        run.order = KeyMoveHandOutOrder(root.m_vRootMoves, lastPassTimes, allSolutions);
        run.moveNs.assign(n, 0);
        run.moveStartNs.assign(n, 0);
        run.moveCpuNs.assign(n, 0);
        run.takenNs.assign(n, 0);
        run.aheadNs.assign(n, 0);
        const int64_t passStart = StageClockNs();
        run.current.assign(threads, kNone);
        run.contexts.assign(threads, nullptr);
        run.aheadJobs.assign(threads, {});
        run.pass = passNo;
        if (ahead.m_bOn) {
            run.ahead = &ahead;
            // The first moves an earlier pass searched for this one have their verdicts.
            std::lock_guard<platform::CriticalSection> lock(root.m_cs);
            for (const TAheadVerdict& v : ahead.m_vVerdicts) {
                if (v.m_nPass != passNo) continue;
                for (size_t i = 0; i < n; ++i) {
                    if (run.result[i] >= 0 || !TMove::IsSameMove(root.m_vRootMoves[i], v.m_Move)) continue;
                    run.result[i] = v.m_bMate ? 1 : 0;
                    run.aheadNs[i] = v.m_llNs;
                    g_SolveStages.m_llAheadVerdictsTaken.fetch_add(1, std::memory_order_relaxed);
                    run.doubtful = run.doubtful || v.m_bDoubtful;
                    ++run.searched;
                    if (v.m_bMate && allSolutions)
                        AddKeyMoveTo(ProblemFieldsOf(root), v.m_Move, FormatMoveOnBoard(root, v.m_Move));
                    else if (v.m_bMate)
                        run.limit = std::min(run.limit, i);
                    break;
                }
            }
            std::erase_if(ahead.m_vVerdicts, [passNo](const TAheadVerdict& v) { return v.m_nPass <= passNo; });
        }
        {
            TStageClock clock(STAGE_PASSES);
            const TProblemSearchSettings settings = SearchSettingsOf(root);
            // A thread joins the pass only while first moves are left for
            // it: more than the threads handed the pass before it and not
            // yet at the root list will take (a short pass wakes few).
            run.waiting = 1;
            run.passStartTick = platform::GetTickCount64();
            run.wakeAfterTicks = plies <= kMostPliesOfAShortPass ? kShortPassWakeAfterTicks : 0;
            // So does a thread for the replies of a proof running.
            const auto wanted = [&run] {
                if (run.TooYoungToWake()) return false;
                std::lock_guard<platform::CriticalSection> lock(run.root.m_cs);
                if (run.stopped ||
                    (run.Remaining() <= run.waiting && run.proof->RepliesToHandOut() <= run.waiting))
                    return false;
                ++run.waiting;
                return true;
            };
            proof.SetWake([&pool] { pool.WakeNext(); });
            const unsigned started =
                pool.Run(threads, platform::StackSizeForPlies(plies), ThreadNiceOffset(settings.m_nThreadPriority),
                         wanted, [&run](unsigned t) { KeyMoveThreadProc(&run, t); });
            if (started == 0) KeyMoveThreadProc(&run, 0);
            proof.SetWake(nullptr);
        }
        g_SolveStages.m_llPasses.fetch_add(1, std::memory_order_relaxed);
        g_SolveStages.m_llPassFirstMoves.fetch_add(static_cast<int64_t>(run.moveNs.size()), std::memory_order_relaxed);
        g_SolveStages.m_llPassNs.fetch_add(StageClockNs() - passStart, std::memory_order_relaxed);
        if (!run.moveNs.empty()) {
            const size_t longest = static_cast<size_t>(std::max_element(run.moveNs.begin(), run.moveNs.end()) -
                                                       run.moveNs.begin());
            g_SolveStages.m_llPassLongestMoveNs.fetch_add(run.moveNs[longest], std::memory_order_relaxed);
            if (run.moveStartNs[longest] != 0)
                g_SolveStages.m_llPassLongestStartNs.fetch_add(run.moveStartNs[longest] - passStart,
                                                               std::memory_order_relaxed);
            g_SolveStages.m_llPassMoveCpuNs.fetch_add(std::accumulate(run.moveCpuNs.begin(), run.moveCpuNs.end(), int64_t{0}),
                                                      std::memory_order_relaxed);
            g_SolveStages.m_llPassLongestMoveCpuNs.fetch_add(*std::max_element(run.moveCpuNs.begin(), run.moveCpuNs.end()),
                                                             std::memory_order_relaxed);
        }
        lastPassTimes.clear();
        for (size_t i = 0; i < run.moveNs.size(); ++i)
            if (run.result[i] >= 0) lastPassTimes.push_back({root.m_vRootMoves[i], run.moveNs[i] + run.aheadNs[i]});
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
                AddKeyMoveTo(ProblemFieldsOf(root), key, FormatMoveOnBoard(root, key));
                break;
            }
        }
        stopped = run.stopped;
        if (stopped || watch.Hit()) break;
        if (!solve_root::NextPass(root, plan, plies, allSolutions || found == 0, run.doubtful)) break;
        ++passNo;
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
