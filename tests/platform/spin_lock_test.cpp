/*
 * Checks that SpinFlag, the byte lock functions and CriticalSection keep other threads out, and
 * that the owner of a CriticalSection may enter it again. Both lock classes go through the same
 * counting template, where a lost increment reveals two threads inside at once. Short-lived
 * threads that are joined immediately answer whether somebody else could get in at a given moment.
 */
#include "platform/spin_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Increments a plain counter under the lock from several threads: a broken
// lock loses increments (and shows as a race under ThreadSanitizer).
template <class Lock>
long long CountUnder(Lock& lock, int threads, int rounds) {
    long long counter = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            for (int i = 0; i < rounds; ++i) {
                std::lock_guard<Lock> guard(lock);
                // Reading and writing back are separate steps on purpose: two threads inside
                // together could both read 5 and both store 6, and one increment would be lost.
                long long seen = counter;
                // The condition holds for i = 0, 64, 128 and so on, so one round in 64 gives up
                // the processor between the read and the write.
                if ((i & 63) == 0) std::this_thread::yield();  // widen the window
                counter = seen + 1;
            }
        });
    }
    // Joining also makes the workers' last writes visible here, so the counter can be read without
    // the lock.
    for (auto& worker : workers) worker.join();
    return counter;
}

TEST(SpinFlag, ExcludesOtherThreads) {
    SpinFlag flag;
    EXPECT_EQ(CountUnder(flag, 8, 20000), 8 * 20000);
    EXPECT_FALSE(flag.is_locked());
}

TEST(SpinFlag, TryLockFailsWhileHeld) {
    SpinFlag flag;
    ASSERT_TRUE(flag.try_lock());
    // The flag does not know its owner, so a second try fails even on the thread that holds it.
    EXPECT_FALSE(flag.try_lock());
    // Starts as true, so the check passes only if the thread has stored a failed attempt.
    bool otherGotIt = true;
    std::thread([&] { otherGotIt = flag.try_lock(); }).join();
    EXPECT_FALSE(otherGotIt);
    flag.unlock();
    EXPECT_TRUE(flag.try_lock());
    flag.unlock();

    std::atomic<uint8_t> byte{0};  // the lock byte of a table entry
    SpinLockByte(byte);
    EXPECT_FALSE(SpinTryLockByte(byte));
    SpinUnlockByte(byte);
    EXPECT_TRUE(SpinTryLockByte(byte));
}

TEST(SpinFlag, WaiterGetsFlagWhenHolderLetsGo) {
    SpinFlag flag;
    flag.lock();
    std::atomic<bool> acquired{false};
    std::thread waiter([&] {
        flag.lock();
        acquired = true;
        flag.unlock();
    });
    // Gives the waiter time to reach its lock() call. If it is slower than that, the next check
    // still holds, so a busy machine does not fail the test.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(acquired.load());
    flag.unlock();
    waiter.join();
    EXPECT_TRUE(acquired.load());
}

TEST(CriticalSection, ExcludesOtherThreads) {
    CriticalSection section(1000);
    EXPECT_EQ(section.GetSpinCount(), 1000u);
    EXPECT_EQ(CountUnder(section, 8, 20000), 8 * 20000);
    // Exclusion must not depend on the spin count, so the counting is repeated with none.
    CriticalSection noSpin(0);
    EXPECT_EQ(CountUnder(noSpin, 4, 5000), 4 * 5000);
}

TEST(CriticalSection, IsRecursiveForItsOwner) {
    CriticalSection section;
    EnterCriticalSection(section);
    EnterCriticalSection(section);
    // A successful try counts as a third entry, so three calls to leave are needed below.
    EXPECT_TRUE(TryEnterCriticalSection(section));
    EXPECT_TRUE(section.IsOwnedByCurrentThread());
    // Another thread has to ask, since the owner would get in anyway. If it does enter, it must
    // leave on that same thread, which then owns the section.
    auto otherCanEnter = [&] {
        bool entered = false;
        std::thread([&] {
            entered = TryEnterCriticalSection(section);
            if (entered) LeaveCriticalSection(section);
        }).join();
        return entered;
    };
    LeaveCriticalSection(section);
    LeaveCriticalSection(section);
    EXPECT_FALSE(otherCanEnter());  // still entered once
    LeaveCriticalSection(section);
    EXPECT_FALSE(section.IsOwnedByCurrentThread());
    EXPECT_TRUE(otherCanEnter());
}

}  // namespace
}  // namespace platform
