#include "platform/system_info.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace platform {
namespace {

// A cgroup memory figure: a number of bytes, or nothing for "max" or no file.
std::optional<uint64_t> ReadCgroupNumber(const std::string& file) {
    std::ifstream in(file);
    std::string word;
    if (!(in >> word) || word == "max") return std::nullopt;
    try {
        size_t used = 0;
        uint64_t value = std::stoull(word, &used);
        if (used != word.size()) return std::nullopt;
        return value;
    } catch (...) {
        return std::nullopt;
    }
}

// The folder of this process's cgroup (v2 unified, or v1 memory controller).
struct CgroupMemory {
    std::optional<uint64_t> limit;     // the smallest limit on the way to the root
    std::optional<uint64_t> headroom;  // the least that any limited level still allows
};

void Include(CgroupMemory& result, uint64_t limit, std::optional<uint64_t> usage) {
    result.limit = std::min(result.limit.value_or(limit), limit);
    uint64_t used = usage.value_or(0);
    uint64_t left = used < limit ? limit - used : 0;
    result.headroom = std::min(result.headroom.value_or(left), left);
}

CgroupMemory ReadCgroupMemory() {
    CgroupMemory result;
    std::ifstream in("/proc/self/cgroup");
    std::string line;
    while (std::getline(in, line)) {
        // "hierarchy-id:controllers:path"
        size_t first = line.find(':');
        size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        if (path.find("..") != std::string::npos) continue;
        if (line.compare(0, first, "0") == 0 && controllers.empty()) {
            // Walk up: a limit set on a parent folder applies too.
            for (std::string dir = path;; dir = dir.substr(0, dir.rfind('/'))) {
                std::string base = "/sys/fs/cgroup" + dir;
                if (auto limit = ReadCgroupNumber(base + "/memory.max")) {
                    Include(result, *limit, ReadCgroupNumber(base + "/memory.current"));
                }
                if (dir.empty() || dir == "/") break;
            }
        } else if (controllers.find("memory") != std::string::npos) {
            std::string base = "/sys/fs/cgroup/memory" + path;
            if (auto limit = ReadCgroupNumber(base + "/memory.limit_in_bytes")) {
                // v1 reports "no limit" as a huge number; the callers' min() handles it.
                Include(result, *limit, ReadCgroupNumber(base + "/memory.usage_in_bytes"));
            }
        }
    }
    return result;
}

uint64_t PhysicalMemory() {
    long pages = sysconf(_SC_PHYS_PAGES);
    long pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize);
}

// "MemAvailable" of /proc/meminfo in bytes.
std::optional<uint64_t> MemAvailable() {
    std::ifstream in("/proc/meminfo");
    std::string name;
    uint64_t kib = 0;
    std::string unit;
    while (in >> name >> kib) {
        std::getline(in, unit);
        if (name == "MemAvailable:") return kib * 1024u;
    }
    return std::nullopt;
}

// Distinct (package, core) pairs of the processors in `set`; `logical` when
// the topology cannot be read.
uint32_t CountPhysicalCores(const cpu_set_t& set, uint32_t logical) {
    std::set<std::pair<long, long>> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        std::ifstream package(base + "physical_package_id");
        std::ifstream core(base + "core_id");
        long packageId = 0, coreId = 0;
        if (!(package >> packageId) || !(core >> coreId)) return logical;
        cores.emplace(packageId, coreId);
    }
    if (cores.empty()) return logical;
    return std::min<uint32_t>(static_cast<uint32_t>(cores.size()), logical);
}

}  // namespace

uint32_t GetLogicalProcessorCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        int count = CPU_COUNT(&set);
        if (count > 0) return static_cast<uint32_t>(count);
    }
    long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<uint32_t>(online) : 1u;
}

uint32_t GetPhysicalCoreCount() {
    const uint32_t logical = GetLogicalProcessorCount();
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return logical;
    // A run asks several times at start-up, each time reading two files per
    // processor: the count is kept for the processor set it was read for.
    static std::mutex mutex;
    static cpu_set_t lastSet;
    static uint32_t lastCount = 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (lastCount != 0 && CPU_EQUAL(&set, &lastSet)) return lastCount;
    }
    const uint32_t count = CountPhysicalCores(set, logical);
    std::lock_guard<std::mutex> lock(mutex);
    lastSet = set;
    lastCount = count;
    return count;
}

uint64_t GetTotalPhysicalMemory() {
    uint64_t total = PhysicalMemory();
    if (auto limit = ReadCgroupMemory().limit) total = std::min(total, *limit);
    return total;
}

uint64_t GetAvailablePhysicalMemory() {
    uint64_t available = MemAvailable().value_or(0);
    CgroupMemory cgroup = ReadCgroupMemory();
    if (cgroup.limit && *cgroup.limit < PhysicalMemory() && cgroup.headroom) {
        available = std::min(available, *cgroup.headroom);
    }
    return available;
}

uint64_t GetProcessMemoryUsed() {
    // Second field of statm: resident pages.
    std::ifstream in("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    if (!(in >> size >> resident)) return 0;
    long pageSize = sysconf(_SC_PAGE_SIZE);
    return resident * static_cast<uint64_t>(pageSize > 0 ? pageSize : 4096);
}

uint64_t GetPeakProcessMemoryUsed() {
    // VmHWM of /proc/self/status, in kB.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) != 0) continue;
        std::istringstream fields(line.substr(6));
        uint64_t kb = 0;
        if (fields >> kb) return kb * 1024;
    }
    return 0;
}

}  // namespace platform
