// The key-move threads kept for a whole solve: every job handed out runs
// once while work is left, all of a pass's jobs can run together, a later
// pass reuses the parked threads, a pass hands out no job once its first
// moves are all taken, threads of too small a stack or another priority are
// not reused, and every thread ends with the pool.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include "platform/thread.h"
#include "engine/run/multithread_solve.h"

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
        const unsigned started = pool.Run(n, kStack, 0, kAlways, [&](unsigned i) {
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
    pool.Run(4, kStack, 0, kAlways, [&](unsigned i) {
        first.Ran(i);
        a.Arrive(4);
    });
    ASSERT_TRUE(a.together);
    ASSERT_EQ(pool.ThreadsStarted(), 4u);
    pool.Run(4, kStack, 0, kAlways, [&](unsigned i) {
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
        unsigned calls = 0;
        TJobLog log(6);
        const unsigned started =
            pool.Run(6, kStack, 0, [&] { return calls++ < left; }, [&](unsigned i) { log.Ran(i); });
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
        {kStack, 0, 1},      // the same: reused
        {kStack / 2, 0, 1},  // a smaller stack fits
        {kStack * 2, 0, 2},  // a larger one does not
        {kStack, 1, 2},      // another priority does not
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stack << " " << c.nice);
        TKeyMoveThreadPool pool;
        pool.Run(1, kStack, 0, kAlways, [](unsigned) {});
        pool.Run(1, c.stack, c.nice, kAlways, [](unsigned) {});
        EXPECT_EQ(pool.ThreadsStarted(), c.threadsAfter);
    }
}

TEST(KeyMoveThreadPool, EveryThreadEndsWithThePool) {
    const uint32_t before = platform::RunningThreadCount();
    {
        TKeyMoveThreadPool pool;
        pool.Run(3, kStack, 0, kAlways, [](unsigned) {});
        EXPECT_GE(pool.ThreadsStarted(), 1u);
        EXPECT_EQ(platform::RunningThreadCount(), before + pool.ThreadsStarted()) << "parked between passes";
    }
    EXPECT_EQ(platform::RunningThreadCount(), before);
}

}  // namespace
