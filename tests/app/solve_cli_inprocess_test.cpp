// The console solver run in the test's own process, where a manual clock and
// the search's hooks make its timed output deterministic.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/solve_test_support.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "platform/clock.h"
#include "engine/run/search_hooks.h"
#include "solve/solve_cli.h"

namespace {

std::string ReadAll(FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    return text;
}

// A long solve held at its first position while a second passes on the
// manual clock: the progress line goes to the error stream (never to the
// results), and --quiet leaves the error stream empty.
TEST(SolveCliInProcess, ProgressGoesToStandardErrorUnlessQuiet) {
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "with progress");
        platform::ManualClock clock(1000);
        solve_test::SearchFreeze freeze;
        TChessProblem* problem = nullptr;
        freeze.m_OnFrozen = [&](const TChessboard& board) { problem = board.m_pProblem; };
        std::vector<std::string> args = {"quorvel-solve", "--fen", solve_test::LongSearchFen, "--moves", "5"};
        if (quiet) args.push_back("--quiet");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        FILE* out = std::tmpfile();
        FILE* err = std::tmpfile();
        ASSERT_TRUE(out && err);
        auto run = std::async(std::launch::async, [&] { return RunSolveCli(int(argv.size()), argv.data(), out, err); });
        ASSERT_TRUE(freeze.WaitUntilFrozen());
        clock.Advance(1000);
        ASSERT_TRUE(solve_test::WaitForRunWatchPolls());
        ASSERT_NE(problem, nullptr);
        problem->StopAllThreads();
        freeze.Release();
        ASSERT_EQ(run.wait_for(solve_test::kDeadline), std::future_status::ready);
        EXPECT_EQ(run.get(), 0);
        const std::string results = ReadAll(out), messages = ReadAll(err);
        EXPECT_EQ(results.rfind("1. #5 ", 0), 0u) << results;
        EXPECT_EQ(results.find("Pass 1"), std::string::npos);
        if (quiet) {
            EXPECT_EQ(messages, "");
        } else {
            // The pass and the chosen mask, which always holds SH_3MOVESTOMATE.
            ASSERT_EQ(messages.rfind("Pass 1, ", 0), 0u) << messages;
            EXPECT_TRUE(std::stoul(messages.substr(8, 8), nullptr, 16) & 0x00200000u) << messages;
            EXPECT_NE(messages.find('\r'), std::string::npos);
        }
        std::fclose(out);
        std::fclose(err);
    }
}

// Solving problem k, the problems before it hold no register and no search
// context any more: the console's memory does not grow with the length of
// the collection. Looked at from the search's position hook.
struct SolvedBefore {
    static inline std::vector<const TChessProblem*> s_problems;
    static inline size_t s_checked = 0;
    static void Hook(const TChessboard& board) {
        if (board.m_pProblem == nullptr) return;
        if (s_problems.empty() || s_problems.back() != board.m_pProblem) {
            for (const TChessProblem* p : s_problems) {
                EXPECT_EQ(p->m_TemporaryRegister.get(), nullptr) << p->m_nId;
                EXPECT_EQ(p->m_pRootBoard->m_pSearchContext, nullptr) << p->m_nId;
                ++s_checked;
            }
            s_problems.push_back(board.m_pProblem);
        }
    }
};

TEST(SolveCliInProcess, ASolvedProblemKeepsNoRegisterWhileTheNextIsSolved) {
    const std::string file = (std::filesystem::temp_directory_path() /
                              ("quorvel-solve-three-" + std::to_string(::getpid()) + ".cp")).string();
    {
        std::ofstream out(file);
        for (int i = 1; i <= 3; ++i) out << i << " #2 NOMIRROR\n{p" << i << "}\nkbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1\n\n";
    }
    std::vector<std::string> args = {"quorvel-solve", "--quiet", "--threads", "1", file};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    SolvedBefore::s_problems.clear();
    SolvedBefore::s_checked = 0;
    g_pfnPositionCountedHook = &SolvedBefore::Hook;
    const int status = RunSolveCli(int(argv.size()), argv.data(), out, err);
    g_pfnPositionCountedHook = nullptr;
    std::fclose(out);
    std::fclose(err);
    std::filesystem::remove(file);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(SolvedBefore::s_problems.size(), 3u);
    EXPECT_EQ(SolvedBefore::s_checked, 3u) << "problem 1, then problems 1 and 2";
}

}  // namespace

