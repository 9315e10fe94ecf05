// The solver on sample_problems.cp as a user runs it: every direct mate of
// #QUORVEL_SAMPLE_MIN_MOVES to #QUORVEL_SAMPLE_MAX_MOVES through SolveProblem
// with the options of its header. With ALLSOLUTIONS the keys found are
// exactly the stored answers; otherwise the run stops at its first key,
// which must be one of them. The #8 and #9 endings are left to scripts/run.
// Each problem is solved without special heuristics, under the mask the
// automatic choice gives it, and under a mask that prunes hard: the passes
// relax each mask down to the exact last pass, so the keys are the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/solve_test_support.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/run/solve_run.h"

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

using solve_test::SortedMoveTexts;

TEST(QUORVEL_SAMPLE_SUITE, KeysMeetTheStoredAnswers) {
    TProblemCollection collection;
    const auto errors =
        LoadProblemFile(std::filesystem::path(QUORVEL_SOURCE_DIR) / "sample_problems.cp", collection);
    ASSERT_TRUE(errors.empty()) << errors[0].Text();
    g_pConsoleProgressStream = nullptr;  // no progress lines between the test's own
    // -1: the automatic choice.
    const int64_t kMasks[] = {0, -1, SH_SWEEPINGWHITEROOK | SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED |
                                      SH_DONTRECEDEBLACKKING | SH_DONTLOSEANYFIGURES | SH_AREKINGSNEAR |
                                      SH_3MOVESTOMATE};
    int solved = 0;
    for (const int64_t mask : kMasks)
    for (auto& [id, problem] : collection.m_mapProblems) {
        const int n = (problem.m_shPlies + 1) / 2;
        if (problem.m_byType != PROBLEM_DIRECT_MATE || n < QUORVEL_SAMPLE_MIN_MOVES || n > QUORVEL_SAMPLE_MAX_MOVES)
            continue;
        SCOPED_TRACE("problem " + std::to_string(id) + " #" + std::to_string(n) + " heuristics " +
                     std::to_string(mask));
        bool timeLimitHit = false;
        problem.m_llFixedHeuristics = mask;
        const std::vector<TMove> keys = solve_test::SolveForKeys(problem, timeLimitHit);
        problem.m_llFixedHeuristics = -1;
        EXPECT_FALSE(timeLimitHit);
        const TChessboard& root = *problem.m_pRootBoard;
        const std::vector<TMove>& stored = problem.m_vAnswers;
        if (problem.m_nOptions & OPT_ALLSOLUTIONS) {
            EXPECT_EQ(SortedMoveTexts(root, keys), SortedMoveTexts(root, stored));
        } else {
            EXPECT_FALSE(keys.empty()) << "no key found; stored " << SortedMoveTexts(root, stored);
            for (const TMove& key : keys) {
                const bool isStored = std::any_of(stored.begin(), stored.end(),
                                                  [&](const TMove& a) { return TMove::IsSameMove(a, key); });
                EXPECT_TRUE(isStored) << SortedMoveTexts(root, {key}) << " is no stored answer ("
                                      << SortedMoveTexts(root, stored) << ")";
            }
        }
        ++solved;
    }
    EXPECT_GT(solved, 0);
}

}  // namespace
