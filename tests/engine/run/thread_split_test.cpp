// The thread split: how many workers it starts, its shared move array, the
// merge of the workers' verdicts, and what it does on a mate, a stop, a
// failed start and a worker's exception. Its answers agree with the node's
// own search on the mate problems of the node tests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/run/search_context.h"
#include "platform/system_info.h"
#include "engine/run/engine_threads.h"
#include "engine/mate/mate_search.h"
#include "engine/run/search_hooks.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/run/thread_split.h"
#include "engine/support/find_mate_problems.h"
#include "engine/support/search_test_support.h"

namespace {

// Reads a move such as "a1a8" as file and rank of the start square, then of the target. The four
// characters are not checked.
TMove M(const char* text) {
    return TMove{SquareOf(text[0] - 'a', text[1] - '1'), SquareOf(text[2] - 'a', text[3] - '1'), 0, 0};
}

// A white-to-move node that may split: the position copied into its own
// context's ply stack (slot r + 1), searched for a fake problem in pass 2.
struct SplitNode {
    // Declared before the root, so it is destroyed after it: the root's board and the node both
    // refer to this problem.
    FakeProblem problem;
    TestPosition root;
    // Points into the ply stack of the root's context and is valid only as long as the root.
    TChessboard* node;

    SplitNode(const char* fen, uint16_t plies, uint8_t maxThreadsPerSplit = 4) : root(fen, plies) {
        TChessboard& b = root.Board();
        problem.Attach(b);
        b.m_byPass = 2;
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_byMaxThreadsPerSplit = maxThreadsPerSplit;
        // The stop tests post their stop for thread 7, which is this node's own id.
        ctx.m_shWorkerId = 7;
        // With 3 half-moves left the node sits in slot 4 and its child goes to slot 3, so the line
        // below never overwrites the node. The copy is made last because it must carry the problem
        // and the pass set above.
        node = &ctx.m_pPlyStack[b.m_shPliesLeft + 1];
        *node = b;
    }
    // Takes the moves by value because the split gets a writable pointer to them. The vector lives
    // until the split returns. The count is passed as one byte, so a list must stay below 256
    // moves.
    int8_t Split(std::vector<TMove> moves) {
        return FindMateMultithreadingLevel(*node, static_cast<uint8_t>(moves.size()), moves.data(), true, false);
    }
    std::set<int16_t> WorkerIds() {
        return problem.LiveWorkerIds();
    }
};

// Counts the workers the splits start; makes start `failAt` fail.
struct StartCounter {
    // The start hook is a plain function pointer without an object, so its state is static. Two
    // counters alive at once would share it.
    static inline std::atomic<int> s_nStarts{0};
    static inline int s_nFailAt = -1;
    static bool Hook(unsigned index) {
        // Counted before the result is decided, so a start made to fail is in the number too.
        ++s_nStarts;
        // The default of -1 matches no index, so no start fails then.
        return static_cast<int>(index) != s_nFailAt;
    }
    StartCounter(int failAt = -1) {
        s_nStarts = 0;
        s_nFailAt = failAt;
        g_pfnSplitWorkerStartHook = &Hook;
    }
    ~StartCounter() { g_pfnSplitWorkerStartHook = nullptr; }
};

// Holds every search under one of `moves` (played from a node with `nodePlies`
// half-moves left) at its first counted position, until its context is
// abandoned or a stop reaches it; or throws there instead.
struct MoveHolder {
    // Filled before the hook is installed and only read by the searching threads, so it needs no
    // lock. The list of worker ids below is written by several threads and has one.
    static inline std::vector<TMove> s_vMoves;
    static inline int s_nNodePlies = 0;
    static inline bool s_bThrow = false;
    static inline std::atomic<int> s_nHeld{0};
    static inline std::atomic<int> s_nTimedOut{0};  // searches let go by the deadline, not the split
    static inline std::mutex s_mutex;
    static inline std::vector<int16_t> s_vWorkers;

