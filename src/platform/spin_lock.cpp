/*
 * Provides a one-byte spin lock and a recursive lock over a mutex. Waiters on the byte back off in
 * growing steps, while CriticalSection spins a set number of tries and then blocks in the mutex.
 */
#include "platform/spin_lock.h"

#include <sched.h>
#include <time.h>

namespace platform {
namespace {

inline void CpuRelax() noexcept {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield" ::: "memory");
#endif
}

// Back-off for a waiter: a few pause rounds, then yields, then 1 ms sleeps so
// that a holder preempted on a busy machine gets the processor.
class Backoff {
public:
    void Wait() noexcept {
        // Rounds 0 to 15 pause 1, 1, 2, 2 and so on up to 128, 128 times.
        if (m_nRound < 16) {
            for (unsigned i = 0; i < (1u << (m_nRound / 2)); ++i) CpuRelax();
        } else if (m_nRound < 64) {
            sched_yield();
        } else {
            timespec ts{0, 1000000L};
            nanosleep(&ts, nullptr);
            // Leaves m_nRound at 64, so each later wait sleeps as well and the counter cannot
            // overflow.
            return;
        }
        ++m_nRound;
    }

private:
    unsigned m_nRound = 0;
};

}  // namespace

void SpinLockByte(std::atomic<uint8_t>& flag) noexcept {
    Backoff backoff;
    for (;;) {
        // Wait on a plain load so the cache line is not bounced by exchanges.
        while (flag.load(std::memory_order_relaxed) != 0) backoff.Wait();
        // Another waiter may take the flag between the load and this exchange; then the old value
        // is 1 and waiting resumes.
        if (flag.exchange(1, std::memory_order_acquire) == 0) return;
    }
}

void SpinFlag::LockSlow() noexcept { SpinLockByte(m_nFlag); }

bool CriticalSection::IsOwnedByCurrentThread() const {
    return m_owner.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void CriticalSection::lock() {
    const std::thread::id self = std::this_thread::get_id();
    // Relaxed order is enough: only this thread stores its own id, so a match means it already
    // holds the mutex. That also makes the plain m_nRecursion its own to change.
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_nRecursion;
        return;
    }
    bool locked = false;
    const uint32_t spins = m_nSpinCount.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < spins; ++i) {
        if (m_mutex.try_lock()) {
            locked = true;
            break;
        }
        CpuRelax();
    }
    // A spin count of 0 comes straight here.
    if (!locked) m_mutex.lock();
    m_owner.store(self, std::memory_order_relaxed);
    m_nRecursion = 1;
}

bool CriticalSection::try_lock() {
    const std::thread::id self = std::this_thread::get_id();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_nRecursion;
        return true;
    }
    if (!m_mutex.try_lock()) return false;
    m_owner.store(self, std::memory_order_relaxed);
    m_nRecursion = 1;
    return true;
}

void CriticalSection::unlock() {
    if (--m_nRecursion == 0) {
        // The owner is cleared while the mutex is still held; done afterwards, it could wipe out
        // the id of the next owner.
        m_owner.store(std::thread::id{}, std::memory_order_relaxed);
        m_mutex.unlock();
    }
}

}  // namespace platform
