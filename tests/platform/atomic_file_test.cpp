#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/temp_folder.h"

namespace platform {
namespace {

using platform_test::TempFolder;
using Entries = std::vector<std::string>;

TEST(AtomicFile, WritesNewFileAndReplacesExistingOne) {
    TempFolder dir;
    const auto target = dir / "data.cp";
    WriteFileAtomic(target, "first");
    EXPECT_EQ(ReadFileBytes(target), "first");
    WriteFileAtomic(target, "second, longer");
    EXPECT_EQ(ReadFileBytes(target), "second, longer");
    WriteFileAtomic(target, "");
    EXPECT_EQ(ReadFileBytes(target), "");
    EXPECT_EQ(dir.Entries(), Entries{"data.cp"});
}

// A save through a link writes the file it names and keeps the link; the
// backup beside the link holds the previous content. A link to what is no
// regular file, or a loop, is replaced by the file as before.
TEST(AtomicFile, ASaveThroughALinkWritesTheLinkedFile) {
    namespace fs = std::filesystem;
    TempFolder dir;
    fs::create_directory(dir / "elsewhere");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, fs::path>> links;  // name, what it points to
        fs::path written;  // where the new bytes land, empty: in place of the link
        bool hadContent;
    };
    const Case cases[] = {
        {"relative link", {{"a.cp", "a-real.cp"}}, dir / "a-real.cp", true},
        {"link to another folder", {{"b.cp", dir / "elsewhere" / "b.cp"}}, dir / "elsewhere" / "b.cp", true},
        {"chain", {{"c.cp", "c2.cp"}, {"c2.cp", "elsewhere/c.cp"}}, dir / "elsewhere" / "c.cp", true},
        {"dangling link", {{"d.cp", "elsewhere/d-new.cp"}}, dir / "elsewhere" / "d-new.cp", false},
        {"link to a FIFO", {{"e.cp", dir / "fifo"}}, {}, false},
        {"loop", {{"f.cp", "f2.cp"}, {"f2.cp", "f.cp"}}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [name, to] : c.links) fs::create_symlink(to, dir / name);
        const fs::path target = dir / c.links.front().first;
        const fs::path backup = fs::path(target.string() + ".BAK");
        if (c.hadContent) WriteFileAtomic(c.written, "old");
        WriteFileAtomic(target, "new", backup);
        if (c.written.empty()) {
            EXPECT_FALSE(fs::is_symlink(target));
            EXPECT_EQ(ReadFileBytes(target), "new");
            continue;
        }
        EXPECT_TRUE(fs::is_symlink(target));
        EXPECT_EQ(ReadFileBytes(c.written), "new");
        EXPECT_EQ(ReadFileBytes(target), "new");
        EXPECT_EQ(fs::exists(backup), c.hadContent);
        if (c.hadContent) {
            EXPECT_EQ(ReadFileBytes(backup), "old");
        }
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));