// --forced-mate LEVEL reaches every pass of the run at that level (the pass
// loop starts from it instead of resetting it), and the keys stay those of
// the plain run.
namespace {

struct LevelSeen {
    static inline std::set<int> s_levels;
    static inline bool s_flag = false;
    static void Hook(const TChessboard& board) {
        if (board.m_pSearchContext == nullptr) return;
        s_levels.insert(board.m_pSearchContext->m_chFFMLevel);
        s_flag = s_flag || (board.m_nHeuristics & SH_FINDFORCEDMATE) != 0;
    }
};

struct CliRun {
    int status;
    std::string out;
};

CliRun RunCli(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    const int status = RunSolveCli(int(argv.size()), argv.data(), out, err);
    CliRun run{status, ReadAll(out)};
    std::fclose(out);
    std::fclose(err);
    // The seconds differ from run to run.
    run.out = run.out.substr(0, run.out.rfind(" ("));
    return run;
}

TEST(SolveCliInProcess, TheForcedMateLevelReachesThePasses) {
    struct Case {
        const char* level;  // nullptr: no option
        std::set<int> levels;
        bool flag;
    };
    const Case cases[] = {{nullptr, {0}, false}, {"0", {0}, true}, {"4", {4}, true}, {"9", {9}, true}};
    std::string plain;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level ? c.level : "none");
        LevelSeen::s_levels.clear();
        LevelSeen::s_flag = false;
        g_pfnPositionCountedHook = &LevelSeen::Hook;
        std::vector<std::string> args = {"quorvel-solve", "--fen", "7k/8/8/8/5K2/8/8/6R1 w - - 0 1", "--moves", "4",
                                         "--threads", "1", "--quiet"};
        if (c.level) args.insert(args.end(), {"--forced-mate", c.level});
        const CliRun run = RunCli(args);
        g_pfnPositionCountedHook = nullptr;
        EXPECT_EQ(run.status, 0);
        if (plain.empty()) plain = run.out;
        EXPECT_EQ(run.out, plain);
        EXPECT_EQ(LevelSeen::s_levels, c.levels);
        EXPECT_EQ(LevelSeen::s_flag, c.flag);
    }
    EXPECT_NE(plain.find("Kf4-"), std::string::npos) << plain;
}

}  // namespace

#include "stores/registers/register_pool.h"

namespace {

// The register's pools are filled in advance only for a run that uses the
// register: it stores nothing for a line of nine half-moves or fewer, where
// filling them would cost more than the solve.
TEST(SolveCliInProcess, ThePoolsFillInAdvanceOnlyForARunThatStores) {
    StopRegisterPreallocation();
    ASSERT_FALSE(IsRegisterPreallocationStarted());
    EXPECT_EQ(RunCli({"quorvel-solve", "--quiet", "--threads", "1", "--fen", "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1",
                      "--moves", "2"})
                  .status,
              0);
    EXPECT_FALSE(IsRegisterPreallocationStarted()) << "a mate in two stores nothing";
    EXPECT_EQ(RunCli({"quorvel-solve", "--quiet", "--threads", "1", "--fen", "7k/8/6K1/8/8/8/8/R7 w - - 0 1",
                      "--moves", "6"})
                  .status,
              0);
    EXPECT_TRUE(IsRegisterPreallocationStarted()) << "a mate in six uses the register";
    StopRegisterPreallocation();
}

}  // namespace

#include "platform/thread.h"

namespace {

// The nice value of every thread that counted a position of the run.
struct SearchThreads {
    static inline std::mutex s_mutex;
    static inline std::set<std::pair<uint64_t, int>> s_seen;
    static void Hook(const TChessboard&) {
        const std::pair<uint64_t, int> here{platform::CurrentThreadId(), platform::GetCurrentThreadNice()};
        std::lock_guard<std::mutex> lock(s_mutex);
        s_seen.insert(here);
    }
};

// A run on several threads searches one step below normal priority. The
// console's thread takes that priority before such a run and searches a
// first move itself instead of waiting for a thread of the pool; every
// search thread keeps the priority it had. A run on one thread keeps the
// calling thread's. Run on threads of their own: the priority taken stays.
TEST(SolveCliInProcess, TheCallingThreadSearchesAtTheSearchPriority) {
    struct Case {
        const char* threads;
        int niceStep;  // of the searching threads over the calling thread's at the start
    };
    const Case cases[] = {{"2", 1}, {"4", 1}, {"1", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threads);
        SearchThreads::s_seen.clear();
        g_pfnPositionCountedHook = &SearchThreads::Hook;
        uint64_t caller = 0;
        int callerNice = 0;
        auto run = std::async(std::launch::async, [&] {
            caller = platform::CurrentThreadId();
            callerNice = platform::GetCurrentThreadNice();
            return RunCli({"quorvel-solve", "--quiet", "--threads", c.threads, "--fen",
                           "3R3B/Q7/5nK1/3n4/3NkNR1/2p2p2/2P2P2/8 w - - 0 1", "--moves", "2"});
        });
        ASSERT_EQ(run.wait_for(solve_test::kDeadline), std::future_status::ready);
        const CliRun result = run.get();
        g_pfnPositionCountedHook = nullptr;
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.out, "1. #2 3R3B/Q7/5nK1/3n4/3NkNR1/2p2p2/2P2P2/8 w - - 0 1: Qa7-h7");
        bool callerSearched = false;
        for (const auto& [thread, nice] : SearchThreads::s_seen) {
            EXPECT_EQ(nice, std::min(callerNice + c.niceStep, 19)) << "thread " << thread;
            callerSearched = callerSearched || thread == caller;
        }
        EXPECT_TRUE(callerSearched) << "the calling thread waited for a thread of the pool";
    }
}

}  // namespace
