// The key-move threads kept for a whole solve: every job handed out runs
// once while work is left, all of a pass's jobs can run together, a later
// pass reuses the parked threads, a pass hands out no job once its first
// moves are all taken, threads of too small a stack or another priority are
// not reused, and every thread ends with the pool. The calling thread takes
// the first job where it runs as a pool thread would; each job's thread
// wakes the next two; a thread index keeps its board from pass to pass, reset
// as a new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "engine/run/search_context.h"
#include "platform/thread.h"
#include "engine/run/multithread_solve.h"
#include "engine/support/search_test_support.h"

namespace {

constexpr size_t kStack = platform::kMinThreadStackSize;

// Records which thread ran each job.
struct TJobLog {
    std::mutex m;
    std::vector<uint64_t> thread;
    std::vector<int> runs;
    explicit TJobLog(unsigned n) : thread(n, 0), runs(n, 0) {}
    void Ran(unsigned i) {
        std::lock_guard<std::mutex> lock(m);
        thread[i] = platform::CurrentThreadId();
        ++runs[i];
    }
};

const auto kAlways = [] { return true; };

// Holds each job of a pass until all `n` run together (or a deadline
// passes), so that a pass needs as many threads as it has jobs whatever
// the machine's speed.
struct TTogether {
    std::mutex m;
    std::condition_variable cv;
    unsigned arrived = 0;
    bool together = true;
    void Arrive(unsigned n) {
        std::unique_lock<std::mutex> lock(m);
        ++arrived;
        cv.notify_all();
        if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return arrived == n; })) together = false;
    }
};

TEST(KeyMoveThreadPool, EveryJobRunsOnceOnAThreadOfItsOwn) {
    // At nice offset 1 no job runs on the calling thread.
    for (const unsigned n : {1u, 3u, 8u}) {
        SCOPED_TRACE(n);
        TKeyMoveThreadPool pool;
        TJobLog log(n);
        // Each job waits for all the others: a pool that ran two jobs on one
        // thread, one after the other, never gets them all together.
        std::mutex m;
        std::condition_variable cv;
        unsigned arrived = 0;
        bool together = true;
        const unsigned started = pool.Run(n, kStack, 1, kAlways, [&](unsigned i) {
            log.Ran(i);
            std::unique_lock<std::mutex> lock(m);
            ++arrived;
            cv.notify_all();
            if (!cv.wait_for(lock, std::chrono::seconds(20), [&] { return arrived == n; })) together = false;
        });
        EXPECT_EQ(started, n);
        EXPECT_TRUE(together);
        EXPECT_EQ(log.runs, std::vector<int>(n, 1));
        EXPECT_EQ(std::set<uint64_t>(log.thread.begin(), log.thread.end()).size(), n);
        EXPECT_EQ(pool.ThreadsStarted(), n);
    }
}

TEST(KeyMoveThreadPool, ALaterPassReusesTheParkedThreads) {
    TKeyMoveThreadPool pool;
    TJobLog first(4), second(4);
    TTogether a, b;
    pool.Run(4, kStack, 1, kAlways, [&](unsigned i) {
        first.Ran(i);
        a.Arrive(4);
    });
    ASSERT_TRUE(a.together);
    ASSERT_EQ(pool.ThreadsStarted(), 4u);
    pool.Run(4, kStack, 1, kAlways, [&](unsigned i) {
        second.Ran(i);
        b.Arrive(4);
    });
    EXPECT_TRUE(b.together);
    EXPECT_EQ(second.runs, std::vector<int>(4, 1));
    EXPECT_EQ(pool.ThreadsStarted(), 4u) << "the second pass starts no thread";
    const std::set<uint64_t> before(first.thread.begin(), first.thread.end());
    for (const uint64_t id : second.thread) EXPECT_EQ(before.count(id), 1u) << "a thread of the first pass";
}

