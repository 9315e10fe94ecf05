#include "platform/thread.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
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

TEST(Thread, ReportsFinishedAndJoins) {
    std::atomic<bool> release{false};
    Thread thread([&] {
        for (int waited = 0; !release.load() && waited < 60000; ++waited) SleepMs(1);
    });
    EXPECT_TRUE(thread.joinable());
    EXPECT_FALSE(thread.IsFinished());
    EXPECT_FALSE(thread.JoinFor(10));
    release = true;
    EXPECT_TRUE(thread.JoinFor(60000));
    EXPECT_FALSE(thread.joinable());

    Thread quick([] {});
    for (int waited = 0; !quick.IsFinished() && waited < 60000; ++waited) SleepMs(1);
    EXPECT_TRUE(quick.IsFinished());
    quick.join();
    EXPECT_THROW(quick.join(), std::system_error);
}

TEST(Thread, ExceptionFromBodyComesBackAtJoin) {
    Thread thread([] { throw std::runtime_error("out of the body"); });
    EXPECT_THROW(thread.join(), std::runtime_error);
    // Dropped unjoined with an error pending: the destructor joins quietly.
    { Thread unattended([] { throw std::runtime_error("nobody asks"); }); }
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

}  // namespace
}  // namespace platform
