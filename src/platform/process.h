#pragma once
// The running process: its id, its executable, and the single-instance lock.
#include <cstdint>
#include <filesystem>
#include <string>

namespace platform {

uint32_t GetCurrentProcessId();
// Absolute path of the running executable (empty when it cannot be read).
std::filesystem::path GetExecutablePath();
// Executable of another process (empty when it is gone or cannot be read).
std::filesystem::path GetProcessFileName(uint32_t processId);
// True while a process with this id exists.
bool IsProcessAlive(uint32_t processId);
// True only when the system answers that no process has this id (ESRCH);
// false for a live process, one of another user and an id that is no pid.
// For clean-ups that must never touch what a running process owns.
bool IsProcessGone(uint32_t processId);

// Process priority class as a nice value (High -10, AboveNormal -5, Normal 0,
// BelowNormal 5, Idle 19). Nice is per thread on Linux, so it is set on every
// thread of the process; new threads inherit it from their creator.
// False when refused (lowering nice needs privileges).
bool SetProcessNice(int niceValue);
int GetProcessNice();
// The nice values of the five classes, highest priority first.
inline constexpr int kPriorityClassNice[5] = {-10, -5, 0, 5, 19};

// Processors the process may run on, as a bit mask of the first 64.
uint64_t GetProcessAffinityMask();
// Restricts every thread of the process to the processors in `mask`; false
// when the mask is empty or refused.
bool SetProcessAffinityMask(uint64_t mask);

// Held while one instance of the program runs: a lock file in the user's
// runtime directory, so that a second process finds it held. The lock goes
// with the process, also when it dies.
class SingleInstanceLock {
public:
    // `name` is a plain name (letters, digits, '-', '_', '.'); anything else
    // is replaced by '_' so the name can never leave the lock folder.
    explicit SingleInstanceLock(const std::string& name);
    // Same, with the lock file in `folder` (for tests).
    SingleInstanceLock(const std::string& name, const std::filesystem::path& folder);
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // True when this process holds the lock; false when another process does
    // (or the lock file cannot be made, which is reported as not held).
    bool IsAcquired() const { return m_nFd >= 0; }
    // True when another process holds the lock.
    bool IsHeldElsewhere() const { return m_bHeldElsewhere; }
    const std::filesystem::path& LockPath() const { return m_path; }

private:
    void Acquire();
    std::filesystem::path m_path;
    int m_nFd = -1;
    bool m_bHeldElsewhere = false;
};

// The folder for the lock: $XDG_RUNTIME_DIR when set and a directory, else
// the temporary folder.
std::filesystem::path GetRuntimeDirectory();

}  // namespace platform