    // On another file system no hard link reaches the backup: it is a copy.
    struct stat here{}, shm{};
    std::error_code ec;
    if (::stat(dir.path().c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) return;
    const fs::path far = fs::path("/dev/shm") / ("quorvel-link-" + std::to_string(::getpid()) + ".cp");
    WriteFileAtomic(far, "old");
    fs::create_symlink(far, dir / "g.cp");
    WriteFileAtomic(dir / "g.cp", "new", dir / "g.cp.BAK");
    EXPECT_EQ(ReadFileBytes(far), "new");
    EXPECT_EQ(ReadFileBytes(dir / "g.cp.BAK"), "old");
    EXPECT_TRUE(fs::is_symlink(dir / "g.cp"));
    fs::remove(far, ec);
}

// A backup that already is a name of the file (kept twice with no change
// between, or by several writers at once) leaves no temporary name behind
// holding an old copy: the folder holds the file and its backup, whole.
TEST(AtomicFile, KeepingABackupTwiceOrAtOnceLeavesNoTemporary) {
    TempFolder dir;
    const auto target = dir / "c.cp";
    const auto backup = dir / "c.cp.BAK";
    WriteFileAtomic(target, "one");
    KeepFileAsBackup(target, backup);
    KeepFileAsBackup(target, backup);
    EXPECT_EQ(dir.Entries(), (Entries{"c.cp", "c.cp.BAK"}));
    EXPECT_EQ(ReadFileBytes(backup), "one");

    pid_t writers[4];
    for (int k = 0; k < 4; ++k) {
        writers[k] = ::fork();
        ASSERT_GE(writers[k], 0);
        if (writers[k] == 0) {
            int failures = 0;
            for (int i = 0; i < 100; ++i) {
                try {
                    WriteFileAtomic(target, std::string(100 + i, char('a' + k)), backup);
                } catch (...) {
                    ++failures;
                }
            }
            ::_exit(failures);
        }
    }
    for (pid_t writer : writers) {
        int status = 0;
        ASSERT_EQ(::waitpid(writer, &status, 0), writer);
        // A save that loses a race with another writer is refused with an
        // error (reported, never silent); what must hold is the folder below.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) < 100) << "status " << status;
    }
    EXPECT_EQ(dir.Entries(), (Entries{"c.cp", "c.cp.BAK"}));
    for (const auto& file : {target, backup}) {
        const std::string bytes = ReadFileBytes(file);
        EXPECT_GE(bytes.size(), 3u);
        EXPECT_EQ(bytes.find_first_not_of(bytes[0]), std::string::npos) << "mixed writes in " << file;
    }
}

TEST(AtomicFile, KeepsPreviousFileAsBackup) {
    TempFolder dir;
    const auto target = dir / "x.cp";
    const auto backup = dir / "x.cp.BAK";
    // No previous file: nothing to keep.
    WriteFileAtomic(target, "one", backup);
    EXPECT_EQ(dir.Entries(), Entries{"x.cp"});
    WriteFileAtomic(target, "two", backup);
    EXPECT_EQ(ReadFileBytes(backup), "one");
    WriteFileAtomic(target, "three", backup);
    EXPECT_EQ(ReadFileBytes(backup), "two");
    EXPECT_EQ(ReadFileBytes(target), "three");
    EXPECT_EQ(dir.Entries(), (Entries{"x.cp", "x.cp.BAK"}));
}

// A kill at any point of a commit with a backup leaves the target whole (old
// or new) and a backup whole (the one before or the previous target): the
// hook looks at the folder at every point between the steps.
struct TBackupWatch {
    std::filesystem::path target, backup;
    std::vector<std::string> seen;
};
TBackupWatch* g_pBackupWatch = nullptr;

void CheckFilesAtCommitStep(const char* point) {
    TBackupWatch& w = *g_pBackupWatch;
    w.seen.push_back(point);
    SCOPED_TRACE(point);
    std::string target, backup;
    ASSERT_NO_THROW(backup = ReadFileBytes(w.backup)) << "no backup at this point";
    EXPECT_TRUE(backup == "first" || backup == "second") << backup;
    ASSERT_NO_THROW(target = ReadFileBytes(w.target)) << "no target at this point";
    EXPECT_TRUE(target == "second" || target == "third") << target;
}

TEST(AtomicFile, KillDuringCommitNeverLosesTheBackup) {
    TempFolder dir;
    TBackupWatch watch{dir / "db.cspdb", dir / "db.cspdb.BAK", {}};
    WriteFileAtomic(watch.target, "first");
    WriteFileAtomic(watch.target, "second", watch.backup);
    g_pBackupWatch = &watch;
    SetCommitStepHook(CheckFilesAtCommitStep);
    WriteFileAtomic(watch.target, "third", watch.backup);
    SetCommitStepHook(nullptr);
    g_pBackupWatch = nullptr;
    EXPECT_FALSE(watch.seen.empty());
    EXPECT_EQ(ReadFileBytes(watch.target), "third");
    EXPECT_EQ(ReadFileBytes(watch.backup), "second");
    EXPECT_EQ(dir.Entries(), (Entries{"db.cspdb", "db.cspdb.BAK"}));
}

TEST(AtomicFile, ReplacedFileKeepsItsPermissions) {
    TempFolder dir;
    const auto target = dir / "private.ini";
    WriteFileAtomic(target, "a");
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    WriteFileAtomic(target, "b");
    struct stat st{};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A write that runs out of room halfway (the file-size limit stands in for a
// full disk) must throw, keep the old file and leave no temporary behind.
// Runs in a child so the limit does not touch the test process.
TEST(AtomicFile, FailureMidwayKeepsPreviousFileAndLeavesNoTemporary) {
    TempFolder dir;
    const auto target = dir / "register.tmpReg";
    const std::string previous(3000, 'p');
    WriteFileAtomic(target, previous);

    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "AtomicFileWriter" : "WriteFileAtomic");
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const std::string big(64 * 1024, 'n');
            int code = 1;
            try {
                if (streamed) {
                    AtomicFileWriter writer(target);
                    writer.write(big.substr(0, 1000));
                    writer.write(big);
                    writer.commit();
                } else {
                    WriteFileAtomic(target, big);
                }
            } catch (const FileError& e) {
                // The message names the file being written.
                code = std::string(e.what()).find("register.tmpReg") != std::string::npos ? 0 : 2;
            }
            ::_exit(code);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "1: no error reported, 2: message without the path";
        EXPECT_EQ(ReadFileBytes(target), previous);
        EXPECT_EQ(dir.Entries(), Entries{"register.tmpReg"});
    }
}

TEST(AtomicFile, FailuresThrowAndLeaveNothingBehind) {
    TempFolder dir;
    const auto target = dir / "x.cp";
    WriteFileAtomic(target, "old");

    // Folder missing: nothing can be created.
    EXPECT_THROW(WriteFileAtomic(dir / "missing" / "y.cp", "new"), FileError);
    // Backup cannot be made (its folder is missing): the target stays as it was.
    EXPECT_THROW(WriteFileAtomic(target, "new", dir / "missing" / "x.cp.BAK"), FileError);
    EXPECT_EQ(ReadFileBytes(target), "old");
    // The target is a folder: the rename is refused.
    std::filesystem::create_directory(dir / "folder");
    EXPECT_THROW(WriteFileAtomic(dir / "folder", "new"), FileError);
    EXPECT_THROW(WriteFileAtomic(dir.path() / "", "new"), FileError);

    EXPECT_EQ(dir.Entries(), (Entries{"folder", "x.cp"}));
}

// A write-protected file is never replaced, also where the folder would
// let a rename through: the write says why, the file, its backup and the
// folder stay as they were. Write permission for anyone is enough.
TEST(AtomicFile, ReadOnlyTargetIsRefused) {
    struct Case {
        mode_t mode;
        bool written;
    };
    for (const Case& c : {Case{0644, true}, Case{0444, false}, Case{0400, false}, Case{0464, true}, Case{0200, true}}) {
        SCOPED_TRACE(c.mode);
        TempFolder dir;
        const auto target = dir / "coll.cp";
        WriteFileAtomic(target, "old");
        WriteFileAtomic(target, "older", dir / "coll.cp.BAK");  // a backup from before
        ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
        const Entries before = dir.Entries();
        if (c.written) {
            WriteFileAtomic(target, "new", dir / "coll.cp.BAK");
            ::chmod(target.c_str(), 0644);
            EXPECT_EQ(ReadFileBytes(target), "new");
            continue;
        }
        try {
            WriteFileAtomic(target, "new", dir / "coll.cp.BAK");
            ADD_FAILURE() << "replaced";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Cannot write to a read-only file '" + target.string() + "'", 0), 0u)
                << e.what();
        }
        ::chmod(target.c_str(), 0644);
        EXPECT_EQ(ReadFileBytes(target), "older");
        EXPECT_EQ(ReadFileBytes(dir / "coll.cp.BAK"), "old");
        EXPECT_EQ(dir.Entries(), before);
    }
    // Protected while a streamed write goes on: the commit refuses and
    // leaves no temporary.
    TempFolder dir;
    const auto target = dir / "big.precalc";
    WriteFileAtomic(target, "old");
    AtomicFileWriter writer(target);
    writer.write("new");
    ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
    EXPECT_THROW(writer.commit(dir / "big.precalc.BAK"), FileError);
    ::chmod(target.c_str(), 0644);
    EXPECT_EQ(ReadFileBytes(target), "old");
    EXPECT_EQ(dir.Entries(), Entries{"big.precalc"});
}

TEST(AtomicFile, StreamedWriterCommitsOrDiscards) {
    TempFolder dir;
    const auto target = dir / "big.precalc";
    WriteFileAtomic(target, "old");
    {
        AtomicFileWriter writer(target);
        writer.write("partial");
        // The temporary sits beside the target, named after it and this process.
        const Entries entries = dir.Entries();
        ASSERT_EQ(entries.size(), 2u);
        const std::string prefix = "big.precalc." + std::to_string(::getpid()) + ".";
        EXPECT_EQ(entries[1].rfind(prefix, 0), 0u) << entries[1];
        EXPECT_TRUE(entries[1].ends_with(kTemporarySuffix)) << entries[1];
        // Destroyed without commit: the temporary goes, the target stays.
    }
    EXPECT_EQ(ReadFileBytes(target), "old");
    EXPECT_EQ(dir.Entries(), Entries{"big.precalc"});

    AtomicFileWriter writer;
    EXPECT_THROW(writer.write("x"), FileError);
    writer.open(target);
    const char raw[] = {'a', '\0', 'b'};
    writer.write(raw, sizeof raw);
    writer.write(std::string_view("cd"));
    EXPECT_EQ(writer.bytes_written(), 5u);
    AtomicFileWriter moved = std::move(writer);
    EXPECT_FALSE(writer.is_open());
    moved.commit(dir / "big.precalc.BAK");
    EXPECT_EQ(ReadFileBytes(target), std::string("a\0bcd", 5));
    EXPECT_EQ(ReadFileBytes(dir / "big.precalc.BAK"), "old");
    EXPECT_THROW(moved.commit(), FileError);  // committing twice is an error, not a second rename
}

// A writer killed before its rename leaves its temporary; the next write of
// the same file removes it.
TEST(AtomicFile, TemporaryOfAKilledWriterGoesAtTheNextWrite) {
    TempFolder dir;
    const auto target = dir / "auto.tmpReg";
    WriteFileAtomic(target, "old");
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "next write streamed" : "next write whole");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFileWriter writer(target);
            writer.write("half of it");
            ::raise(SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_EQ(dir.Entries().size(), 2u);
        if (streamed) {
            AtomicFileWriter writer(target);
            writer.write("new");
            writer.commit();
        } else {
            WriteFileAtomic(target, "new");
        }
        EXPECT_EQ(ReadFileBytes(target), "new");
        EXPECT_EQ(dir.Entries(), Entries{"auto.tmpReg"});
    }
}

