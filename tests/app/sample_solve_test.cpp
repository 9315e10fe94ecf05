// The solver on sample_problems.cp as a user runs it: every direct mate of
// #QUORVEL_SAMPLE_MIN_MOVES to #QUORVEL_SAMPLE_MAX_MOVES through SolveProblem
// with the options of its header. With ALLSOLUTIONS the keys found are
// exactly the stored answers; otherwise the run stops at its first key,
// which must be one of them. The #8 and #9 endings are left to scripts/run.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "problems/problem_file.h"
#include "problems/solving_driver.h"
#include "search/solve_run.h"

#ifndef QUORVEL_SAMPLE_MIN_MOVES
#define QUORVEL_SAMPLE_MIN_MOVES 2
#endif
#ifndef QUORVEL_SAMPLE_MAX_MOVES
#define QUORVEL_SAMPLE_MAX_MOVES 4
#endif
#ifndef QUORVEL_SAMPLE_SUITE
#define QUORVEL_SAMPLE_SUITE SampleSolve
#endif

namespace {

std::set<std::string> MoveTexts(const TChessboard& board, const std::vector<TMove>& moves) {
    std::set<std::string> texts;
    for (const TMove& m : moves) texts.insert(FormatMoveListText(board, {m}));
    return texts;
}

std::string Joined(const std::set<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + t;
    return out.empty() ? "no solution" : out;
}

TEST(QUORVEL_SAMPLE_SUITE, KeysMeetTheStoredAnswers) {
    TProblemCollection collection;
    const auto errors =
        LoadProblemFile(std::filesystem::path(QUORVEL_SOURCE_DIR) / "sample_problems.cp", collection);
    ASSERT_TRUE(errors.empty()) << errors[0].Text();
    g_pConsoleProgressStream = nullptr;  // no progress lines between the test's own
    int solved = 0;
    for (auto& [id, problem] : collection.m_mapProblems) {
        const int n = (problem.m_shPlies + 1) / 2;
        if (problem.m_byType != PROBLEM_DIRECT_MATE || n < QUORVEL_SAMPLE_MIN_MOVES || n > QUORVEL_SAMPLE_MAX_MOVES)
            continue;
        SCOPED_TRACE("problem " + std::to_string(id) + " #" + std::to_string(n));
        TMoveList keys;
        uint64_t elapsed = 0, promptMs = 0;
        TDbRecord rec;
        bool timeLimitHit = false;
        SolveProblem(problem, keys, nullptr, elapsed, false, rec, promptMs, 0, false, nullptr, timeLimitHit);
        EXPECT_FALSE(timeLimitHit);
        const TChessboard& root = *problem.m_pRootBoard;
        const std::set<std::string> found = MoveTexts(root, keys.m_vMoves);
        const std::set<std::string> stored = MoveTexts(root, problem.m_vAnswers);
        if (problem.m_nOptions & OPT_ALLSOLUTIONS) {
            EXPECT_EQ(Joined(found), Joined(stored));
        } else {
            EXPECT_FALSE(found.empty()) << "no key found; stored " << Joined(stored);
            for (const std::string& key : found)
                EXPECT_TRUE(stored.count(key)) << key << " is no stored answer (" << Joined(stored) << ")";
        }
        ++solved;
    }
    EXPECT_GT(solved, 0);
}

}  // namespace