TEST(KeyMoveThreadPool, AJobAfterTheFirstIsHandedOutOnlyWhileWorkIsLeft) {
    // `left`: the calls of `wanted` that still find first moves to take.
    for (const unsigned left : {0u, 2u, 9u}) {
        SCOPED_TRACE(left);
        TKeyMoveThreadPool pool;
        std::atomic<unsigned> calls{0};  // asked on the jobs' threads and the caller's
        TJobLog log(6);
        const unsigned started =
            pool.Run(6, kStack, 1, [&] { return calls++ < left; }, [&](unsigned i) { log.Ran(i); });
        const unsigned expected = std::min(1 + left, 6u);
        // The first job always runs; a later one handed out may be taken back
        // once no work is left, before its thread started it.
        EXPECT_EQ(log.runs[0], 1);
        unsigned ran = 0;
        for (unsigned i = 0; i < 6; ++i) {
            EXPECT_LE(log.runs[i], i < expected ? 1 : 0) << i;
            ran += unsigned(log.runs[i]);
        }
        EXPECT_EQ(started, ran) << "the jobs that ran";
        EXPECT_LE(pool.ThreadsStarted(), expected);
    }
}

TEST(KeyMoveThreadPool, AThreadOfAnotherStackOrPriorityIsNotReused) {
    struct TCase {
        size_t stack;
        int nice;
        size_t threadsAfter;
    };
    const TCase cases[] = {
        {kStack, 1, 1},      // the same: reused
        {kStack / 2, 1, 1},  // a smaller stack fits
        {kStack * 2, 1, 2},  // a larger one does not
        {kStack, 2, 2},      // another priority does not
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stack << " " << c.nice);
        TKeyMoveThreadPool pool;
        pool.Run(1, kStack, 1, kAlways, [](unsigned) {});
        pool.Run(1, c.stack, c.nice, kAlways, [](unsigned) {});
        EXPECT_EQ(pool.ThreadsStarted(), c.threadsAfter);
    }
}

TEST(KeyMoveThreadPool, TheCallingThreadTakesTheFirstJobWhereAPoolThreadWouldRunItNoDifferently) {
    struct TCase {
        size_t stack;
        int nice;
        bool here;
    };
    const TCase cases[] = {
        {kStack, 0, true},              // its own priority, room on its stack
        {kStack, 1, false},             // the job asks for a lower priority
        {kStack, -1, false},            // or a higher one
        {kStack * 4, 0, false},         // more stack than the caller has left
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stack << " " << c.nice);
        TKeyMoveThreadPool pool;
        TJobLog log(2);
        TTogether together;
        const unsigned ran = pool.Run(2, c.stack, c.nice, kAlways, [&](unsigned i) {
            log.Ran(i);
            together.Arrive(2);
        });
        EXPECT_EQ(ran, 2u);
        EXPECT_TRUE(together.together) << "both jobs run at once";
        EXPECT_EQ(log.thread[0] == platform::CurrentThreadId(), c.here);
        EXPECT_NE(log.thread[1], platform::CurrentThreadId());
        EXPECT_EQ(pool.ThreadsStarted(), c.here ? 1u : 2u);
    }
}

TEST(KeyMoveThreadPool, StartedJobsWakeTheOthersTwoAtATime) {
    // Whether work is left is asked only on the threads of jobs that have
    // started, at most twice on each: the caller does not wake every thread
    // one after the other (at offset 0 it runs job 0 itself).
    for (const int nice : {0, 1}) {
        SCOPED_TRACE(nice);
        constexpr unsigned n = 7;
        TKeyMoveThreadPool pool;
        TJobLog log(n);
        TTogether together;
        std::mutex m;
        std::vector<uint64_t> askedOn;
        const unsigned ran = pool.Run(
            n, kStack, nice,
            [&] {
                std::lock_guard<std::mutex> lock(m);
                askedOn.push_back(platform::CurrentThreadId());
                return true;
            },
            [&](unsigned i) {
                log.Ran(i);
                together.Arrive(n);
            });
        EXPECT_EQ(ran, n);
        EXPECT_TRUE(together.together);
        EXPECT_EQ(log.runs, std::vector<int>(n, 1));
        // Every job after the first is handed out on a question; a thread may
        // ask once more when the last job is already out.
        EXPECT_GE(askedOn.size(), n - 1) << "one question per job handed out";
        EXPECT_LE(askedOn.size(), 2 * n);
        for (const uint64_t id : askedOn) {
            EXPECT_EQ(std::count(log.thread.begin(), log.thread.end(), id), 1) << "asked on a job's thread";
            EXPECT_LE(std::count(askedOn.begin(), askedOn.end(), id), 2) << "at most twice a thread";
        }
    }
}

