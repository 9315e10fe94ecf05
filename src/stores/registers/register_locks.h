#pragma once
// Locks of the registers.
//
// CSharedSpinLock: a reader/writer spin lock that its exclusive owner may
// re-enter (exclusively or shared). Cheap when uncontended: a shared
// acquisition is one atomic increment and two reads.
//
// Lock order of the registers (taken in this order, released in reverse):
//   aggregated register's lock -> table lock of a temporary register
//   -> one bucket spin byte -> pool / free-list spin bytes.
// A thread never holds two bucket bytes at once.
#include <atomic>
#include <cstdint>

#include "platform/spin_lock.h"

// A small non-zero id per thread (0 means "no owner").
int32_t RegisterThreadId();

class CSharedSpinLock {
public:
    static constexpr int kSpinTries = 64000;

    CSharedSpinLock() = default;
    CSharedSpinLock(const CSharedSpinLock&) = delete;
    CSharedSpinLock& operator=(const CSharedSpinLock&) = delete;

    void AcquireExclusive();
    void ReleaseExclusive();
    void AcquireShared() {
        // Fast path: nobody writes or waits to write.
        if (m_nWritersWaiting.load() + m_nWriterFlag.load() == 0) {
            m_nReaders.fetch_add(1);
            if (m_nWriterFlag.load() == 0 || m_nOwner.load() == RegisterThreadId()) return;
            m_nReaders.fetch_sub(1);
        }
        AcquireSharedSlow();
    }
    void ReleaseShared() { m_nReaders.fetch_sub(1); }

    // For tests and diagnostics.
    bool IsFree() const {
        return m_nWriterFlag.load() == 0 && m_nOwner.load() == 0 && m_nRecursion.load() == 0 && m_nReaders.load() == 0 &&
               m_nWritersWaiting.load() == 0;
    }
    int32_t GetReaders() const { return m_nReaders.load(); }
    int32_t GetWritersWaiting() const { return m_nWritersWaiting.load(); }
    bool IsHeldExclusivelyByMe() const { return m_nWriterFlag.load() != 0 && m_nOwner.load() == RegisterThreadId(); }

private:
    void AcquireSharedSlow();
    // Spins, then yields; with sleepAfter256ms a wait that lasts 256 ms
    // sleeps 1 ms a time (shared waits only).
    template <class Pred>
    static void SleepingWait(Pred stillWaiting, bool sleepAfter256ms);

    // All five are read by other threads while they change.
    std::atomic<int32_t> m_nWriterFlag{0};
    std::atomic<int32_t> m_nRecursion{0};
    std::atomic<int32_t> m_nWritersWaiting{0};
    std::atomic<int32_t> m_nReaders{0};
    std::atomic<int32_t> m_nOwner{0};
};

// Scoped guards that can be released early (pointer null once released):
// one template over the lock's acquire/release pair, named below for shared
// and for exclusive holding. The pair is fixed at compile time, so the calls
// are as direct as written out.
template <void (CSharedSpinLock::*AcquireFn)(), void (CSharedSpinLock::*ReleaseFn)()>
class TSharedSpinLockGuard {
public:
    explicit TSharedSpinLockGuard(CSharedSpinLock& lock) : m_pLock(&lock) { (lock.*AcquireFn)(); }
    ~TSharedSpinLockGuard() { Release(); }
    TSharedSpinLockGuard(const TSharedSpinLockGuard&) = delete;
    TSharedSpinLockGuard& operator=(const TSharedSpinLockGuard&) = delete;
    void Release() {
        if (m_pLock) {
            (m_pLock->*ReleaseFn)();
            m_pLock = nullptr;
        }
    }

private:
    CSharedSpinLock* m_pLock;
};

using CSharedSpinLockSharedGuard =
    TSharedSpinLockGuard<&CSharedSpinLock::AcquireShared, &CSharedSpinLock::ReleaseShared>;
using CSharedSpinLockExclusiveGuard =
    TSharedSpinLockGuard<&CSharedSpinLock::AcquireExclusive, &CSharedSpinLock::ReleaseExclusive>;

// Scoped guard of a critical section that can be left early; the destructor
// leaves only when the guard still holds the section.
class CCriticalSectionGuard {
public:
    CCriticalSectionGuard(platform::CriticalSection& section, bool enter) : m_pSection(&section) {
        if (enter) {
            section.lock();
            m_nCount = 1;
        }
    }
    ~CCriticalSectionGuard() {
        if (m_nCount > 0) {
            --m_nCount;
            m_pSection->unlock();
        }
    }
    CCriticalSectionGuard(const CCriticalSectionGuard&) = delete;
    CCriticalSectionGuard& operator=(const CCriticalSectionGuard&) = delete;
    // The caller knows it holds the section.
    void Leave() {
        --m_nCount;
        m_pSection->unlock();
    }
    int32_t GetCount() const { return m_nCount; }

private:
    int32_t m_nCount = 0;
    platform::CriticalSection* m_pSection;
};

// A one-byte spin flag taken by exchange, no sleeping; used by the pools,
// where it is taken innermost and held for a few instructions.
class CRegisterSpinByte {
public:
    void lock() {
        while (m_byFlag.exchange(1, std::memory_order_acquire) != 0) {
            while (m_byFlag.load(std::memory_order_relaxed) != 0) {
            }
        }
    }
    void unlock() { m_byFlag.store(0, std::memory_order_release); }

private:
    std::atomic<uint8_t> m_byFlag{0};
};
