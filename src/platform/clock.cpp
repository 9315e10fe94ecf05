/*
 * Ticks come from an installed source when there is one, otherwise from the system's monotonic
 * clock, and sleeps are likewise handed to a hook when one is set. Both replacements sit in atomic
 * pointers that are looked up afresh on every call, so a swap takes effect at the next call.
 */
#include "platform/clock.h"

#include <sched.h>
#include <time.h>

#include <cerrno>

namespace platform {
namespace {
std::atomic<const TickSource*> g_pTickSource{nullptr};
}

uint64_t GetTickCount64() {
    if (const TickSource* source = g_pTickSource.load(std::memory_order_acquire)) {
        return source->Now();
    }
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 12 s and 345678901 ns give 12345 ms; the rest of a millisecond is cut off.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

void SetTickSource(const TickSource* source) {
    g_pTickSource.store(source, std::memory_order_release);
}

ManualClock::ManualClock(uint64_t startMs)
    : m_nNow(startMs), m_pPrevious(g_pTickSource.exchange(this, std::memory_order_acq_rel)) {}

ManualClock::~ManualClock() {
    // Only uninstall ourselves; another source may have been put in meanwhile.
    const TickSource* self = this;
    g_pTickSource.compare_exchange_strong(self, m_pPrevious, std::memory_order_acq_rel);
}

namespace {
std::atomic<TSleepHook> g_pfnSleepHook{nullptr};
}  // namespace

void SetSleepHook(TSleepHook hook) { g_pfnSleepHook.store(hook); }

void SleepMs(uint32_t ms) {
    if (const TSleepHook hook = g_pfnSleepHook.load()) {
        hook(ms);
        return;
    }
    if (ms == 0) {
        // Sleep(0) gives up the rest of the time slice.
        sched_yield();
        return;
    }
    timespec request{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    timespec remaining{};
    // A signal ends the wait early; going on with the remaining time keeps the total at ms.
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &request, &remaining) == EINTR) {
        request = remaining;
    }
}

void YieldThread() { sched_yield(); }

}  // namespace platform
