// The LogMoves setting on the sample problems: the logging members give the
// keys and (on one thread) the position counts of the silent ones, and the
// moves logs land in the start-up directory, one file per worker.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "app/solve_test_support.h"
#include "platform/paths.h"
#include "problems/program_options.h"
#include "engine/run/solve_run.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"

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

// Every pass with "First run FindForcedMate" at level 9, as the console's
// --forced-mate sets it.
void ApplyForcedMate(TChessboard& root) {
    TSearchContext& c = *root.m_pSearchContext;
    c.m_chFFMLevel = c.m_chFFMBaseLevel = 9;
    c.m_chFFMLevelLimit = 0;
    root.m_nHeuristics |= SH_FINDFORCEDMATE;
    root.m_nHeurParams = ComputeHeurParams(root);
}

struct SolveResult {
    std::string keys;
    int64_t positions = 0;
};

SolveResult Solve(const TChessProblem& original, bool logMoves, uint8_t threads, bool forcedMate = false) {
    ProgramOptions().LogMoves = logMoves;
    TChessProblem problem(original);
    if (forcedMate) {
        problem.m_pfnHeuristicsChosen = [](TChessProblem*, TChessboard& b) { ApplyForcedMate(b); };
        problem.m_pfnPassStarting = [](TChessProblem* p) { ApplyForcedMate(*p->m_pRootBoard); };
    }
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

std::string ReadAllLogs(const std::filesystem::path& folder, uint32_t id) {
    std::string text;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("MovesLogger_problem" + std::to_string(id) + "_thread", 0) != 0) continue;
        std::ifstream in(entry.path());
        text += std::string(std::istreambuf_iterator<char>(in), {});
        std::filesystem::remove(entry.path());
    }
    return text;
}

// The first moves the logs show, by pass, each with the number of times it
// was logged: once by the first-move loop, once more by the full search that
// follows when the loop proves nothing.
std::map<std::string, int> LoggedFirstMoves(const std::string& log) {
    std::map<std::string, int> moves;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (const size_t pass = line.find(" Pass "); line.rfind("\t1.", 0) == 0 && pass != std::string::npos)
            ++moves[line.substr(3, line.find(' ') - 3) + line.substr(pass, line.find(' ', pass + 6) - pass)];
    return moves;
}

// The key-move threads of a logged solve run the logged first-move loop, as
// the single solving thread does: a first move the loop fails to prove is
// logged twice, on one thread and on four.
TEST_F(LoggedSolve, TheForcedMateLoopLogsOnEveryThread) {
    TProblemCollection collection;
    const auto errors =
        LoadProblemFile(std::filesystem::path(QUORVEL_SOURCE_DIR) / "sample_problems.cp", collection);
    ASSERT_TRUE(errors.empty()) << errors[0].Text();
    g_pConsoleProgressStream = nullptr;
    TChessProblem& problem = collection.m_mapProblems.at(35);
    problem.m_nOptions |= OPT_ALLSOLUTIONS;  // every first move is searched
    std::string keys;
    for (const uint8_t threads : {uint8_t(1), uint8_t(4)}) {
        SCOPED_TRACE(int(threads));
        const SolveResult run = Solve(problem, true, threads, true);
        if (keys.empty()) keys = run.keys;
        EXPECT_EQ(run.keys, keys);
        const std::map<std::string, int> moves = LoggedFirstMoves(ReadAllLogs(m_folder, 35));
        EXPECT_EQ(moves.at("Ra8-a7 Pass 1a"), 2) << "no mate: the loop's line, then the full search's";
    }
}

}  // namespace
