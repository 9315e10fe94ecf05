#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstring>
#include <memory>
#include <thread>

namespace platform {
namespace {

TEST(SystemInfo, ProcessorCountsFollowTheAffinityMask) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    const uint32_t logical = GetLogicalProcessorCount();
    EXPECT_EQ(logical, static_cast<uint32_t>(CPU_COUNT(&set)));
    const uint32_t physical = GetPhysicalCoreCount();
    EXPECT_GE(physical, 1u);
    EXPECT_LE(physical, logical);

    // Narrowed to one processor (on a thread of its own, so the test process keeps its mask).
    uint32_t narrowedLogical = 0, narrowedPhysical = 0;
    std::thread([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        if (sched_setaffinity(0, sizeof one, &one) != 0) return;
        narrowedLogical = GetLogicalProcessorCount();
        narrowedPhysical = GetPhysicalCoreCount();
    }).join();
    EXPECT_EQ(narrowedLogical, 1u);
    EXPECT_EQ(narrowedPhysical, 1u);
}

TEST(SystemInfo, MemoryFiguresAreConsistent) {
    const uint64_t total = GetTotalPhysicalMemory();
    const uint64_t available = GetAvailablePhysicalMemory();
    EXPECT_GT(total, uint64_t{64} << 20);
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, total);
}

TEST(SystemInfo, ProcessMemoryGrowsWithTouchedMemory) {
    const uint64_t before = GetProcessMemoryUsed();
    EXPECT_GT(before, 0u);
    constexpr size_t kSize = size_t{64} << 20;
    std::unique_ptr<char[]> block(new char[kSize]);
    std::memset(block.get(), 1, kSize);
    const uint64_t after = GetProcessMemoryUsed();
    EXPECT_GE(after, before + kSize / 2) << "before " << before << " after " << after;
    EXPECT_EQ(block[kSize - 1], 1);
    EXPECT_GE(GetPeakProcessMemoryUsed(), after) << "the peak is at least what is in use";
}

}  // namespace
}  // namespace platform
