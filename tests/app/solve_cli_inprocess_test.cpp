// The console solver run in the test's own process, where a manual clock and
// the search's hooks make its timed output deterministic.
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "app/solve_test_support.h"
#include "platform/clock.h"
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
            EXPECT_EQ(messages.rfind("Pass 1, 00200000 ", 0), 0u) << messages;  // the chosen SH_3MOVESTOMATE
            EXPECT_NE(messages.find('\r'), std::string::npos);
        }
        std::fclose(out);
        std::fclose(err);
    }
}

}  // namespace