TEST(KeyMoveThreadPool, AThreadIndexKeepsItsBoardResetAsANewOne) {
    TKeyMoveThreadPool pool;
    TestPosition first("4k3/8/8/8/8/8/8/4K2R w - - 0 1", 3), second("7k/8/8/8/8/8/8/K7 w - - 0 1", 5);
    FakeProblem problem;
    problem.Attach(second.Board());
    TKeyMoveBoard& a = pool.BoardFor(0, first.Board());
    TSearchContext* const context = a.board.m_pSearchContext;
    TChessboard* const plyStack = context->m_pPlyStack;
    // What a pass leaves in the context.
    context->m_nDoubtfulReason = 7;
    context->m_nMovesLogWorkerId = 3;
    context->m_shWorkerId = 5;
    context->m_byMaxThreadsPerSplit = 9;
    context->m_aPlyMoveCount[2] = 4;
    context->m_aPlyMoveIndex[2] = 1;
    context->m_vContextMoves.push_back(TMove{});
    a.Release();
    EXPECT_TRUE(context->m_vContextMoves.empty()) << "released as when freed";

    TKeyMoveBoard& b = pool.BoardFor(0, second.Board());
    EXPECT_EQ(&b, &a);
    EXPECT_EQ(b.board.m_pSearchContext, context) << "no new context";
    EXPECT_EQ(context->m_pPlyStack, plyStack);
    EXPECT_TRUE(std::equal(std::begin(b.board.m_aBoard), std::end(b.board.m_aBoard), std::begin(second.Board().m_aBoard)));
    EXPECT_EQ(b.board.m_shPliesLeft, second.Board().m_shPliesLeft);
    const TSearchContext fresh(&b.board);
    EXPECT_EQ(context->m_nDoubtfulReason, fresh.m_nDoubtfulReason);
    EXPECT_EQ(context->m_nMovesLogWorkerId, fresh.m_nMovesLogWorkerId);
    EXPECT_EQ(context->m_shWorkerId, fresh.m_shWorkerId);
    EXPECT_EQ(context->m_byMaxThreadsPerSplit, fresh.m_byMaxThreadsPerSplit);
    EXPECT_EQ(context->m_aPlyMoveCount[2], 0);
    EXPECT_EQ(context->m_aPlyMoveIndex[2], 0xFF);
    EXPECT_EQ(context->m_pOwnerBoard, &b.board);
    EXPECT_EQ(context->m_pLineRootBoard, &b.board);
    EXPECT_EQ(context->m_pRun, second.Board().m_pSearchContext->m_pRun) << "the run of the new root";
    EXPECT_NE(&pool.BoardFor(1, second.Board()), &b) << "each index its own";
}

TEST(KeyMoveThreadPool, EveryThreadEndsWithThePool) {
    const uint32_t before = platform::RunningThreadCount();
    {
        TKeyMoveThreadPool pool;
        pool.Run(3, kStack, 1, kAlways, [](unsigned) {});
        EXPECT_GE(pool.ThreadsStarted(), 1u);
        EXPECT_EQ(platform::RunningThreadCount(), before + pool.ThreadsStarted()) << "parked between passes";
    }
    EXPECT_EQ(platform::RunningThreadCount(), before);
}

}  // namespace
