/*
 * Checks process queries, affinity and priority, and the lock that tells a second instance that a
 * first one is running. Where a second process is needed the test forks, and the child reports
 * through its exit code or a pipe, since a check that failed in the child would not be counted in
 * the parent. Children that end by themselves use _exit, so that exit handlers and stream buffers
 * copied from the parent do not run there.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/temp_folder.h"

namespace platform {
namespace {

using platform_test::TempFolder;

TEST(Process, IdAndExecutable) {
    EXPECT_EQ(GetCurrentProcessId(), static_cast<uint32_t>(::getpid()));
    const auto exe = GetExecutablePath();
    EXPECT_TRUE(exe.is_absolute());
    // This ties the test to the name of its own binary; renaming the test program breaks it.
    EXPECT_EQ(exe.filename(), "platform_tests");
    EXPECT_EQ(GetProcessFileName(GetCurrentProcessId()), exe);
    EXPECT_TRUE(IsProcessAlive(GetCurrentProcessId()));
    EXPECT_FALSE(IsProcessGone(GetCurrentProcessId()));
    EXPECT_FALSE(IsProcessGone(1));  // init: alive, though not ours to signal

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    // The child must be collected first: until then it stays in the process table and its id still
    // counts as existing. The checks below also rely on the id not being reused at once.
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(IsProcessAlive(static_cast<uint32_t>(child)));
    EXPECT_TRUE(IsProcessGone(static_cast<uint32_t>(child)));
    EXPECT_TRUE(GetProcessFileName(static_cast<uint32_t>(child)).empty());
    EXPECT_FALSE(IsProcessAlive(0));
    // Ids that kill() would take for process groups are never "gone".
    EXPECT_FALSE(IsProcessGone(0));
    // As a signed process id this value is -1, which kill() takes for all processes that the
    // caller may signal.
    EXPECT_FALSE(IsProcessGone(0xFFFFFFFFu));
}

TEST(Process, AffinityAndNice) {
    const uint64_t mask = GetProcessAffinityMask();
    ASSERT_NE(mask, 0u);
    EXPECT_FALSE(SetProcessAffinityMask(0));
    // Sets the mask that was just read, so the tests that follow run on the same processors.
    EXPECT_TRUE(SetProcessAffinityMask(mask));
    EXPECT_EQ(GetProcessAffinityMask(), mask);
    // Lowering the priority is always allowed; do it in a child, as it cannot be undone.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int before = GetProcessNice();
        // Nice values end at 19, so a process already there stays there. Otherwise the target is
        // one step up, for example 0 to 1.
        const int target = before < 19 ? before + 1 : 19;
        ::_exit(SetProcessNice(target) && GetProcessNice() == target ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Exit codes of the child that tries the lock.
enum : int { kHeldElsewhere = 10, kAcquired = 11, kNeither = 12 };

// Tries the lock from a second process and returns one of the codes above. The child leaves by
// _exit, so the lock's destructor does not run and the lock is freed by the end of the process. A
// failed fork or a child that did not exit normally gives -1, which matches none of the codes.
int TryLockInChild(const std::string& name, const std::filesystem::path& folder) {
    pid_t child = ::fork();
    if (child == 0) {
        SingleInstanceLock lock(name, folder);
        ::_exit(lock.IsAcquired() ? kAcquired : lock.IsHeldElsewhere() ? kHeldElsewhere : kNeither);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

TEST(SingleInstance, SecondProcessSeesLockHeldUntilFirstEnds) {
    TempFolder dir;
    {
        SingleInstanceLock first("QuorvelTest", dir.path());
        ASSERT_TRUE(first.IsAcquired());
        EXPECT_FALSE(first.IsHeldElsewhere());
        EXPECT_EQ(TryLockInChild("QuorvelTest", dir.path()), kHeldElsewhere);
        EXPECT_EQ(TryLockInChild("OtherName", dir.path()), kAcquired);
    }
    EXPECT_EQ(TryLockInChild("QuorvelTest", dir.path()), kAcquired);

    // A holder that dies without cleaning up frees the lock.
    int ready[2];
    // The parent must not try the lock before the child has it. Its blocking read on this pipe
    // waits until the child has made its attempt and sent the outcome.
    ASSERT_EQ(::pipe(ready), 0);
    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // The lock stays in scope while the child sleeps in pause(). SIGKILL cannot be caught, so
        // no destructor of the child releases it.
        SingleInstanceLock lock("QuorvelTest", dir.path());
        char byte = lock.IsAcquired() ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    {
        SingleInstanceLock second("QuorvelTest", dir.path());
        EXPECT_FALSE(second.IsAcquired());
        EXPECT_TRUE(second.IsHeldElsewhere());
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    // The killed holder has been waited for by now, so its end, and with it the release of the
    // lock, comes before this attempt.
    SingleInstanceLock third("QuorvelTest", dir.path());
    EXPECT_TRUE(third.IsAcquired());
}

TEST(SingleInstance, NameCannotLeaveTheLockFolder) {
    TempFolder dir;
    // Used literally, this name would climb two folders up and then down into others. The lock
    // file must still lie directly in the given folder.
    SingleInstanceLock lock("../../x/Local\\Name", dir.path());
    EXPECT_TRUE(lock.IsAcquired());
    EXPECT_EQ(lock.LockPath().parent_path(), dir.path());
    // This name has no separator in it, so it is a case of its own beside the one above.
    SingleInstanceLock dots("..", dir.path());
    EXPECT_EQ(dots.LockPath().parent_path(), dir.path());
}

TEST(SingleInstance, DefaultFolderIsTheRuntimeDirectory) {
    TempFolder dir;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // The value is copied before the first setenv, which may invalidate the pointer from getenv.
    // After that, saved just tells whether the variable was set at all.
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
    EXPECT_EQ(GetRuntimeDirectory(), dir.path());
    {
        SingleInstanceLock lock("QuorvelDefault");
        EXPECT_TRUE(lock.IsAcquired());
        EXPECT_EQ(lock.LockPath(), dir / "QuorvelDefault.lock");
    }
    ::setenv("XDG_RUNTIME_DIR", "relative/path", 1);  // not usable: the temporary folder
    EXPECT_EQ(GetRuntimeDirectory(), std::filesystem::temp_directory_path());
    if (saved) ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1); else ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace platform