// The clean-up removes exactly the temporaries of the target whose process
// is gone: never one of a live process, never anything else.
TEST(AtomicFile, CleanupRemovesOnlyTemporariesOfDeadProcesses) {
    TempFolder dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(0);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    const std::string dead = std::to_string(child), self = std::to_string(::getpid());
    const std::string hex = ".0123456789abcdef", tail = hex + ".quorvel-tmp";

    const std::string stale = "x.cp." + dead + tail;
    const std::string kept[] = {
        "x.cp." + self + tail,                          // this process, alive
        "x.cp.1" + tail,                                // init: alive, another user's
        "x.cp.0" + tail,                                // 0 would address a process group
        "x.cp.-5" + tail,
        "x.cp.0" + dead + tail,                         // leading zero
        "x.cp.99999999999" + tail,                      // no pid
        "x.cp." + dead + ".0123456789ABCDEF.quorvel-tmp",
        "x.cp." + dead + ".0123456789abcde.quorvel-tmp",
        "x.cp." + dead + hex + ".tmp",
        "x.cp." + dead + tail + ".bak",
        "x.cp." + dead + ".quorvel-tmp",
        "y.cp." + dead + tail,                          // another file's
    };
    WriteFileAtomic(dir / "x.cp", "keep");  // first, as writing it cleans up
    WriteFileAtomic(dir / stale, "stale");
    for (const std::string& name : kept) WriteFileAtomic(dir / name, "keep");
    // Names that match but are no regular file.
    const std::string folder = "x.cp." + dead + ".1111111111111111.quorvel-tmp";
    const std::string link = "x.cp." + dead + ".2222222222222222.quorvel-tmp";
    std::filesystem::create_directory(dir / folder);
    std::filesystem::create_symlink(dir / "x.cp", dir / link);

    Entries expected(std::begin(kept), std::end(kept));
    expected.push_back("x.cp");
    expected.push_back(folder);
    expected.push_back(link);
    std::sort(expected.begin(), expected.end());

    EXPECT_EQ(RemoveStaleTemporaries(dir / "x.cp"), 1u);
    EXPECT_EQ(dir.Entries(), expected);
    EXPECT_EQ(ReadFileBytes(dir / "x.cp"), "keep");
    EXPECT_EQ(RemoveStaleTemporaries(dir / "none" / "x.cp"), 0u);  // no such folder
}