    static void Hook(const TChessboard& board) {
        // The counted position may lie deeper than the move, so the walk goes up to the position
        // right after it. For a node with 3 half-moves that is the one with 2 left: a position
        // with 1 left climbs one step.
        const TChessboard* p = &board;
        while (p != nullptr && p->m_shPliesLeft < s_nNodePlies - 1) p = p->m_pParent;
        // Positions above that level, or lines that do not pass through it, are none of the hook's
        // business.
        if (p == nullptr || p->m_shPliesLeft != s_nNodePlies - 1) return;
        bool listed = false;
        for (const TMove& m : s_vMoves) listed = listed || TMove::IsSameMove(m, p->m_LastMove);
        if (!listed) return;
        if (s_bThrow) throw std::runtime_error("the search failed");
        const TSearchContext& ctx = *board.m_pSearchContext;
        {
            std::lock_guard<std::mutex> lock(s_mutex);
            s_vWorkers.push_back(ctx.m_shWorkerId);
        }
        // Raised only after the id is stored, so a test that has waited for this count finds the
        // ids of the held workers in the list.
        ++s_nHeld;
        const auto end = std::chrono::steady_clock::now() + kTestDeadline;
        // Three things end the hold: the context's pause value reaching 2, a stop that applies to
        // this worker, or the deadline, which keeps a failing test from hanging.
        while (ctx.m_byPause.load() < 2 && !IsStopForThread(RunOf(board), ctx.m_shWorkerId) &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (std::chrono::steady_clock::now() >= end) ++s_nTimedOut;
        // Lowered on the way out, so 0 means that no search is waiting here any more.
        --s_nHeld;
    }
    MoveHolder(std::vector<TMove> moves, int nodePlies, bool throwInstead = false) {
        s_vMoves = std::move(moves);
        s_nNodePlies = nodePlies;
        s_bThrow = throwInstead;
        s_nHeld = 0;
        s_nTimedOut = 0;
        s_vWorkers.clear();
        // Installed last, when the moves, the level and the counters are already set for the
        // threads that will call it.
        g_pfnPositionCountedHook = &Hook;
    }
    ~MoveHolder() { g_pfnPositionCountedHook = nullptr; }
};

// Ra8 mates; the other rook moves do not, and count positions below them.
const char* const kRookMate = "7k/8/6K1/8/8/8/8/R7 w";

// Eight threads draw from one array until it is empty. Each writes only to its own list, so the
// array is the only thing they share.
TEST(TSplitMoveArray, EveryIndexGoesToExactlyOneTaker) {
    TSplitMoveArray array;
    array.m_byCount = 248;
    std::vector<std::vector<uint8_t>> taken(8);
    std::vector<std::thread> threads;
    for (auto& mine : taken)
        threads.emplace_back([&array, &mine] {
            for (uint8_t i = array.TakeNextMoveIndex(); i < 248; i = array.TakeNextMoveIndex()) mine.push_back(i);
        });
    for (auto& t : threads) t.join();
    // A multiset keeps duplicates. 248 entries in it and 248 different values together show that
    // no index was left out and none given twice.
    std::multiset<uint8_t> all;
    for (const auto& mine : taken) all.insert(mine.begin(), mine.end());
    EXPECT_EQ(all.size(), 248u);
    EXPECT_EQ(std::set<uint8_t>(all.begin(), all.end()).size(), 248u) << "no index twice";
    // The eight takers have each asked once past the end. A one-byte counter that simply kept
    // counting would stand at 248 + 8 = 256, which wraps to 0, and would hand out index 0 again.
    EXPECT_EQ(array.TakeNextMoveIndex(), 248) << "the count once all are taken";
}

TEST(SplitWorkerCount, FollowsThePerSplitCapThePreviousCountBruteForceAndTheCurrentPosition) {
    struct Case {
        const char* about;
        uint8_t maxPerSplit, count, threadCount;
        uint32_t prev;
        bool bruteForce, fromCurrent;
        uint64_t engineThreads;
        unsigned expected;
    };
    // The plain count is the smallest of the moves, the per-split cap and 64, lowered further by a
    // previous count above 1 when the run has several threads: 20 moves, cap 16 and a previous
    // count of 4 give 4, but 16 with one thread in the run. Brute force and a current-position
    // search replace this rule: one move still gives two workers, and 8 engine threads give 8
    // despite a cap of 1.
    const Case kCases[] = {
        {"moves bound it", 16, 3, 4, 0, false, false, 4, 3},
        {"the per-split cap bounds it", 4, 10, 4, 0, false, false, 4, 4},
        {"at most 64", 100, 200, 100, 0, false, false, 4, 64},
        {"one thread: one worker (the node searches alone)", 1, 10, 1, 0, false, false, 4, 1},
        {"the count before the engine's change caps it", 16, 20, 20, 4, false, false, 4, 4},
        {"not without several threads in the run", 16, 20, 1, 4, false, false, 4, 16},
        {"a previous count of 1 is no cap", 16, 20, 20, 1, false, false, 4, 16},
        {"brute force: two, even for one move", 16, 1, 4, 0, true, false, 4, 2},
        {"current position: the engine's threads, not the moves", 1, 3, 1, 0, false, true, 8, 8},
        {"current position: at most 64", 1, 3, 1, 0, false, true, 300, 64},
        {"no moves: none", 16, 0, 4, 0, false, false, 4, 0},
    };
    // The engine's thread count is shared by the whole program, so it is put back after the cases.
    const uint64_t savedEngineThreads = EngineThreadCount.load();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        SplitNode s(kRookMate, 3, c.maxPerSplit);
        s.problem.m_byThreadCount = c.threadCount;
        s.problem.m_nPrevThreadCount = c.prev;
        s.problem.m_bBruteForceRun = c.bruteForce;
        s.problem.m_bCurrentPositionSearch = c.fromCurrent;
        EngineThreadCount = c.engineThreads;
        EXPECT_EQ(SplitWorkerCount(*s.node, c.count), c.expected);
    }
    EngineThreadCount = savedEngineThreads;
}

TEST(MergeSplitVerdicts, SmallestSignedVerdictWithTheLargestRepetitionDepth) {
    struct Case {
        std::vector<TSplitVerdict> verdicts;
        int8_t result;
        uint16_t depth;
    };
    // Among negative verdicts the lowest wins, but a 1 beats them all, even a -3. The depth goes
    // with a result of -3 only and is then the largest among those verdicts, 9 out of 7 and 9. In
    // the fifth case the winning -1 carries depth 6 and the merge still gives 0.
    const Case kCases[] = {
        {{{0, 0}, {-1, 0}, {-3, 7}, {-3, 9}}, -3, 9},
        {{{0, 0}, {-1, 0}}, -1, 0},
        {{{0, 0}, {0, 0}}, 0, 0},
        {{{-3, 5}, {1, 0}, {-1, 0}}, 1, 0},
        {{{0, 4}, {-1, 6}}, -1, 0},
        {{}, 0, 0},
    };
    for (const Case& c : kCases) {
        const TSplitVerdict v = MergeSplitVerdicts(c.verdicts.data(), c.verdicts.size());
        EXPECT_EQ(v.m_chResult, c.result);
        EXPECT_EQ(v.m_shDepth, c.depth);
    }
}

TEST(FindMateMultithreadingLevel, AnswersAsTheNodeOnTheMateProblems) {
    for (const ProblemCase& p : kProblems) {
        SCOPED_TRACE(std::string(p.fen) + " #" + std::to_string(p.moves) + ": " + p.about);
        // A mate in n moves takes n white and n - 1 black half-moves, so a mate in 2 is searched
        // with 3.
        const uint16_t plies = static_cast<uint16_t>(2 * p.moves - 1);
        SplitNode alone(p.fen, plies);
        const int8_t expected = FindMate(*alone.node, true);
        // A second node with its own context and problem, so nothing that the first search left
        // behind can help the split.
        SplitNode split(p.fen, plies);
        EXPECT_EQ(split.Split(LegalMoves(*split.node)), expected);
        // Checks the answer against the problem's listed keys as well, since two searches that
        // agree could both be wrong.
        EXPECT_EQ(expected == NODE_MATE, std::string(p.keys) != "");
        EXPECT_TRUE(split.WorkerIds().empty()) << "every worker gave its id back";
    }
    // This count covers the splits of the whole program, not just one node, so it is read once
    // after the last problem.
    EXPECT_EQ(LiveSplitWorkerCount(), 0u);
}

// The edge cases of the split's start: what it starts, and its answer.
TEST(FindMateMultithreadingLevel, StartEdgeCases) {
    struct Case {
        const char* about;
        uint8_t maxPerSplit;
        std::vector<const char*> moves;
        // Runs after the node is built and before the split, so a stop set here is already pending
        // when the split begins.
        void (*setup)(FakeProblem&);
        int failAt;  // start that fails as a thread that cannot be created
        int8_t answer;
        int starts;
    };
    // The number of starts separates cases with the same answer: a pending stop gives no mate with
    // 0 starts. A stop is ignored when it names thread 8, since the node is thread 7. In the last
    // case start index 2 fails, which makes three attempts and a split that gives no verdict.
    const Case kCases[] = {
        {"no moves: no worker", 4, {}, [](FakeProblem&) {}, -1, NODE_NO_MATE, 0},
        {"a stop for all threads pending: no worker", 4, {"a1a2", "a1a8"},
         [](FakeProblem& p) {
             p.m_shRunStateThread = RUNSTATE_ALL_THREADS;
             p.m_byRunState = RUNSTATE_STOP;
         },
         -1, NODE_NO_MATE, 0},
        {"a stop for the node's thread pending: no worker", 4, {"a1a2", "a1a8"},
         [](FakeProblem& p) {
             p.m_shRunStateThread = 7;
             p.m_byRunState = RUNSTATE_STOP;
         },
         -1, NODE_NO_MATE, 0},
        {"another thread's stop: the split runs", 4, {"a1a2", "a1a8"},
         [](FakeProblem& p) {
             p.m_shRunStateThread = 8;
             p.m_byRunState = RUNSTATE_STOP;
         },
         -1, NODE_MATE, 2},
        {"brute force: two workers for one move, one finds the array empty", 16, {"a1a8"},
         [](FakeProblem& p) { p.m_bBruteForceRun = true; }, -1, NODE_MATE, 2},
        {"current position: eight workers for three moves", 1, {"a1a2", "a1a3", "a1a8"},
         [](FakeProblem& p) {
             p.m_bCurrentPositionSearch = true;
             EngineThreadCount = 8;
         },
         -1, NODE_MATE, 8},
        {"the third thread fails: the first two end without searching, the node goes on alone", 4,
         {"a1a2", "a1a3", "a1a8"}, [](FakeProblem&) {}, 2, SPLIT_NOT_SPLIT, 3},
    };
    const uint64_t savedEngineThreads = EngineThreadCount.load();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        StartCounter starts(c.failAt);
        SplitNode s(kRookMate, 3, c.maxPerSplit);
        c.setup(s.problem);
        std::vector<TMove> moves;
        for (const char* m : c.moves) moves.push_back(M(m));
        EXPECT_EQ(s.Split(moves), c.answer);
        // Attempts are counted, not running threads, so the failed third start gives 3 here.
        EXPECT_EQ(StartCounter::s_nStarts.load(), c.starts);
        EXPECT_EQ(LiveSplitWorkerCount(), 0u) << "every worker ended";
        EXPECT_TRUE(s.WorkerIds().empty()) << "every id given back";
        // This answer is no verdict on the position. It tells the caller to search the node
        // itself, which the check below does on the same node.
        if (c.answer == SPLIT_NOT_SPLIT) {
            EXPECT_EQ(s.problem.m_llPositionCount.load(), 0) << "the cancelled workers searched nothing";
            EXPECT_EQ(FindMate(*s.node, true), NODE_MATE) << "alone, the node finds the mate";
        }
        // One setup changes the engine's thread count, so it is restored after each case and not
        // only at the end.
        EngineThreadCount = savedEngineThreads;
    }
}

