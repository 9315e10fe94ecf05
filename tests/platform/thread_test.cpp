#include "platform/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

#include "platform/clock.h"

namespace platform {
namespace {

size_t StackSizeOfCurrentThread() {
    pthread_attr_t attributes;
    size_t size = 0;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    return size;
}

// Uses about 1 KiB of stack per level, as a search frame with a move array does.
int Recurse(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth == 0) return frame[0];
    return Recurse(depth - 1) + frame[0] - static_cast<char>(depth) + 1;
}

TEST(Thread, StackIsAtLeastTheFloorOrWhatWasAsked) {
    struct Case {
        size_t asked;
        size_t atLeast;
    };
    const Case cases[] = {
        {0, kMinThreadStackSize},
        {size_t{1} << 20, kMinThreadStackSize},  // the Windows rule's 1 MiB is raised
        {(size_t{32} << 20) + 1, size_t{32} << 20},
    };
    for (const Case& c : cases) {
        size_t seen = 0;
        Thread thread([&] { seen = StackSizeOfCurrentThread(); }, c.asked);
        thread.join();
        EXPECT_GE(seen, c.atLeast) << "asked " << c.asked;
    }
    EXPECT_EQ(StackSizeForPlies(10), kMinThreadStackSize);
    EXPECT_EQ(StackSizeForPlies(1024), size_t{16} << 20);
    // A deep recursion that needs more than the default 8 MiB of the main thread.
    int result = -1;
    Thread deep([&] { result = Recurse(12000); }, size_t{24} << 20);
    deep.join();
    EXPECT_EQ(result, 12000);
}

// Stack in use at the deepest level of a recursion of `depth` 1 KiB frames.
size_t DeepestStackInUse(int depth) {
    volatile char frame[1024];
    frame[0] = 1;
    if (depth == 0) return StackBytesInUse() + frame[0] - 1;
    return DeepestStackInUse(depth - 1) + frame[0] - 1;
}

TEST(Thread, StackInUseGrowsWithTheRecursion) {
    size_t shallow = 0, deep = 0;
    Thread thread([&] {
        shallow = StackBytesInUse();
        deep = DeepestStackInUse(100);
    });
    thread.join();
    EXPECT_GT(shallow, 0u);
    EXPECT_GE(deep, shallow + 100 * 1024) << "100 frames of 1 KiB";
    EXPECT_LT(deep, kMinThreadStackSize);
}

// A thread of its own and a pooled one look the same to their owner.
using Starter = Thread (*)(std::function<void()>);
struct StarterCase {
    const char* name;
    Starter start;
};
const StarterCase kStarters[] = {
    {"own", [](std::function<void()> body) { return Thread(std::move(body)); }},
    {"pooled", [](std::function<void()> body) { return Thread::Pooled(std::move(body)); }},
};

TEST(Thread, ReportsFinishedAndJoins) {
    for (const StarterCase& c : kStarters) {
        SCOPED_TRACE(c.name);
        std::atomic<bool> release{false};
        Thread thread = c.start([&] {
            for (int waited = 0; !release.load() && waited < 60000; ++waited) SleepMs(1);
        });
        EXPECT_TRUE(thread.joinable());
        EXPECT_FALSE(thread.IsFinished());
        EXPECT_FALSE(thread.JoinFor(10));
        release = true;
        EXPECT_TRUE(thread.JoinFor(60000));
        EXPECT_FALSE(thread.joinable());

        Thread quick = c.start([] {});
        for (int waited = 0; !quick.IsFinished() && waited < 60000; ++waited) SleepMs(1);
        EXPECT_TRUE(quick.IsFinished());
        quick.join();
        EXPECT_THROW(quick.join(), std::system_error);
    }
}

TEST(Thread, ExceptionFromBodyComesBackAtJoin) {
    for (const StarterCase& c : kStarters) {
        SCOPED_TRACE(c.name);
        Thread thread = c.start([] { throw std::runtime_error("out of the body"); });
        EXPECT_THROW(thread.join(), std::runtime_error);
        // Dropped unjoined with an error pending: the destructor joins quietly.
        { Thread unattended = c.start([] { throw std::runtime_error("nobody asks"); }); }
    }
}

TEST(Thread, JoinReturnsOnceTheBodyDroppedItsCaptures) {
    for (const StarterCase& c : kStarters) {
        SCOPED_TRACE(c.name);
        auto held = std::make_shared<int>(1);
        Thread thread = c.start([held] { SleepMs(5); });
        thread.join();
        EXPECT_EQ(held.use_count(), 1);
        // The destructor waits the same way.
        { Thread dropped = c.start([held] { SleepMs(5); }); }
        EXPECT_EQ(held.use_count(), 1);
    }
}

// Each test takes stack sizes of its own, so that threads another test
// parked are never handed to it (a repeated test finds its own parked).
TEST(PooledThread, AParkedThreadTakesTheNextBodyOfItsKind) {
    constexpr size_t kStack = size_t{9} << 20;
    uint64_t first = 0, second = 0, other = 0;
    Thread a = Thread::Pooled([&] { first = CurrentThreadId(); }, kStack);
    a.join();
    EXPECT_GE(ParkedPooledThreadCount(), 1u);
    bool started = true;
    Thread b = Thread::Pooled([&] { second = CurrentThreadId(); }, kStack, 0, &started);
    b.join();
    EXPECT_FALSE(started) << "the parked thread took it";
    EXPECT_EQ(second, first);
    size_t stack = 0;
    Thread c = Thread::Pooled([&] {
        other = CurrentThreadId();
        stack = StackSizeOfCurrentThread();
    }, kStack + (size_t{1} << 20));
    c.join();
    EXPECT_NE(other, first) << "another stack size is not given the parked thread";
    EXPECT_GE(stack, kStack + (size_t{1} << 20));
}

TEST(PooledThread, BodiesAtOnceRunOnThreadsOfTheirOwn) {
    constexpr size_t kStack = size_t{11} << 20;
    Thread warm = Thread::Pooled([] {}, kStack);
    warm.join();
    // Each body waits for the other: one thread for both would hang.
    std::atomic<int> arrived{0};
    std::atomic<uint64_t> ids[2] = {0, 0};
    auto body = [&](int k) {
        ids[k] = CurrentThreadId();
        arrived.fetch_add(1);
        for (int waited = 0; arrived.load() < 2 && waited < 60000; ++waited) SleepMs(1);
    };
    Thread a = Thread::Pooled([&] { body(0); }, kStack);
    Thread b = Thread::Pooled([&] { body(1); }, kStack);
    EXPECT_TRUE(a.JoinFor(60000));
    EXPECT_TRUE(b.JoinFor(60000));
    EXPECT_EQ(arrived.load(), 2);
    EXPECT_NE(ids[0].load(), ids[1].load());
}

TEST(PooledThread, RunsAtTheNiceValueANewThreadWouldHave) {
    constexpr size_t kStack = size_t{12} << 20;
    const int base = GetCurrentThreadNice();
    struct Case {
        int offset;
        bool bodyLowersItself;  // leaves its thread at another nice value
        int expected;
    };
    const Case cases[] = {
        {1, false, std::min(base + 1, 19)},
        {0, false, base},  // not the thread parked with offset 1
        {1, true, std::min(base + 1, 19)},
        {1, false, std::min(base + 1, 19)},  // not the one the body lowered further
        {0, false, base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        int seen = 100;
        Thread t = Thread::Pooled([&] {
            seen = GetCurrentThreadNice();
            if (c.bodyLowersItself) AdjustCurrentThreadNice(1);
        }, kStack, c.offset);
        t.join();
        EXPECT_EQ(seen, c.expected);
    }
    EXPECT_EQ(GetCurrentThreadNice(), base);
}

TEST(PooledThread, AForkedChildStartsItsOwnThreads) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the thread sanitizer starts no thread after a fork";
#endif
    constexpr size_t kStack = size_t{13} << 20;
    Thread parked = Thread::Pooled([] {}, kStack);
    parked.join();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The parent's parked thread does not exist here.
        bool started = false;
        bool ran = false;
        Thread t = Thread::Pooled([&] { ran = true; }, kStack, 0, &started);
        const bool joined = t.JoinFor(20000);
        _exit(joined && ran && started ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(Thread, IdsAreNonZeroAndDistinct) {
    const uint64_t mainId = CurrentThreadId();
    EXPECT_NE(mainId, 0u);
    EXPECT_EQ(CurrentThreadId(), mainId);
    std::set<uint64_t> ids{mainId};
    std::vector<Thread> threads;
    std::vector<uint64_t> seen(4);
    for (size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = CurrentThreadId(); });
    }
    for (size_t i = 0; i < threads.size(); ++i) {
        threads[i].JoinFor(60000);
        EXPECT_NE(seen[i], 0u);
        ids.insert(seen[i]);
    }
    EXPECT_EQ(ids.size(), 5u);
    Thread one([] {});
    for (int waited = 0; !one.IsFinished() && waited < 60000; ++waited) SleepMs(1);
    EXPECT_NE(one.Id(), 0u);
    EXPECT_NE(one.Id(), mainId);
}

TEST(Thread, NiceOffsetIsAppliedAndRefusedRaiseIgnored) {
    const int base = GetCurrentThreadNice();
    int lowered = 100;
    Thread lower([&] { lowered = GetCurrentThreadNice(); }, 0, 2);
    lower.join();
    EXPECT_EQ(lowered, std::min(base + 2, 19));
    EXPECT_EQ(GetCurrentThreadNice(), base);  // the creator keeps its own priority

    // Raising may be refused without privileges; the thread still runs.
    bool ran = false;
    Thread raise([&] { ran = true; }, 0, -5);
    raise.join();
    EXPECT_TRUE(ran);
}

TEST(Thread, CpuTimeIsTheCallingThreadsOwn) {
    // Burn 30 ms of this thread's CPU time (a wall deadline keeps the test bounded).
    const int64_t start = ThreadCpuTimeNs();
    const uint64_t deadline = GetTickCount64() + 60000;
    volatile uint64_t sink = 0;
    while (ThreadCpuTimeNs() - start < 30'000'000 && GetTickCount64() < deadline) sink = sink + 1;
    const int64_t burnt = ThreadCpuTimeNs() - start;
    EXPECT_GE(burnt, 30'000'000);
    // A new thread that only sleeps has used next to none, whatever this one used.
    int64_t atStart = -1, sleeper = -1;
    Thread idle([&] {
        atStart = ThreadCpuTimeNs();
        SleepMs(40);
        sleeper = ThreadCpuTimeNs() - atStart;
    });
    idle.join();
    EXPECT_GE(atStart, 0);
    EXPECT_LT(atStart, ThreadCpuTimeNs() - 20'000'000) << "not the process's time";
    EXPECT_GE(sleeper, 0);
    EXPECT_LT(sleeper, 20'000'000) << "not the wall time";
}

}  // namespace
}  // namespace platform
