// The multi-threaded solve: the same keys as one thread on the sample
// problems, one solution being the first key of the root list, a stop or a
// time limit ending every thread, STOPONDUAL after the second key, the
// engine's request for more threads on short stipulations, and an error of
// any thread reaching the caller.
//
// The sample test reads sample_problems.cp when it runs. This file builds
// two executables: the quick one takes the #2 to #4 problems on 8 threads
// (the sanitizer builds run it), the slow one every problem on 16 threads.
#include <gtest/gtest.h>

#include <unistd.h>

#include "engine/heuristics/special_heuristic.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/solve_test_support.h"
#include "platform/clock.h"
#include "platform/system_info.h"
#include "platform/thread.h"
#include "problems/solving_driver.h"
#include "stores/registers/temporary_register.h"
#include "engine/run/engine_threads.h"
#include "engine/run/multithread_solve.h"
#include "engine/run/scheduler.h"
#include "engine/run/search_context.h"
#include "engine/run/search_hooks.h"
#include "engine/run/solve_stages.h"
#include "engine/run/thread_split.h"

#ifndef QUORVEL_SAMPLE_MAX_MOVES
#define QUORVEL_SAMPLE_MAX_MOVES 4
#endif
#ifndef QUORVEL_SAMPLE_THREADS
#define QUORVEL_SAMPLE_THREADS 8
#endif
// The two executables need test names of their own.
#ifndef QUORVEL_SAMPLE_SUITE
#define QUORVEL_SAMPLE_SUITE MultiThreadedSolve
#endif