TEST(FindMateMultithreadingLevel, AMateAbandonsTheWorkerStillRunning) {
    // A cap of 2 with two moves gives each worker one move, so the mate is found while the other
    // one is still under Ra2.
    SplitNode s(kRookMate, 3, 2);
    MoveHolder hold({M("a1a2")}, 3);
    // One worker is held under Ra2 until it is abandoned; the other mates.
    EXPECT_EQ(s.Split({M("a1a2"), M("a1a8")}), NODE_MATE);
    EXPECT_EQ(LiveSplitWorkerCount(), 0u);
    EXPECT_EQ(MoveHolder::s_nHeld.load(), 0);
    // The hold ends on a pause or on a stop. With the run state still at RUN, the held worker was
    // released through its own context, and other threads of the problem saw no stop.
    EXPECT_EQ(s.problem.m_byRunState.load(), RUNSTATE_RUN) << "the run state was never borrowed";
}

TEST(FindMateMultithreadingLevel, AStopForTheSplittingThreadReachesEveryWorker) {
    // A stop can name the splitting thread or all threads. The first kind is the harder one,
    // because the workers run under ids of their own and the stop does not name them.
    for (const int16_t thread : {int16_t(7), int16_t(RUNSTATE_ALL_THREADS)}) {
        SCOPED_TRACE(thread);
        SplitNode s(kRookMate, 3, 3);
        MoveHolder hold({M("a1a2"), M("a1a3"), M("a1a4")}, 3);
        // 99 is no verdict, so the check below fails if the split never stored its answer.
        std::atomic<int> answer{99};
        std::thread split([&] { answer = s.Split({M("a1a2"), M("a1a3"), M("a1a4")}); });
        // Waits until all three workers are in mid-search, so the stop has to end running searches
        // and not just prevent new ones.
        ASSERT_TRUE(WaitFor([] { return MoveHolder::s_nHeld.load() == 3; }));
        // The target is written before the stop itself, so that no thread sees the stop together
        // with the old target.
        s.problem.m_shRunStateThread = thread;
        s.problem.m_byRunState = RUNSTATE_STOP;
        split.join();
        EXPECT_EQ(answer.load(), NODE_NO_MATE);
        EXPECT_EQ(LiveSplitWorkerCount(), 0u);
        EXPECT_EQ(s.problem.m_shRunStateThread.load(), thread) << "the stop stays as it was posted";
    }
}