TEST(AtomicFile, ReadRegularFileRefusesDevicesAndOversizeFiles) {
    TempFolder dir;
    WriteFileAtomic(dir / "ten", "0123456789");
    WriteFileAtomic(dir / "empty", "");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    struct Case {
        std::filesystem::path path;
        uint64_t maxBytes;
        std::optional<ReadRefusal> refusal;
        std::string bytes;
    };
    const Case cases[] = {
        {dir / "ten", 10, std::nullopt, "0123456789"},
        {dir / "ten", 9, ReadRefusal::TooLarge, ""},
        {dir / "empty", 0, std::nullopt, ""},
        {dir / "folder", 100, ReadRefusal::NotRegularFile, ""},
        {dir / "fifo", 100, ReadRefusal::NotRegularFile, ""},  // no writer: must not wait for one
        {"/dev/zero", 100, ReadRefusal::NotRegularFile, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string() + " max " + std::to_string(c.maxBytes));
        std::string bytes = "old";
        EXPECT_EQ(ReadRegularFile(c.path, c.maxBytes, bytes), c.refusal);
        EXPECT_EQ(bytes, c.bytes);
    }
    std::string bytes;
    EXPECT_THROW(ReadRegularFile(dir / "none", 100, bytes), FileError);
}

TEST(AtomicFile, FileSizeAndRename) {
    TempFolder dir;
    const auto a = dir / "a";
    WriteFileAtomic(a, std::string(1234, 'z'));
    EXPECT_EQ(FileSize(a), 1234u);
    EXPECT_EQ(GetFileSize64(a), 1234);
    EXPECT_EQ(FileSize(dir / "none"), std::nullopt);
    EXPECT_EQ(GetFileSize64(dir / "none"), -1);
    EXPECT_EQ(GetFileSize64(dir.path()), -1);

    EXPECT_EQ(RenameWithRetry(a, dir / "b", 10), 0);
    EXPECT_EQ(GetFileSize64(dir / "b"), 1234);
    // A missing source is no passing condition: reported at once, without
    // a wait, not after 4.5 s of retries.
    static std::vector<uint32_t> s_waits;
    s_waits.clear();
    SetSleepHook([](uint32_t ms) { s_waits.push_back(ms); });
    EXPECT_EQ(RenameWithRetry(dir / "none", dir / "c", 10), ENOENT);
    SetSleepHook(nullptr);
    EXPECT_TRUE(s_waits.empty());
    EXPECT_THROW(ReadFileBytes(dir / "none"), FileError);
}