namespace {

using solve_test::ProblemFromFen;

struct Solved {
    std::set<std::string> keys;
    std::vector<TMove> moves;
    bool timeLimitHit = false;
};

std::string Text(const TChessboard& board, const TMove& m) { return FormatMoveOnBoard(board, m); }

// SolveProblem with `threads` laid out as on a machine with that many
// cores, from an empty register.
Solved SolveWith(TChessProblem& problem, unsigned threads) {
    if (TAggregatedTemporaryChessboardRegister* reg = problem.m_TemporaryRegister.get()) reg->Clear(0, false);
    ApplyRunThreadSettings(problem, threads == 1 ? TThreadLayout{1, 1} : ProcessorThreadRule(threads, threads), true);
    TMoveList keys;
    uint64_t elapsed = 0, promptMs = 0;
    TDbRecord rec;
    Solved solved;
    SolveProblem(problem, keys, nullptr, elapsed, false, rec, promptMs, 0, false, nullptr, solved.timeLimitHit);
    solved.moves = keys.m_vMoves;
    for (const TMove& m : keys.m_vMoves) solved.keys.insert(Text(*problem.m_pRootBoard, m));
    return solved;
}

// Every thread of the engine has ended.
void ExpectAllThreadsJoined() {
    EXPECT_EQ(RunningKeyMoveThreads(), 0u);
    EXPECT_EQ(RunningSplitCount(), 0u);
    EXPECT_EQ(LiveSplitWorkerCount(), 0u);
    EXPECT_EQ(SchedulerThreadCount(), 0u);
    EXPECT_EQ(g_nActiveSearchThreads.load(), 0);
}

TEST(QUORVEL_SAMPLE_SUITE, SampleProblemsGiveTheKeysOfOneThread) {
    TProblemCollection collection;
    const auto errors = LoadProblemFile(std::filesystem::path(QUORVEL_SOURCE_DIR) / "sample_problems.cp", collection);
    ASSERT_TRUE(errors.empty()) << errors[0].Text();
    int compared = 0;
    for (auto& [id, problem] : collection.m_mapProblems) {
        const int n = (problem.m_shPlies + 1) / 2;
        if (problem.m_byType != PROBLEM_DIRECT_MATE || n > QUORVEL_SAMPLE_MAX_MOVES) continue;
        SCOPED_TRACE("problem " + std::to_string(id) + " #" + std::to_string(n));
        const Solved one = SolveWith(problem, 1);
        const Solved many = SolveWith(problem, QUORVEL_SAMPLE_THREADS);
        EXPECT_EQ(many.keys, one.keys);
        ExpectAllThreadsJoined();
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

#ifndef QUORVEL_SAMPLE_ONLY

// Problems with several keys (from the node tests' table).
struct MultiKey {
    const char* fen;
    uint16_t moves;
    std::set<std::string> keys;
};
const MultiKey kMultiKey[] = {
    {"8/1P6/2R5/1k6/2N5/2K5/8/8 w - - 0 1", 3, {"b7-b8N", "Nc4-a5", "Nc4-e5", "Rc6-b6"}},
    {"8/P7/8/2K5/3B4/1Q6/7k/8 w - - 0 1", 3, {"a7-a8R", "Qb3-e3", "Qb3-g8"}},
    {"8/8/8/8/8/8/k7/2K4R w - - 0 1", 4, {"Kc1-c2", "Rh1-h3"}},
};

// A mask under which the first pass misses the mate (play kept to the light
// squares keeps the rook off a1); the key threads relax it pass by pass as
// one thread does.
void StartUnderOneColourPlay(TChessProblem* problem) {
    TChessboard& root = *problem->m_pRootBoard;
    root.m_nHeuristics = SH_ONECOLORPLAYPOSSIBLE | SH_AREKINGSNEAR;
    root.m_byOneColorPlay = uint8_t((root.m_byOneColorPlay & ~3u) | 1u);
}

TEST(MultiThreadedSolve, PassesRelaxTheMaskAsOnOneThread) {
    auto problem = ProblemFromFen("8/8/8/8/7K/8/R7/7k w - - 0 1", 2);
    problem->m_nOptions = OPT_NOMIRROR;
    problem->m_pfnPassStarting = &StartUnderOneColourPlay;
    problem->m_llFixedHeuristics = SH_ONECOLORPLAYPOSSIBLE | SH_AREKINGSNEAR;  // not the automatic choice
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        EXPECT_EQ(SolveWith(*problem, threads).keys, std::set<std::string>{"Kh4-g3"});
        ExpectAllThreadsJoined();
    }
    problem->m_pfnPassStarting = nullptr;
}

TEST(MultiThreadedSolve, OneSolutionIsTheFirstKeyAsOneThreadFindsIt) {
    for (const MultiKey& c : kMultiKey) {
        SCOPED_TRACE(c.fen);
        auto problem = ProblemFromFen(c.fen, c.moves);
        problem->m_nOptions = OPT_NOMIRROR;
        const Solved one = SolveWith(*problem, 1);
        ASSERT_EQ(one.keys.size(), 1u);
        EXPECT_TRUE(c.keys.count(*one.keys.begin()));
        for (int repeat = 0; repeat < 3; ++repeat) EXPECT_EQ(SolveWith(*problem, 16).keys, one.keys);
        problem->m_nOptions = OPT_NOMIRROR | OPT_ALLSOLUTIONS;
        EXPECT_EQ(SolveWith(*problem, 16).keys, c.keys) << "all solutions: every key";
    }
    ExpectAllThreadsJoined();
}

TEST(MultiThreadedSolve, StopOnDualEndsEveryThreadAfterTheSecondKey) {
    const MultiKey& c = kMultiKey[0];
    for (int repeat = 0; repeat < 5; ++repeat) {
        auto problem = ProblemFromFen(c.fen, c.moves);
        problem->m_nOptions = OPT_NOMIRROR | OPT_ALLSOLUTIONS | OPT_STOPONDUAL;
        const Solved solved = SolveWith(*problem, 16);
        EXPECT_EQ(solved.keys.size(), 2u);
        for (const std::string& key : solved.keys) EXPECT_TRUE(c.keys.count(key)) << key;
        EXPECT_EQ(problem->m_vKeyMoves.size(), 2u) << "no third key is reported";
        EXPECT_TRUE(problem->IsStopRequestedFor(RUN_STATE_ALL_THREADS));
        ExpectAllThreadsJoined();
    }
}

// Held at the first position a split worker counts, the stop is posted from
// the hook; once let go, every thread ends within a few positions.
TEST(MultiThreadedSolve, StopFromAHookEndsASixteenThreadSolvePromptly) {
    auto problem = ProblemFromFen("8/8/8/8/8/5k2/8/KQ6 w - - 0 1", 8);  // a mate in 8: the splits work
    problem->m_nOptions = OPT_NOMIRROR;
    std::atomic<uint32_t> workersAtStop{0};
    solve_test::SearchGate gate;
    gate.m_Closes = [](const TChessboard& board) { return board.m_pSearchContext->m_pParentContext != nullptr; };
    gate.m_OnGate = [&](const TChessboard&) {
        workersAtStop = LiveSplitWorkerCount();
        problem->StopAllThreads();
    };
    auto run = std::async(std::launch::async, [&] { return SolveWith(*problem, 16); });
    ASSERT_TRUE(gate.WaitUntilClosed());
    gate.Release();
    ASSERT_EQ(run.wait_for(solve_test::kDeadline), std::future_status::ready);
    run.get();
    EXPECT_GT(workersAtStop.load(), 0u) << "split workers were running";
    EXPECT_LT(gate.CountedAfterRelease(), 20000) << "each thread ends at its next polls";
    ExpectAllThreadsJoined();
}

// A scheduler runs one slot at a time and parks the others: threads that
// would only wait for a slot are not made. Counted at every position of a
// long solve (the KRK #16, stopped after a fixed number of positions), the
// live threads stay within the run's bound: its search threads, its slot
// threads, an extra split's workers and the run's watch.
std::atomic<uint32_t> g_nPeakThreads{0};
std::atomic<uint64_t> g_nPositionsSeen{0};
TChessProblem* g_pStopAfterPositions = nullptr;
constexpr uint64_t kPositionsBeforeStop = 150000;

void WatchThreadCount(const TChessboard&) {
    const uint32_t now = platform::RunningThreadCount();
    uint32_t peak = g_nPeakThreads.load(std::memory_order_relaxed);
    while (now > peak && !g_nPeakThreads.compare_exchange_weak(peak, now)) {
    }
    if (g_nPositionsSeen.fetch_add(1) + 1 == kPositionsBeforeStop) g_pStopAfterPositions->StopAllThreads();
}

TEST(MultiThreadedSolve, ALongSolveKeepsItsThreadsWithinTheBound) {
    FILE* const progress = g_pConsoleProgressStream.exchange(nullptr);
    for (const unsigned threads : {1u, 8u}) {
        SCOPED_TRACE(threads);
        auto problem = ProblemFromFen("8/8/8/8/8/2k5/8/KR6 w - - 0 1", 16);
        problem->m_nOptions = OPT_NOMIRROR;
        g_nPeakThreads = 0;
        g_nPositionsSeen = 0;
        g_pStopAfterPositions = problem.get();
        g_pfnPositionCountedHook = WatchThreadCount;
        SolveWith(*problem, threads);
        g_pfnPositionCountedHook = nullptr;
        const TThreadLayout layout = threads == 1 ? TThreadLayout{1, 1} : ProcessorThreadRule(threads, threads);
        const uint32_t search = ThreadLayoutPower(layout);
        const uint32_t bound = search * (1 + kSlotThreadsPerRunThread) + platform::GetLogicalProcessorCount() + 1;
        EXPECT_GE(g_nPositionsSeen.load(), kPositionsBeforeStop) << "the solve ran long enough";
        EXPECT_GT(SchedulerJobsStarted(), 0u) << "the scheduler was at work";
        EXPECT_LE(g_nPeakThreads.load(), bound);
        EXPECT_GT(g_nPeakThreads.load(), search) << "slot threads ran beside the search threads";
        ExpectAllThreadsJoined();
    }
    g_pConsoleProgressStream = progress;
}

// The time limit on a manual clock while every thread is held: 999 ms in,
// the run goes on; at 1000 ms the watch stops it and says so.
TEST(MultiThreadedSolve, TimeLimitEndsEveryThreadAndSaysSo) {
    platform::ManualClock clock(5000);
    solve_test::TimeLimitScope limit(1);
    auto problem = ProblemFromFen(solve_test::LongSearchFen, solve_test::LongSearchMoves);
    problem->m_nOptions = OPT_NOMIRROR;
    solve_test::SearchGate gate;
    auto run = std::async(std::launch::async, [&] { return SolveWith(*problem, 16); });
    ASSERT_TRUE(gate.WaitUntilClosed());
    clock.Advance(999);
    ASSERT_TRUE(solve_test::WaitForRunWatchPolls());
    EXPECT_EQ(problem->GetRunState(), RUN_STATE_RUNNING) << "stopped before the limit";
    clock.Advance(1);
    EXPECT_TRUE(solve_test::WaitFor([&] { return problem->GetRunState() == RUN_STATE_STOP; }));
    gate.Release();
    ASSERT_EQ(run.wait_for(solve_test::kDeadline), std::future_status::ready);
    const Solved solved = run.get();
    EXPECT_TRUE(solved.timeLimitHit);
    EXPECT_TRUE(solved.keys.empty());
    ExpectAllThreadsJoined();
}

TEST(MultiThreadedSolve, ShortStipulationsRunTheThreadsOfAllLevelsOnOne) {
    struct Case {
        uint16_t plies;
        uint8_t threads, levels;
        int16_t searchFlags;
        uint8_t expected;
    };
    const Case kCases[] = {
        {13, 4, 2, 0, 20},    // White's second move would have 11 half-moves left: no split
        {15, 4, 2, 0, 0},     // 13 left: the second level splits
        {13, 4, 2, 0x20, 0},  // with search flag 0x20, 11 are enough
        {11, 4, 1, 0, 0},     // one level asks for nothing
        {5, 16, 2, 0, 255},   // 16 + 256, at most 255
    };
    for (const Case& c : kCases) {
        auto problem = ProblemFromFen("8/8/8/8/8/5k2/8/KQ6 w - - 0 1", static_cast<uint16_t>((c.plies + 1) / 2));
        problem->m_byThreadLevels = c.levels;
        problem->m_pRootBoard->m_shSearchFlags = c.searchFlags;
        TMultiThreadChessboard root(*problem->m_pRootBoard, c.threads);
        EXPECT_EQ(ThreadCountRequest(root, c.plies), c.expected) << c.plies << " half-moves";
    }
    // Accepted by the driver: the run goes on one level with 20 threads, a
    // split takes at most the 4 of before, the levels are the problem's again.
    auto problem = ProblemFromFen(kMultiKey[0].fen, kMultiKey[0].moves);
    problem->m_nOptions = OPT_NOMIRROR | OPT_ALLSOLUTIONS;
    EXPECT_EQ(SolveWith(*problem, 16).keys, kMultiKey[0].keys);
    EXPECT_EQ(problem->m_byEngineThreads, 20);
    ASSERT_NE(problem->GetMultiThreadRoot(), nullptr);
    EXPECT_EQ(problem->GetMultiThreadRoot()->GetThreadCount(), 20);
    EXPECT_EQ(problem->GetPrevThreadCount(), 4u);
    EXPECT_EQ(problem->m_byThreadLevels, 2) << "lowered for the run only";
}

// One key-move thread held inside its first move until the test lets it go.
std::atomic<bool> g_bHoldTaken{false}, g_bHoldReleased{false};
void HoldOneKeyMoveThread(const TChessboard&) {
    thread_local bool holder = false;
    if (RunningKeyMoveThreads() == 0) return;  // not in a pass (the root's analyses)
    if (!holder) {
        bool expected = false;
        if (!g_bHoldTaken.compare_exchange_strong(expected, true)) return;
        holder = true;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!g_bHoldReleased.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(MultiThreadedSolve, AShortPassLetsItsThreadsGoOnceItsFirstMovesAreTaken) {
    // Below the first moves of a #3 no node splits: a thread that has run out
    // of first moves has nothing to join and ends while another still searches.
    auto problem = ProblemFromFen(kMultiKey[0].fen, kMultiKey[0].moves);
    problem->m_nOptions = OPT_NOMIRROR | OPT_ALLSOLUTIONS;
    g_bHoldTaken = false;
    g_bHoldReleased = false;
    g_pfnPositionCountedHook = HoldOneKeyMoveThread;
    Solved solved;
    std::thread solver([&] { solved = SolveWith(*problem, 16); });
    EXPECT_TRUE(solve_test::WaitFor([] { return g_bHoldTaken.load() && RunningKeyMoveThreads() == 1; }))
        << "the other threads end while one first move is held";
    g_bHoldReleased = true;
    solver.join();
    g_pfnPositionCountedHook = nullptr;
    EXPECT_EQ(solved.keys, kMultiKey[0].keys);
    ExpectAllThreadsJoined();
}

TEST(MultiThreadedSolve, AnErrorOfAnyThreadReachesTheCaller) {
    auto problem = ProblemFromFen(kMultiKey[0].fen, kMultiKey[0].moves);
    problem->m_nOptions = OPT_NOMIRROR | OPT_ALLSOLUTIONS;
    g_pfnPositionCountedHook = [](const TChessboard&) { throw std::runtime_error("the search failed"); };
    EXPECT_THROW(SolveWith(*problem, 16), std::runtime_error);
    g_pfnPositionCountedHook = nullptr;
    ExpectAllThreadsJoined();
}

// A position with three first moves for White (Kh2, a3, a4) and no mate.
constexpr const char* kThreeFirstMovesFen = "8/8/8/8/8/8/P4k2/7K w - - 0 1";

TEST(MultiThreadedSolve, APassWakesNoMoreThreadsThanItHasFirstMoves) {
    // Twenty key-move threads are asked for; each pass has three first moves.
    const TSharedKeyMoveThreads shared;
    auto problem = ProblemFromFen(kThreeFirstMovesFen, 2);
    problem->m_nOptions = OPT_NOMIRROR;
    EXPECT_TRUE(SolveWith(*problem, 16).keys.empty());
    EXPECT_EQ(problem->m_byEngineThreads, 20);
    EXPECT_GE(TSharedKeyMoveThreads::Current()->ThreadsStarted(), 1u);
    EXPECT_LE(TSharedKeyMoveThreads::Current()->ThreadsStarted(), 3u);
    ExpectAllThreadsJoined();
}

// Seven first moves for White (Kh2 and the pawns' steps), no mate in two.
constexpr const char* kSevenFirstMovesFen = "8/8/8/8/8/8/PPP2k2/7K w - - 0 1";
platform::ManualClock* g_pMovingClock = nullptr;
uint64_t g_nMsPerPosition = 0;

TEST(MultiThreadedSolve, AShortPassWakesASecondThreadOnlyOnceItHasRunAWhile) {
    // A pass of a mate in two wakes another key-move thread only after the
    // tick has moved on twice; the clock moves only where a row lets it.
    struct TCase {
        uint64_t msPerPosition;
        bool more;  // more than the first job's thread
    };
    for (const TCase c : {TCase{0, false}, TCase{3, true}}) {
        SCOPED_TRACE(c.msPerPosition);
        platform::ManualClock clock(1000);
        g_pMovingClock = &clock;
        g_nMsPerPosition = c.msPerPosition;
        g_pfnPositionCountedHook = [](const TChessboard&) { g_pMovingClock->Advance(g_nMsPerPosition); };
        const TSharedKeyMoveThreads shared;
        auto problem = ProblemFromFen(kSevenFirstMovesFen, 2);
        problem->m_nOptions = OPT_NOMIRROR | OPT_ALLSOLUTIONS;
        EXPECT_TRUE(SolveWith(*problem, 16).keys.empty());
        g_pfnPositionCountedHook = nullptr;
        EXPECT_EQ(problem->m_byEngineThreads, 20);
        const size_t started = TSharedKeyMoveThreads::Current()->ThreadsStarted();
        if (c.more)
            EXPECT_GE(started, 2u);
        else
            EXPECT_EQ(started, 1u) << "every pass searched by its first job alone";
        ExpectAllThreadsJoined();
        g_pMovingClock = nullptr;
    }
}

// The watch thread counts itself among the running threads only once it
// runs, which may come after the solve that started it has ended.
void WaitForTheWatchThread() {
    EXPECT_TRUE(solve_test::WaitFor([] { return platform::RunningThreadCount() >= 1; }));
}

TEST(MultiThreadedSolve, SolvesUnderSharedThreadsStartNoneTheyHaveAlready) {
    EXPECT_EQ(TSharedKeyMoveThreads::Current(), nullptr);
    {
        auto warm = ProblemFromFen(kMultiKey[0].fen, kMultiKey[0].moves);
        SolveWith(*warm, 1);  // the process's watch thread runs from here on
    }
    WaitForTheWatchThread();
    const uint32_t before = platform::RunningThreadCount();
    {
        const TSharedKeyMoveThreads shared;
        TKeyMoveThreadPool* const pool = TSharedKeyMoveThreads::Current();
        ASSERT_NE(pool, nullptr);
        auto problem = ProblemFromFen(kMultiKey[0].fen, kMultiKey[0].moves);
        problem->m_nOptions = OPT_NOMIRROR | OPT_ALLSOLUTIONS;
        EXPECT_EQ(SolveWith(*problem, 8).keys, kMultiKey[0].keys);
        const size_t started = pool->ThreadsStarted();
        EXPECT_GE(started, 1u);
        // A thread whose job was taken back may not have begun to run yet.
        EXPECT_TRUE(solve_test::WaitFor([&] { return platform::RunningThreadCount() >= before + started; }))
            << "parked between the problems";
        auto again = ProblemFromFen(kMultiKey[0].fen, kMultiKey[0].moves);
        again->m_nOptions = OPT_NOMIRROR | OPT_ALLSOLUTIONS;
        EXPECT_EQ(SolveWith(*again, 8).keys, kMultiKey[0].keys);
        // A thread is started only while every parked one is busy: both
        // problems together need no more than the 20 threads of one pass.
        EXPECT_LE(pool->ThreadsStarted(), 20u);
        ExpectAllThreadsJoined();
    }
    EXPECT_EQ(TSharedKeyMoveThreads::Current(), nullptr);
    EXPECT_LE(platform::RunningThreadCount(), before) << "the threads end with the scope";
}

// Shared threads left to the end of the process are neither woken nor
// joined when their scope ends: they still run, waiting for a job (a
// console run's process then ends without waiting for each to wake up).
// In a child process, a fresh run of this test alone, which ends with them;
// a pass of two jobs there starts one thread of the pool.
[[noreturn]] void LeaveSharedThreadsAndEnd() {
    ::alarm(static_cast<unsigned>(solve_test::kDeadline.count()));
    uint32_t running = 0;
    {
        TSharedKeyMoveThreads shared;
        shared.LeaveThreadsToProcessEnd();
        TKeyMoveThreadPool* const pool = TSharedKeyMoveThreads::Current();
        std::atomic<uint64_t> threads[2] = {0, 0};
        const unsigned ran = pool->Run(2, platform::kMinThreadStackSize, 0, [] { return true; },
                                       [&](unsigned i) { threads[i] = platform::CurrentThreadId(); });
        if (ran != 2 || pool->ThreadsStarted() != 1 || threads[1] == platform::CurrentThreadId()) {
            std::fprintf(stderr, "the pass did not start a thread\n");
            std::_Exit(2);
        }
        running = platform::RunningThreadCount();
    }
    if (TSharedKeyMoveThreads::Current() != nullptr || platform::RunningThreadCount() != running) {
        std::fprintf(stderr, "the thread ended with the scope\n");
        std::_Exit(1);
    }
    std::_Exit(0);
}

TEST(MultiThreadedSolve, SharedThreadsLeftToTheProcessEndAreNotJoined) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LeaveSharedThreadsAndEnd(), ::testing::ExitedWithCode(0), "");
}

TEST(MultiThreadedSolve, ARunsWatchStartsNoThreadOfItsOwn) {
    auto problem = ProblemFromFen(kMultiKey[0].fen, kMultiKey[0].moves);
    problem->m_nOptions = OPT_NOMIRROR | OPT_ALLSOLUTIONS;
    SolveWith(*problem, 1);  // the process's watch thread runs from here on
    WaitForTheWatchThread();
    const int64_t before = g_SolveStages.m_llThreadsStarted.load();
    const uint32_t running = platform::RunningThreadCount();
    EXPECT_EQ(SolveWith(*problem, 1).keys, kMultiKey[0].keys);
    EXPECT_EQ(g_SolveStages.m_llThreadsStarted.load(), before);
    EXPECT_EQ(platform::RunningThreadCount(), running);
}

// ---- searching ahead for the passes to come

// Restores the setting when the test ends.
struct SameMoveInTwoThreads {
    explicit SameMoveInTwoThreads(bool on) : saved(g_bLetAnalyzeTheSameMoveInTwoThreads.exchange(on)) {}
    ~SameMoveInTwoThreads() { g_bLetAnalyzeTheSameMoveInTwoThreads = saved; }
    bool saved;
};

// Mates in five (the shortest stipulation that searches ahead) under a
// mask that relaxes step by step, so that each pass knows the ones after it.
struct AheadCase {
    const char* fen;
    uint16_t moves;
};
const AheadCase kAheadCases[] = {
    {"8/8/8/8/7K/8/R7/7k w - - 0 1", 5},  // many keys
    {"8/8/8/8/8/2k5/8/KR6 w - - 0 1", 5},
    {"8/8/8/8/8/8/P4k2/7K w - - 0 1", 5},  // no mate: every pass searches every move
    {"8/1P6/2R5/1k6/2N5/2K5/8/8 w - - 0 1", 5},
};
constexpr int64_t kRelaxingMask = SH_AREKINGSNEAR | SH_DONTRECEDEBLACKKING | SH_KEEPKINGONTHEEDGE;

std::unique_ptr<TChessProblem> AheadProblem(const AheadCase& c) {
    auto problem = ProblemFromFen(c.fen, c.moves);
    problem->m_nOptions = OPT_NOMIRROR | OPT_ALLSOLUTIONS;
    problem->m_llFixedHeuristics = kRelaxingMask;
    return problem;
}

// One key-move thread is held at the first position it counts in a pass;
// the hook notes any other thread that searches the same first move.
struct HeldFirstMove {
    std::mutex mutex;
    std::thread::id holder;
    bool held = false;
    TMove move{};
    uint32_t mask = 0;  // the pass's mask and relaxation letter
    uint8_t subPass = 0;
    std::atomic<bool> released{false};
    std::atomic<int> second{0};               // positions another thread counted on the held move
    std::atomic<bool> secondInLaterPass{true};  // ... all of them under a later pass's state
    TChessProblem* stopOnSecond = nullptr;      // posts a stop once the second thread is seen
};
HeldFirstMove* g_pHeld = nullptr;

void HoldFirstMove(const TChessboard& board) {
    HeldFirstMove& h = *g_pHeld;
    if (RunningKeyMoveThreads() == 0) return;  // not in a pass (the root's analyses)
    const TSearchContext& c = *board.m_pSearchContext;
    // Only a key-move thread's search of a first move under the mask.
    if (c.m_nStartHeuristics == 0) return;
    {
        std::lock_guard<std::mutex> lock(h.mutex);
        if (!h.held) {
            h.held = true;
            h.holder = std::this_thread::get_id();
            h.move = c.m_LineKeyMove;
            h.mask = c.m_nStartHeuristics;
            h.subPass = c.m_bySubPassLetterIndex;
        } else if (h.holder != std::this_thread::get_id()) {
            if (!h.released && TMove::IsSameMove(c.m_LineKeyMove, h.move)) {
                if (c.m_nStartHeuristics == h.mask && c.m_bySubPassLetterIndex == h.subPass)
                    h.secondInLaterPass = false;
                if (h.second.fetch_add(1) == 0 && h.stopOnSecond != nullptr) h.stopOnSecond->StopAllThreads();
            }
            return;
        }
    }
    const auto end = std::chrono::steady_clock::now() + solve_test::kDeadline;
    while (!h.released.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(MultiThreadedSolve, ALastFirstMoveGetsASecondThreadUnderALaterPassOnlyWithTheSetting) {
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on ? "on" : "off");
        const SameMoveInTwoThreads setting(on);
        auto problem = AheadProblem(kAheadCases[2]);
        HeldFirstMove held;
        g_pHeld = &held;
        g_pfnPositionCountedHook = HoldFirstMove;
        const int64_t aheadBefore = g_SolveStages.m_llAheadSearches.load();
        Solved solved;
        std::thread solver([&] { solved = SolveWith(*problem, 8); });
        if (on) {
            EXPECT_TRUE(solve_test::WaitFor([&] { return held.second.load() > 0; }))
                << "an idle thread takes the held first move";
            EXPECT_TRUE(held.secondInLaterPass.load());
        } else {
            // Below eleven half-moves left nothing splits: the threads without
            // a first move end, and only the held one is left.
            EXPECT_TRUE(solve_test::WaitFor([] { return RunningKeyMoveThreads() == 1; }));
            EXPECT_EQ(held.second.load(), 0);
        }
        held.released = true;
        solver.join();
        g_pfnPositionCountedHook = nullptr;
        g_pHeld = nullptr;
        EXPECT_TRUE(solved.keys.empty());
        EXPECT_EQ(g_SolveStages.m_llAheadSearches.load() > aheadBefore, on);
        ExpectAllThreadsJoined();
    }
}

TEST(MultiThreadedSolve, SearchingAheadKeepsTheKeysAndTheirOrder) {
    for (const AheadCase& c : kAheadCases) {
        SCOPED_TRACE(c.fen);
        auto problem = AheadProblem(c);
        const Solved one = SolveWith(*problem, 1);
        std::vector<TMove> off;
        {
            const SameMoveInTwoThreads setting(false);
            off = SolveWith(*problem, 8).moves;
        }
        const int64_t takenBefore = g_SolveStages.m_llAheadVerdictsTaken.load();
        const SameMoveInTwoThreads setting(true);
        const Solved on = SolveWith(*problem, 8);
        EXPECT_EQ(on.keys, one.keys);
        ASSERT_EQ(on.moves.size(), off.size());
        for (size_t i = 0; i < off.size(); ++i) EXPECT_TRUE(TMove::IsSameMove(on.moves[i], off[i])) << i;
        if (one.keys.empty()) {
            EXPECT_GT(g_SolveStages.m_llAheadVerdictsTaken.load(), takenBefore) << "later passes took verdicts";
        }
        ExpectAllThreadsJoined();
    }
}

TEST(MultiThreadedSolve, OneSolutionWantedSearchesNothingAhead) {
    // The pass that finds the key ends the run: what was searched for the
    // passes after it would be lost, and it took processors from the key's.
    const SameMoveInTwoThreads setting(true);
    auto problem = AheadProblem(kAheadCases[2]);
    problem->m_nOptions = OPT_NOMIRROR;
    const int64_t before = g_SolveStages.m_llAheadSearches.load() + g_SolveStages.m_llAheadDropped.load();
    EXPECT_TRUE(SolveWith(*problem, 8).keys.empty());
    EXPECT_EQ(g_SolveStages.m_llAheadSearches.load() + g_SolveStages.m_llAheadDropped.load(), before);
    ExpectAllThreadsJoined();
}

TEST(MultiThreadedSolve, AStopWhileAFirstMoveIsSearchedTwiceEndsBothSearches) {
    const SameMoveInTwoThreads setting(true);
    auto problem = AheadProblem(kAheadCases[2]);
    HeldFirstMove held;
    held.stopOnSecond = problem.get();
    g_pHeld = &held;
    g_pfnPositionCountedHook = HoldFirstMove;
    auto run = std::async(std::launch::async, [&] { return SolveWith(*problem, 8); });
    EXPECT_TRUE(solve_test::WaitFor([&] { return held.second.load() > 0; }));
    // The stop is posted; the search ahead ends at its next polls.
    EXPECT_TRUE(solve_test::WaitFor([] { return RunningKeyMoveThreads() == 1; }));
    held.released = true;
    ASSERT_EQ(run.wait_for(solve_test::kDeadline), std::future_status::ready);
    run.get();
    g_pfnPositionCountedHook = nullptr;
    g_pHeld = nullptr;
    EXPECT_TRUE(problem->IsStopRequestedFor(RUN_STATE_ALL_THREADS));
    EXPECT_LT(held.second.load(), 20000) << "the search ahead ended at the stop";
    ExpectAllThreadsJoined();
}

#endif  // QUORVEL_SAMPLE_ONLY

}  // namespace
