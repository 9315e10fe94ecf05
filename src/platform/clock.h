#pragma once
// Time: a millisecond tick on a monotonic clock, sleeping and yielding.
#include <atomic>
#include <cstdint>

namespace platform {

// Milliseconds on a monotonic clock (unaffected by changes of the wall clock).
uint64_t GetTickCount64();

// A source of ticks that tests can put in place of the monotonic clock.
class TickSource {
public:
    virtual ~TickSource() = default;
    virtual uint64_t Now() const = 0;
};

// Installs `source` as the clock behind GetTickCount64 (nullptr restores the
// monotonic clock). The source must outlive every call made while installed.
void SetTickSource(const TickSource* source);

// A clock that moves only when told; installs itself while alive and puts
// back the source it replaced when it goes.
class ManualClock final : public TickSource {
public:
    explicit ManualClock(uint64_t startMs = 0);
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    uint64_t Now() const override { return m_nNow.load(std::memory_order_acquire); }
    void Advance(uint64_t ms) { m_nNow.fetch_add(ms, std::memory_order_acq_rel); }
    void Set(uint64_t ms) { m_nNow.store(ms, std::memory_order_release); }

private:
    std::atomic<uint64_t> m_nNow;
    const TickSource* m_pPrevious;
};

void SleepMs(uint32_t ms);

// Test hook: while set, SleepMs hands each wait to it instead of sleeping
// (a test can then tell which waits a retry loop made). Null: sleep.
using TSleepHook = void (*)(uint32_t ms);
void SetSleepHook(TSleepHook hook);
void YieldThread();

}  // namespace platform
