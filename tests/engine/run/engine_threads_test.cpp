// The processor rule that lays out the engine's threads, and the thread
// power of a layout (n + n^2 + ... + n^m).
#include <gtest/gtest.h>

#include "engine/run/engine_threads.h"

namespace {

TEST(ProcessorThreadRule, ManyCoresGetTheSquareRootOnTwoLevels) {
    struct Case {
        uint32_t cores, logical;
        uint8_t threads, levels;
    };
    const Case kCases[] = {
        {8, 8, 4, 2},    // the square root gives 2: at least 4
        {36, 36, 6, 2},  // 6 per level
        {16, 16, 4, 2},
        {6, 12, 4, 2},   // six cores with twelve logical processors
        {6, 6, 6, 1},    // kept: one thread per core, one level
        {7, 11, 7, 1},
        {1, 1, 1, 1},
        {1024, 1024, 32, 2},
    };
    for (const Case& c : kCases) {
        const TThreadLayout layout = ProcessorThreadRule(c.cores, c.logical);
        EXPECT_EQ(layout.m_byThreadsPerLevel, c.threads) << c.cores << "/" << c.logical;
        EXPECT_EQ(layout.m_byLevels, c.levels) << c.cores << "/" << c.logical;
    }
    EXPECT_EQ(ProcessorThreadRule(4, 4, 3).m_byLevels, 3) << "few cores keep the levels given";
}

TEST(ThreadLayoutPower, SumsThePowersUpToTheCap) {
    EXPECT_EQ(ThreadLayoutPower({4, 2}), 20u);
    EXPECT_EQ(ThreadLayoutPower({3, 2}), 12u);
    EXPECT_EQ(ThreadLayoutPower({16, 1}), 16u);
    EXPECT_EQ(ThreadLayoutPower({2, 3}), 14u);
    EXPECT_EQ(ThreadLayoutPower({64, 3}), 32767u) << "64 + 4096 + 262144 passes the cap";
}

TEST(ThreadNiceOffset, OneNiceStepPerPriorityStep) {
    EXPECT_EQ(ThreadNiceOffset(-1), 1) << "below normal";
    EXPECT_EQ(ThreadNiceOffset(0), 0);
    EXPECT_EQ(ThreadNiceOffset(2), -2);
    EXPECT_EQ(ThreadNiceOffset(-40), 19);
}

}  // namespace
