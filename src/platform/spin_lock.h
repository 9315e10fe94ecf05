#pragma once
// Locks as the engine uses them: a one-byte spin flag for short critical
// regions inside shared tables, and a recursive critical section with a
// spin count for longer ones.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

// One byte, taken by atomic exchange; waiters back off (pause, then yield).
// Usable with std::lock_guard / std::unique_lock.
class SpinFlag {
public:
    SpinFlag() = default;
    SpinFlag(const SpinFlag&) = delete;
    SpinFlag& operator=(const SpinFlag&) = delete;

    bool try_lock() noexcept {
        return m_nFlag.load(std::memory_order_relaxed) == 0 &&
               m_nFlag.exchange(1, std::memory_order_acquire) == 0;
    }
    void lock() noexcept {
        if (m_nFlag.exchange(1, std::memory_order_acquire) == 0) return;
        LockSlow();
    }
    void unlock() noexcept { m_nFlag.store(0, std::memory_order_release); }
    bool is_locked() const noexcept { return m_nFlag.load(std::memory_order_relaxed) != 0; }

private:
    void LockSlow() noexcept;
    std::atomic<uint8_t> m_nFlag{0};
};
static_assert(sizeof(SpinFlag) == 1);

// Takes the exchange on a bare byte that lives inside another structure
// (a table entry's lock byte); same back-off as SpinFlag.
void SpinLockByte(std::atomic<uint8_t>& flag) noexcept;
inline bool SpinTryLockByte(std::atomic<uint8_t>& flag) noexcept {
    return flag.load(std::memory_order_relaxed) == 0 &&
           flag.exchange(1, std::memory_order_acquire) == 0;
}
inline void SpinUnlockByte(std::atomic<uint8_t>& flag) noexcept {
    flag.store(0, std::memory_order_release);
}

// Recursive like a Win32 critical section: the owning thread may enter again
// and must leave as often. A contended enter spins `spinCount` times before
// it blocks on the mutex.
class CriticalSection {
public:
    explicit CriticalSection(uint32_t spinCount = 4000) : m_nSpinCount(spinCount) {}
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void lock();
    bool try_lock();
    void unlock();

    void SetSpinCount(uint32_t spinCount) { m_nSpinCount.store(spinCount, std::memory_order_relaxed); }
    uint32_t GetSpinCount() const { return m_nSpinCount.load(std::memory_order_relaxed); }
    // True when the calling thread holds the section.
    bool IsOwnedByCurrentThread() const;

private:
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_owner{};
    uint32_t m_nRecursion = 0;  // touched only by the owner
    std::atomic<uint32_t> m_nSpinCount;
};

// Win32-style names for the engine code that calls them so.
inline void EnterCriticalSection(CriticalSection& cs) { cs.lock(); }
inline bool TryEnterCriticalSection(CriticalSection& cs) { return cs.try_lock(); }
inline void LeaveCriticalSection(CriticalSection& cs) { cs.unlock(); }

}  // namespace platform
