/*
 * Checks the processor counts and memory figures taken from the system. Numbers that depend on the
 * machine are compared with the affinity mask, with each other or with wide bounds instead of
 * fixed values. The core count is also run on small folders written by the test, where the right
 * answer is known.
 */
#include "platform/system_info.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/temp_folder.h"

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
        // Picks the first processor that the current mask contains, since others may not be open
        // to this process.
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
            if (CPU_ISSET(cpu, &set)) {
                CPU_SET(cpu, &one);
                break;
            }
        }
        // A failure leaves both counts at 0, so the checks after the join report it.
        if (sched_setaffinity(0, sizeof one, &one) != 0) return;
        narrowedLogical = GetLogicalProcessorCount();
        narrowedPhysical = GetPhysicalCoreCount();
    }).join();
    EXPECT_EQ(narrowedLogical, 1u);
    EXPECT_EQ(narrowedPhysical, 1u);
}

// The core count from a folder laid out as /sys/devices/system/cpu: one
// list of core siblings per core read, the older (package, core) files where
// a kernel has no such list, nothing at all where neither can be read.
TEST(SystemInfo, PhysicalCoresComeFromTheTopologyFiles) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;  // "cpuN/topology/name" -> text
        // The processors to count cores for. A sibling list may name others, such as 12 in the row
        // that asks about 0 to 5, and these do not add a core.
        std::vector<int> cpus;
        // 0 means that the folder gave no usable answer, as with a malformed list or no files at
        // all.
        uint32_t cores;
    };
    // Processors that share a sibling list count as one core: 0-1, 2-3 and 4-5,12 make three,
    // although 1, 3 and 5 have no file. Package and core numbers count as a pair, so (0,0), (1,0)
    // and (0,0) make two. An smt/active of 0 makes each processor a core without further files, so
    // 0, 1 and 5 give three; with 1 or unreadable text there, the lists decide.
    const Case cases[] = {
        {"one core each",
         {{"cpu0/topology/core_cpus_list", "0\n"}, {"cpu1/topology/core_cpus_list", "1\n"},
          {"cpu2/topology/core_cpus_list", "2\n"}},
         {0, 1, 2}, 3},
        {"two threads a core",
         {{"cpu0/topology/core_cpus_list", "0,2\n"}, {"cpu1/topology/core_cpus_list", "1,3\n"},
          {"cpu2/topology/core_cpus_list", "0,2\n"}, {"cpu3/topology/core_cpus_list", "1,3\n"}},
         {0, 1, 2, 3}, 2},
        {"ranges, siblings need no file",
         {{"cpu0/topology/core_cpus_list", "0-1\n"}, {"cpu2/topology/core_cpus_list", "2-3\n"},
          {"cpu4/topology/core_cpus_list", "4-5,12\n"}},
         {0, 1, 2, 3, 4, 5}, 3},
        {"a mask with one thread of a core",
         {{"cpu0/topology/core_cpus_list", "0,2\n"}, {"cpu1/topology/core_cpus_list", "1,3\n"}},
         {0, 1}, 2},
        {"an older kernel's sibling list",
         {{"cpu0/topology/thread_siblings_list", "0-1\n"}, {"cpu2/topology/thread_siblings_list", "2-3\n"}},
         {0, 1, 2, 3}, 2},
        {"no list: package and core numbers",
         {{"cpu0/topology/physical_package_id", "0\n"}, {"cpu0/topology/core_id", "0\n"},
          {"cpu1/topology/physical_package_id", "1\n"}, {"cpu1/topology/core_id", "0\n"},
          {"cpu2/topology/physical_package_id", "0\n"}, {"cpu2/topology/core_id", "0\n"}},
         {0, 1, 2}, 2},
        {"a list without its own processor",
         {{"cpu0/topology/core_cpus_list", "1\n"}, {"cpu0/topology/physical_package_id", "0\n"},
          {"cpu0/topology/core_id", "4\n"}},
         {0}, 1},
        {"a list that is none", {{"cpu0/topology/core_cpus_list", "zero\n"}}, {0}, 0},
        {"nothing to read", {}, {0, 1}, 0},
        {"no core runs two threads", {{"smt/active", "0\n"}}, {0, 1, 5}, 3},
        {"two threads a core, said by the lists",
         {{"smt/active", "1\n"}, {"cpu0/topology/core_cpus_list", "0-1\n"}, {"cpu2/topology/core_cpus_list", "2-3\n"}},
         {0, 1, 2, 3}, 2},
        {"an unreadable answer: the lists", {{"smt/active", "maybe\n"}, {"cpu0/topology/core_cpus_list", "0-1\n"}},
         {0, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own folder, as files left from one row would change the answer of the
        // next.
        platform_test::TempFolder folder;
        for (const auto& [name, text] : c.files) {
            // The names contain subfolders, which have to exist before the file can be written
            // into them.
            std::filesystem::create_directories((folder / name).parent_path());
            WriteFileAtomic(folder / name, text);
        }
        EXPECT_EQ(CountPhysicalCoresIn(folder.path(), c.cpus), c.cores);
    }
}

TEST(SystemInfo, MemoryFiguresAreConsistent) {
    const uint64_t total = GetTotalPhysicalMemory();
    EXPECT_EQ(ReadTotalPhysicalMemory(), total) << "the figure kept is the system's";
    const uint64_t available = GetAvailablePhysicalMemory();
    // The shift gives 64 MiB, a low floor that catches a figure in the wrong unit, such as
    // kilobytes on a machine with 16 GiB.
    EXPECT_GT(total, uint64_t{64} << 20);
    EXPECT_GT(available, 0u);
    EXPECT_LE(available, total);
}

TEST(SystemInfo, ProcessMemoryGrowsWithTouchedMemory) {
    const uint64_t before = GetProcessMemoryUsed();
    EXPECT_GT(before, 0u);
    constexpr size_t kSize = size_t{64} << 20;
    std::unique_ptr<char[]> block(new char[kSize]);
    // Fresh pages of a large block usually take no physical memory until they are written, so this
    // fill is what makes the figure rise, not the allocation above.
    std::memset(block.get(), 1, kSize);
    const uint64_t after = GetProcessMemoryUsed();
    // Asks for half of the 64 MiB, since other memory of the process may be given back between the
    // two readings.
    EXPECT_GE(after, before + kSize / 2) << "before " << before << " after " << after;
    // Using the block after the measurement keeps it alive until then and gives the compiler a
    // reason not to drop the fill.
    EXPECT_EQ(block[kSize - 1], 1);
    // The peak is read after the current figure; in the other order, growth in between could put
    // the current figure above it.
    EXPECT_GE(GetPeakProcessMemoryUsed(), after) << "the peak is at least what is in use";
}

}  // namespace
}  // namespace platform
