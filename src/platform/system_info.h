#pragma once
// Processor and memory information.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace platform {

// Processors this process may run on (its affinity mask), at least 1.
uint32_t GetLogicalProcessorCount();
// Physical cores among them, from the CPU topology; the logical count when
// the topology cannot be read.
uint32_t GetPhysicalCoreCount();
// The physical cores among `cpus`, read from a folder laid out as
// /sys/devices/system/cpu; 0 when its topology cannot be read.
uint32_t CountPhysicalCoresIn(const std::filesystem::path& cpuFolder, const std::vector<int>& cpus);
// Physical memory in bytes, capped by a cgroup memory limit: read at the
// first call, the same figure for the rest of the process.
uint64_t GetTotalPhysicalMemory();
// The same, read from the system at every call.
uint64_t ReadTotalPhysicalMemory();
// Memory available for new allocations in bytes, capped by what the cgroup
// limit still leaves.
uint64_t GetAvailablePhysicalMemory();
// Resident memory of this process in bytes (the working set).
uint64_t GetProcessMemoryUsed();
// The highest resident memory of this process so far, in bytes.
uint64_t GetPeakProcessMemoryUsed();

}  // namespace platform
