#pragma once
// Time: a millisecond tick on a monotonic clock, sleeping and yielding.
#include <cstdint>
#include <functional>

namespace platform {

// Milliseconds on a monotonic clock (unaffected by changes of the wall clock).
// Tests may replace the source with SetTickSourceForTesting.
uint64_t GetTickCount64();

// Replaces the tick source; an empty function restores the monotonic clock.
// Meant for tests that need time to move on command.
void SetTickSourceForTesting(std::function<uint64_t()> source);

// A manual clock for tests: installs itself as the tick source while alive.
class ManualClock {
public:
    explicit ManualClock(uint64_t start = 0);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    void Advance(uint64_t ms);
    void Set(uint64_t ms);
    uint64_t Now() const;

private:
    struct State;
    State* m_pState;
};

void SleepMs(uint32_t ms);
void YieldThread();

}  // namespace platform
