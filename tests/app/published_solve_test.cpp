// Solver regression over published problems: each one solved with all
// solutions wanted must give exactly its published key set (the problems:
// app/published_problems.h).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/published_problems.h"
#include "app/solve_test_support.h"
#include "problems/solving_driver.h"
#include "engine/run/solve_run.h"

namespace {

using published::PublishedProblem;
using published::ReadPublished;

TEST(PublishedSet, FileIsWellFormed) {
    std::string error;
    const std::vector<PublishedProblem> problems = ReadPublished(&error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(problems.size(), 95u);
    std::set<std::string> ids;
    for (const PublishedProblem& p : problems) EXPECT_TRUE(ids.insert(p.id).second) << "duplicate " << p.id;
}

class PublishedProblems : public ::testing::TestWithParam<PublishedProblem> {
protected:
    // No progress lines between the test's own.
    static void SetUpTestSuite() { g_pConsoleProgressStream = nullptr; }
};

TEST_P(PublishedProblems, AllKeysAreThePublishedOnes) {
    const PublishedProblem& p = GetParam();
    auto problem = solve_test::ProblemFromFen(p.fen, uint16_t(p.moves));
    // Pass 0 only: the mirrored pass's keys are not part of the result.
    problem->m_nOptions |= OPT_ALLSOLUTIONS | OPT_NOMIRROR;
    bool timeLimitHit = false;
    const std::vector<TMove> keys = solve_test::SolveForKeys(*problem, timeLimitHit);
    EXPECT_FALSE(timeLimitHit);
    const TChessboard& root = *problem->m_pRootBoard;
    EXPECT_EQ(solve_test::SortedMoveTexts(root, keys), solve_test::SortedMoveTexts(root, p.keys))
        << p.id << " #" << p.moves << " " << p.fen;
}

INSTANTIATE_TEST_SUITE_P(Published, PublishedProblems, ::testing::ValuesIn(ReadPublished()),
                         [](const ::testing::TestParamInfo<PublishedProblem>& info) { return info.param.id; });

}  // namespace
