// The reader/writer spin lock and the critical-section guard.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "stores/registers/register_locks.h"

namespace {

// Exercises the spin lock and the guards through their counters and through real threads: re-entry
// by the owner, a queued writer holding back later readers, mutual exclusion, and guards that are
// released before their scope ends. Most tests finish by checking that the lock is free again,
// which shows that acquires and releases balance.
TEST(SharedSpinLock, OwnerReentersExclusiveAndShared) {
    CSharedSpinLock lock;
    lock.AcquireExclusive();
    lock.AcquireExclusive();  // re-entry
    lock.AcquireShared();     // the owner enters shared at once
    EXPECT_EQ(lock.GetReaders(), 1);
    lock.ReleaseShared();
    lock.ReleaseExclusive();
    // Two exclusive acquires need two releases; after the first one the owner still holds the
    // lock.
    EXPECT_FALSE(lock.IsFree());
    lock.ReleaseExclusive();
    EXPECT_TRUE(lock.IsFree());
}

TEST(SharedSpinLock, ReaderWaitsWhileWriterDrains) {
    CSharedSpinLock lock;
    lock.AcquireShared();  // the reader the writer waits for
    std::atomic<bool> writerHolds{false}, writerDone{false}, lateReaderIn{false};
    std::thread writer([&] {
        lock.AcquireExclusive();
        writerHolds = true;
        // Keeps writerDone false for a while under the lock, so a reader let in too soon would see
        // it.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        writerDone = true;
        lock.ReleaseExclusive();
    });
    while (lock.GetWritersWaiting() == 0) std::this_thread::yield();
    std::thread lateReader([&] {
        lock.AcquireShared();
        // Registered only after the writer has released.
        EXPECT_TRUE(writerDone.load());
        lateReaderIn = true;
        lock.ReleaseShared();
    });
    // Gives the late reader time to slip past the waiting writer; a slow start can't fail the
    // check, only make it weaker.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(lateReaderIn.load());
    // Has to come before the joins, since the writer waits for this reader and the late reader for
    // the writer.
    lock.ReleaseShared();  // let the writer through
    writer.join();
    lateReader.join();
    EXPECT_TRUE(lateReaderIn.load());
    EXPECT_TRUE(lock.IsFree());
}

TEST(SharedSpinLock, WritersExcludeEachOther) {
    CSharedSpinLock lock;
    int counter = 0;  // plain: the lock must protect it
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                if (i % 3 == 0) {
                    CSharedSpinLockSharedGuard g(lock);
                    volatile int read = counter;
                    (void)read;
                } else {
                    CSharedSpinLockExclusiveGuard g(lock);
                    ++counter;
                }
            }
        });
    for (auto& t : threads) t.join();
    // Of i = 0 to 1999, 667 are multiples of 3 and only read, which leaves 1333 increments per
    // thread, 5332 in all.
    EXPECT_EQ(counter, 4 * 1333);
    EXPECT_TRUE(lock.IsFree());
}

TEST(SharedSpinLock, GuardReleasedEarlyReleasesOnce) {
    CSharedSpinLock lock;
    {
        CSharedSpinLockSharedGuard g(lock);
        g.Release();
        EXPECT_EQ(lock.GetReaders(), 0);
    }
    // The guard's destructor has run by now and must not have released a second time.
    EXPECT_TRUE(lock.IsFree());
}

TEST(CriticalSectionGuard, LeftEarlyDoesNotLeaveTwice) {
    platform::CriticalSection cs;
    {
        CCriticalSectionGuard g(cs, true);
        EXPECT_EQ(g.GetCount(), 1);
        g.Leave();
        EXPECT_EQ(g.GetCount(), 0);
    }
    // Another thread can take it: nobody holds it any more.
    std::thread t([&] {
        EXPECT_TRUE(cs.try_lock());
        cs.unlock();
    });
    t.join();
    { CCriticalSectionGuard notEntered(cs, false); }
    // A guard built with false never entered, so its destructor must not leave the section either.
    EXPECT_TRUE(cs.try_lock());
    cs.unlock();
}

}  // namespace
