/*
 * Checks the tick counter against real sleeps, where only bounds can be tested, and under nested
 * ManualClock objects, each replacing the reading while it lives.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(Clock, MonotonicTickFollowsSleep) {
    const uint64_t start = GetTickCount64();
    SleepMs(30);
    const uint64_t after = GetTickCount64();
    EXPECT_GE(after - start, 30u);
    EXPECT_LT(after - start, 5000u);  // milliseconds, not micro- or nanoseconds
    SleepMs(0);
    YieldThread();
    EXPECT_GE(GetTickCount64(), after);
}

TEST(Clock, ManualClockStandsInWhileAlive) {
    const uint64_t real = GetTickCount64();
    {
        ManualClock clock(1000);
        EXPECT_EQ(GetTickCount64(), 1000u);
        clock.Advance(250);
        EXPECT_EQ(GetTickCount64(), 1250u);
        // Set takes an absolute value and may go backwards, here from 1250 to 7, while Advance
        // adds to the current reading.
        clock.Set(7);
        EXPECT_EQ(GetTickCount64(), 7u);
        {
            ManualClock inner(99);
            EXPECT_EQ(GetTickCount64(), 99u);
        }
        EXPECT_EQ(GetTickCount64(), 7u);  // the outer clock is back
    }
    EXPECT_GE(GetTickCount64(), real);
}

}  // namespace
}  // namespace platform