TEST(FindMateMultithreadingLevel, TwoSplitsAtOnceHaveDistinctWorkerIds) {
    SplitNode a(kRookMate, 3, 2), b(kRookMate, 3, 2);
    // The node is a copy of the root board, so both have to be attached to the first problem.
    a.problem.Attach(*b.node);  // one problem, one id pool
    a.problem.Attach(b.root.Board());
    MoveHolder hold({M("a1a2"), M("a1a3")}, 3);
    std::thread first([&] { a.Split({M("a1a2"), M("a1a3")}); });
    std::thread second([&] { b.Split({M("a1a2"), M("a1a3")}); });
    // The result is kept and asserted only after both joins. Leaving the test earlier would
    // destroy threads that are still joinable, which ends the program.
    const bool allHeld = WaitFor([] { return MoveHolder::s_nHeld.load() == 4; });
    std::vector<int16_t> ids;
    {
        // If the wait ran out, workers may still be adding their ids.
        std::lock_guard<std::mutex> lock(MoveHolder::s_mutex);
        ids = MoveHolder::s_vWorkers;
    }
    a.problem.m_shRunStateThread = RUNSTATE_ALL_THREADS;
    a.problem.m_byRunState = RUNSTATE_STOP;
    first.join();
    second.join();
    ASSERT_TRUE(allHeld);
    const std::set<int16_t> distinct(ids.begin(), ids.end());
    // All four workers were held at the same moment, so four different ids are needed. An id given
    // back and used again could not pass for a distinct one.
    EXPECT_EQ(distinct.size(), 4u);
    for (int16_t id : ids) EXPECT_GE(id, 256) << "apart from the key-move threads' ids";
}