TEST(AtomicFile, MoveFileToBackupTakesFirstFreeName) {
    TempFolder dir;
    const auto file = dir / "problems.cp";
    auto make = [](const std::filesystem::path& path, const std::string& bytes) { WriteFileAtomic(path, bytes); };
    make(file, "current");
    make(dir / "problems.cp.BAK", "old");
    make(dir / "problems.cp.BAK1", "older");

    EXPECT_EQ(MoveFileToBackup(file, false), dir / "problems.cp.BAK2");
    EXPECT_EQ(ReadFileBytes(dir / "problems.cp.BAK2"), "current");
    EXPECT_EQ(GetFileSize64(file), -1);

    make(file, "newer");
    EXPECT_EQ(MoveFileToBackup(file, true), dir / "problems.cp.BAK");
    EXPECT_EQ(ReadFileBytes(dir / "problems.cp.BAK"), "newer");

    // Nothing to move: a missing file or a folder.
    EXPECT_EQ(MoveFileToBackup(file, true), std::filesystem::path());
    std::filesystem::create_directory(dir / "folder");
    EXPECT_EQ(MoveFileToBackup(dir / "folder", true), std::filesystem::path());
    EXPECT_EQ(dir.Entries(), (Entries{"folder", "problems.cp.BAK", "problems.cp.BAK1", "problems.cp.BAK2"}));
}

// A refused file goes to the first free name; nothing under a taken name,
// a dangling link included, is replaced.
TEST(AtomicFile, SetFileAsideTakesTheFirstFreeName) {
    TempFolder dir;
    const auto target = dir / "db.bin";
    EXPECT_TRUE(SetFileAside(target, ".damaged")) << "nothing to set aside";
    WriteFileAtomic(dir / "db.bin.damaged", "older");
    std::filesystem::create_symlink(dir / "gone", dir / "db.bin.damaged2");
    WriteFileAtomic(target, "refused");
    ASSERT_TRUE(SetFileAside(target, ".damaged"));
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(ReadFileBytes(dir / "db.bin.damaged"), "older");
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "db.bin.damaged2"));
    EXPECT_EQ(ReadFileBytes(dir / "db.bin.damaged3"), "refused");
    // A folder where the file should be is moved aside too.
    std::filesystem::create_directory(target);
    ASSERT_TRUE(SetFileAside(target, ".damaged"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "db.bin.damaged4"));
}

}  // namespace
}  // namespace platform
