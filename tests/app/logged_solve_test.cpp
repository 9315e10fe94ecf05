// The LogMoves setting on the sample problems: the logging members give the
// keys and (on one thread) the position counts of the silent ones, and the
// moves logs land in the start-up directory, one file per worker.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/solve_test_support.h"
#include "platform/paths.h"
#include "problems/program_options.h"
#include "search/solve_run.h"

namespace {

class LoggedSolve : public solve_test::InTempDirectory {
protected:
    void SetUp() override {
        InTempDirectory::SetUp();
        m_SavedStartup = platform::GetStartupDirectory();
        platform::SetStartupDirectory(m_folder);
    }
    void TearDown() override {
        ProgramOptions().LogMoves = false;
        platform::SetStartupDirectory(m_SavedStartup);
        InTempDirectory::TearDown();
    }
    std::filesystem::path m_SavedStartup;
};

struct SolveResult {
    std::string keys;
    int64_t positions = 0;
};

SolveResult Solve(const TChessProblem& original, bool logMoves, uint8_t threads) {
    ProgramOptions().LogMoves = logMoves;
    TChessProblem problem(original);
    problem.m_byThreadCount = threads;
    problem.m_byThreads = threads;
    bool timeLimitHit = false;
    SolveResult run;
    run.keys = solve_test::SortedMoveTexts(*problem.m_pRootBoard, solve_test::SolveForKeys(problem, timeLimitHit));
    run.positions = problem.m_run.m_llPositionCount.load();
    EXPECT_FALSE(timeLimitHit);
    return run;
}

TEST_F(LoggedSolve, LoggingChangesNoAnswer) {
    TProblemCollection collection;
    const auto errors =
        LoadProblemFile(std::filesystem::path(QUORVEL_SOURCE_DIR) / "sample_problems.cp", collection);
    ASSERT_TRUE(errors.empty()) << errors[0].Text();
    g_pConsoleProgressStream = nullptr;
    int compared = 0;
    for (auto& [id, problem] : collection.m_mapProblems) {
        const int n = (problem.m_shPlies + 1) / 2;
        if (problem.m_byType != PROBLEM_DIRECT_MATE || n < 2 || n > 3) continue;
        SCOPED_TRACE("problem " + std::to_string(id) + " #" + std::to_string(n));
        const SolveResult silent = Solve(problem, false, 1);
        const SolveResult logged = Solve(problem, true, 1);
        EXPECT_EQ(logged.keys, silent.keys);
        EXPECT_EQ(logged.positions, silent.positions);
        EXPECT_TRUE(std::filesystem::exists(m_folder / ("MovesLogger_problem" + std::to_string(id) + "_thread0.log")));
        // With threads the positions depend on the timing; the keys do not.
        EXPECT_EQ(Solve(problem, true, 4).keys, silent.keys);
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