TEST(FindMateMultithreadingLevel, AWorkersExceptionIsThrownByTheSplitNotTakenForNoMate) {
    SplitNode s(kRookMate, 3, 2);
    // In this mode the hook throws inside the worker that plays Ra2. An exception that left a
    // std::thread would end the program, so the split has to carry it over to the calling thread,
    // after the other worker has ended too.
    MoveHolder hold({M("a1a2")}, 3, true);
    EXPECT_THROW(s.Split({M("a1a2"), M("a1a3")}), std::runtime_error);
    EXPECT_EQ(LiveSplitWorkerCount(), 0u);
}

// Holds the engine's count of busy threads at `active` for a test's time.
struct ActiveThreads {
    // Initialised before the constructor's body runs, so it holds the count from before the
    // change.
    int32_t saved = g_nActiveSearchThreads.load();
    explicit ActiveThreads(int32_t active) { g_nActiveSearchThreads = active; }
    ~ActiveThreads() { g_nActiveSearchThreads = saved; }
    static int32_t AllBusy() { return static_cast<int32_t>(platform::GetLogicalProcessorCount()); }
};

// Two workers held under Ra2 and Ra3 leave Ra8, which mates, to a joiner.
TEST(JoinRunningSplit, AnIdleThreadTakesTheMovesTheWorkersHaveNotReached) {
    const std::vector<TMove> moves = {M("a1a2"), M("a1a3"), M("a1a8")};
    ActiveThreads busy(ActiveThreads::AllBusy());
    StartCounter starts;
    // Three moves and a cap of 2: two workers start, and the third move stays in the shared array.
    SplitNode s(kRookMate, 3, 2);
    MoveHolder hold({M("a1a2"), M("a1a3")}, 3);
    std::atomic<int> answer{99};
    std::thread split([&] { answer = s.Split(moves); });
    ASSERT_TRUE(WaitFor([] { return MoveHolder::s_nHeld.load() == 2; }));
    // The joiner searches on this test's own thread. Ra8 is the only move left, so its mate has to
    // end the two held workers before the split can return.
    EXPECT_TRUE(JoinRunningSplit(s.problem.AsProblem()));
    split.join();
    EXPECT_EQ(answer.load(), NODE_MATE) << "the joiner's mate is the node's";
    // The deadline would free the held workers as well and the answer would be the same, so only a
    // count of 0 here proves that the mate released them.
    EXPECT_EQ(MoveHolder::s_nTimedOut.load(), 0) << "the held workers were abandoned";
    EXPECT_EQ(MoveHolder::s_nHeld.load(), 0);
    EXPECT_EQ(LiveSplitWorkerCount(), 0u);
    EXPECT_TRUE(s.WorkerIds().empty()) << "the joiner's id given back too";
    EXPECT_EQ(StartCounter::s_nStarts.load(), 2) << "the joiner needs no thread of its own";
    EXPECT_EQ(g_nActiveSearchThreads.load(), ActiveThreads::AllBusy()) << "the count is as before the split";
}

