#include "platform/system_info.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// A small file of sysfs, read without a stream (a start-up reads dozens).
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    char buffer[4096];
    std::string text;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// The processors of a sysfs list ("0-3,8,10-11"); nothing when it is not one.
std::optional<std::vector<int>> ParseCpuList(const std::string& text) {
    std::vector<int> cpus;
    size_t i = 0;
    auto number = [&](int& out) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
        long v = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && v < CPU_SETSIZE) v = v * 10 + (text[i++] - '0');
        out = static_cast<int>(v);
        return v < CPU_SETSIZE;
    };
    while (i < text.size() && text[i] != '\n') {
        int first = 0, last = 0;
        if (!number(first)) return std::nullopt;
        last = first;
        if (i < text.size() && text[i] == '-') {
            ++i;
            if (!number(last) || last < first) return std::nullopt;
        }
        for (int c = first; c <= last; ++c) cpus.push_back(c);
        if (i < text.size() && text[i] == ',') ++i;
    }
    if (cpus.empty()) return std::nullopt;
    return cpus;
}

// Distinct (package, core) pairs, from two files per processor.
uint32_t CountPackageCorePairs(const std::filesystem::path& folder, const std::vector<int>& cpus) {
    std::set<std::pair<long, long>> cores;
    for (int cpu : cpus) {
        const std::filesystem::path base = folder / ("cpu" + std::to_string(cpu)) / "topology";
        const auto package = ReadSmallFile(base / "physical_package_id");
        const auto core = ReadSmallFile(base / "core_id");
        if (!package || !core) return 0;
        try {
            cores.emplace(std::stol(*package), std::stol(*core));
        } catch (...) {
            return 0;
        }
    }
    return static_cast<uint32_t>(cores.size());
}

}  // namespace

uint32_t CountPhysicalCoresIn(const std::filesystem::path& folder, const std::vector<int>& cpus) {
    // No core runs two threads (no SMT, or it is off): every processor is a
    // core of its own, told by one file instead of one per core.
    if (const auto smt = ReadSmallFile(folder / "smt" / "active"); smt && *smt == "0\n") {
        for (int cpu : cpus)
            if (cpu < 0 || cpu >= CPU_SETSIZE) return 0;
        return static_cast<uint32_t>(cpus.size());
    }
    // One file per core: the list of the processors sharing a processor's
    // core names its siblings too, which need no file of their own.
    std::vector<bool> counted(CPU_SETSIZE, false);
    uint32_t cores = 0;
    for (int cpu : cpus) {
        if (cpu < 0 || cpu >= CPU_SETSIZE) return 0;
        if (counted[size_t(cpu)]) continue;
        const std::filesystem::path base = folder / ("cpu" + std::to_string(cpu)) / "topology";
        auto text = ReadSmallFile(base / "core_cpus_list");
        if (!text) text = ReadSmallFile(base / "thread_siblings_list");  // kernels before 5.3
        const auto siblings = text ? ParseCpuList(*text) : std::nullopt;
        if (!siblings || std::find(siblings->begin(), siblings->end(), cpu) == siblings->end())
            return CountPackageCorePairs(folder, cpus);
        for (int c : *siblings) counted[size_t(c)] = true;
        ++cores;
    }
    return cores;
}

namespace {

// The physical cores of the processors in `set`; `logical` when the
// topology cannot be read.
uint32_t CountPhysicalCores(const cpu_set_t& set, uint32_t logical) {
    std::vector<int> cpus;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
    const uint32_t cores = CountPhysicalCoresIn("/sys/devices/system/cpu", cpus);
    if (cores == 0) return logical;
    return std::min(cores, logical);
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

uint64_t ReadTotalPhysicalMemory() {
    uint64_t total = PhysicalMemory();
    if (auto limit = ReadCgroupMemory().limit) total = std::min(total, *limit);
    return total;
}

uint64_t GetTotalPhysicalMemory() {
    // Asked by every part that sizes itself by the memory, several times in
    // each start of the console; the machine's memory and the limit of the
    // process's group are read once.
    static const uint64_t total = ReadTotalPhysicalMemory();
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
