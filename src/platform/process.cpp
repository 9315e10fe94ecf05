#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace platform {
namespace fs = std::filesystem;

namespace {

fs::path ReadLink(const std::string& link) {
    std::error_code error;
    fs::path target = fs::read_symlink(link, error);
    return error ? fs::path() : target;
}

// Thread ids of this process, from /proc/self/task.
std::vector<pid_t> ThreadIds() {
    std::vector<pid_t> ids;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            char* end = nullptr;
            long id = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && id > 0) ids.push_back(static_cast<pid_t>(id));
        }
        closedir(dir);
    }
    return ids;
}

std::string SafeLockName(const std::string& name) {
    std::string safe;
    for (char c : name) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.';
        safe += plain ? c : '_';
    }
    // "." and ".." must not name a folder.
    if (safe.find_first_not_of('.') == std::string::npos) safe = "_" + safe;
    return safe;
}

}  // namespace

uint32_t GetCurrentProcessId() { return static_cast<uint32_t>(::getpid()); }

fs::path GetExecutablePath() { return ReadLink("/proc/self/exe"); }

fs::path GetProcessFileName(uint32_t processId) {
    if (processId == 0) return {};
    return ReadLink("/proc/" + std::to_string(processId) + "/exe");
}

bool IsProcessAlive(uint32_t processId) {
    if (processId == 0 || processId > static_cast<uint32_t>(INT32_MAX)) return false;
    // EPERM means it exists but belongs to someone else.
    return ::kill(static_cast<pid_t>(processId), 0) == 0 || errno == EPERM;
}

bool IsProcessGone(uint32_t processId) {
    // 0 and negative ids address process groups: never a single process.
    if (processId == 0 || processId > static_cast<uint32_t>(INT32_MAX)) return false;
    return ::kill(static_cast<pid_t>(processId), 0) != 0 && errno == ESRCH;
}

bool SetProcessNice(int niceValue) {
    if (niceValue < -20) niceValue = -20;
    if (niceValue > 19) niceValue = 19;
    bool allSet = true;
    for (pid_t id : ThreadIds()) {
        if (::setpriority(PRIO_PROCESS, static_cast<id_t>(id), niceValue) != 0 && errno != ESRCH) {
            allSet = false;
        }
    }
    return allSet;
}

int GetProcessNice() {
    errno = 0;
    int value = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    return errno == 0 ? value : 0;
}

uint64_t GetProcessAffinityMask() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
    uint64_t mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (CPU_ISSET(cpu, &set)) mask |= uint64_t{1} << cpu;
    }
    return mask;
}

bool SetProcessAffinityMask(uint64_t mask) {
    if (mask == 0) return false;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu) {
        if (mask & (uint64_t{1} << cpu)) CPU_SET(cpu, &set);
    }
    bool allSet = true;
    for (pid_t id : ThreadIds()) {
        if (sched_setaffinity(id, sizeof set, &set) != 0 && errno != ESRCH) allSet = false;
    }
    return allSet;
}

fs::path GetRuntimeDirectory() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
        std::error_code error;
        if (fs::is_directory(runtime, error)) return runtime;
    }
    std::error_code error;
    fs::path temp = fs::temp_directory_path(error);
    return error ? fs::path("/tmp") : temp;
}

SingleInstanceLock::SingleInstanceLock(const std::string& name) {
    fs::path folder = GetRuntimeDirectory();
    std::string file = SafeLockName(name);
    // The shared temporary folder is seen by every user: keep the name per user.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); !runtime || folder != fs::path(runtime)) {
        file += "-" + std::to_string(::getuid());
    }
    m_path = folder / (file + ".lock");
    Acquire();
}

SingleInstanceLock::SingleInstanceLock(const std::string& name, const fs::path& folder)
    : m_path(folder / (SafeLockName(name) + ".lock")) {
    Acquire();
}

void SingleInstanceLock::Acquire() {
    // O_NOFOLLOW: a link planted under the name cannot redirect the open.
    int fd = ::open(m_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    // flock goes with the open file: the kernel drops it when the process ends.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        m_bHeldElsewhere = errno == EWOULDBLOCK;
        ::close(fd);
        return;
    }
    m_nFd = fd;
}

SingleInstanceLock::~SingleInstanceLock() {
    if (m_nFd >= 0) {
        // The file stays: removing it would let a third process lock a new
        // file while a second one still waits on the old one.
        ::close(m_nFd);
    }
}

}  // namespace platform