TEST(JoinRunningSplit, NothingToJoin) {
    ActiveThreads busy(ActiveThreads::AllBusy());
    FakeProblem other;
    EXPECT_FALSE(JoinRunningSplit(other.AsProblem())) << "no split open";
    SplitNode s(kRookMate, 3, 2);
    MoveHolder hold({M("a1a2"), M("a1a3")}, 3);
    std::thread split([&] { s.Split({M("a1a2"), M("a1a3")}); });
    // Two held workers mean that both moves are taken: the split is still open but has nothing to
    // give to a joiner.
    ASSERT_TRUE(WaitFor([] { return MoveHolder::s_nHeld.load() == 2; }));
    EXPECT_FALSE(JoinRunningSplit(s.problem.AsProblem())) << "every move taken";
    EXPECT_FALSE(JoinRunningSplit(other.AsProblem())) << "another problem's split";
    // Neither held move mates, so the stop is what releases the workers before their deadline.
    s.problem.m_shRunStateThread = RUNSTATE_ALL_THREADS;
    s.problem.m_byRunState = RUNSTATE_STOP;
    split.join();
    EXPECT_EQ(LiveSplitWorkerCount(), 0u);
}

// Records the squares of every position stored.
struct StoreSpy {
    static inline std::mutex s_mutex;
    static inline std::vector<std::string> s_vStored;
    // Reports nothing for any position, so the searches have to work out each one and store it
    // themselves.
    static uint8_t Find(TChessboard&, uint16_t, uint16_t) { return REG_NOTHING; }
    static void Insert(TChessboard& b, uint16_t, bool) {
        // The workers of one split store at the same time.
        std::lock_guard<std::mutex> lock(s_mutex);
        // The length is given because the squares are raw bytes and a zero among them would end a
        // plain string.
        s_vStored.emplace_back(reinterpret_cast<const char*>(b.m_aBoard), 64);
    }
    static void InsertDoubtful(TChessboard& b, uint16_t plies) { Insert(b, plies, false); }
};

