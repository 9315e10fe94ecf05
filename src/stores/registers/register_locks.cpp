/*
 * Waiting and re-entry for the reader/writer spin lock. A writer takes the flag, records its
 * thread id as owner, then waits for the readers to drain. A reader counts itself in, rechecks the
 * flag and backs out if another thread holds it.
 */
#include "stores/registers/register_locks.h"

#include "platform/clock.h"

int32_t RegisterThreadId() {
    static std::atomic<int32_t> s_nNext{1};
    thread_local const int32_t id = s_nNext.fetch_add(1);
    return id;
}

template <class Pred>
void CSharedSpinLock::SleepingWait(Pred stillWaiting, bool sleepAfter256ms) {
    for (int i = 0; i < kSpinTries; ++i)
        if (!stillWaiting()) return;
    // Yield for the first 256 ms of the sleeping wait, then sleep 1 ms a time
    // (e.g. while a clear of millions of buckets holds the lock).
    const uint64_t start = sleepAfter256ms ? platform::GetTickCount64() : 0;
    while (stillWaiting()) {
        if (!sleepAfter256ms || platform::GetTickCount64() - start < 256)
            platform::YieldThread();
        else
            platform::SleepMs(1);
    }
}

void CSharedSpinLock::AcquireExclusive() {
    const int32_t me = RegisterThreadId();
    for (uint64_t tries = 0;; ++tries) {
        if (m_nWriterFlag.load() == 0 && m_nWriterFlag.exchange(1) == 0) {
            m_nOwner.store(me);
            break;
        }
        if (m_nOwner.load() == me) {
            m_nRecursion.fetch_add(1);
            break;
        }
        if (tries >= 2 * uint64_t(kSpinTries)) platform::YieldThread();
    }
    m_nWritersWaiting.fetch_add(1);
    // A caller already holding the lock shared would wait here for its own count forever.
    SleepingWait([this] { return m_nReaders.load() > 0; }, false);
    m_nWritersWaiting.fetch_sub(1);
}

void CSharedSpinLock::ReleaseExclusive() {
    // After two nested acquires the count is 1: the first release lowers it, the second frees the
    // lock.
    if (m_nRecursion.load() != 0) {
        m_nRecursion.fetch_sub(1);
        return;
    }
    // Cleared before the flag, since afterwards it could wipe the next writer's id.
    m_nOwner.store(0);
    m_nWriterFlag.exchange(0);
}

void CSharedSpinLock::AcquireSharedSlow() {
    const int32_t me = RegisterThreadId();
    if (!(m_nWriterFlag.load() != 0 && m_nOwner.load() == me)) {
        SleepingWait([this] { return m_nWritersWaiting.load() > 0; }, true);
        SleepingWait([this] { return m_nWriterFlag.load() > 0; }, true);
    }
    for (;;) {
        // Counting before the check matters: a writer sets the flag before reading the count, so
        // at least one side sees the other.
        m_nReaders.fetch_add(1);
        if (m_nWriterFlag.load() == 0 || m_nOwner.load() == me) return;
        m_nReaders.fetch_sub(1);
        SleepingWait([this] { return m_nWriterFlag.load() > 0; }, true);
    }
}