TEST(FindMateMultithreadingLevel, AWorkersEntryNodeNeverStoresTheNodesNoMate) {
    const TTemporaryRegisterLink spy{&StoreSpy::Find, &StoreSpy::Insert, &StoreSpy::InsertDoubtful};
    SetTemporaryRegisterLink(&spy);
    const char* const kNoMate = "7k/8/8/8/8/8/8/K6R w";  // no mate in 3: the king is too far
    // Compares the 64 squares only, not the depth or the side to move.
    auto storedNode = [](const TChessboard& node) {
        const std::string squares(reinterpret_cast<const char*>(node.m_aBoard), 64);
        std::lock_guard<std::mutex> lock(StoreSpy::s_mutex);
        for (const std::string& s : StoreSpy::s_vStored)
            if (s == squares) return true;
        return false;
    };
    {
        // The search without a split comes first as a control: it proves that the spy would see
        // the node's entry if one were stored.
        SplitNode alone(kNoMate, 5);
        alone.node->m_shPliesTotal = 11;
        StoreSpy::s_vStored.clear();
        EXPECT_EQ(FindMate(*alone.node, true), NODE_NO_MATE);
        EXPECT_TRUE(storedNode(*alone.node)) << "searching alone, the node stores its no-mate";
    }
    SplitNode s(kNoMate, 5, 4);
    s.node->m_shPliesTotal = 11;
    // Emptied between the two halves, because the entry from the first search has the same squares
    // and would be found again.
    StoreSpy::s_vStored.clear();
    EXPECT_EQ(s.Split(LegalMoves(*s.node)), NODE_NO_MATE);
    EXPECT_FALSE(storedNode(*s.node)) << "each worker saw a share of the moves only";
    // Without this check a split that stored nothing at all would pass the one above.
    EXPECT_FALSE(StoreSpy::s_vStored.empty()) << "the positions below are stored as usual";
    SetTemporaryRegisterLink(nullptr);
}

}  // namespace
