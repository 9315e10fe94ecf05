// The readers the problem record installs for core's position tests.
#include <gtest/gtest.h>

#include "core/problem_access.h"
#include "problems/chess_problem.h"
#include "search/run_problem_fields.h"

namespace {

// The sea-snake finder writes the guard map and the introductory-line map
// through the problem data; the generator reads them through the link.
TEST(ProblemAccess, SeaSnakeGuardsWrittenByTheFinderReachTheGenerator) {
    TChessProblem p;
    TChessboard none(true);
    EXPECT_EQ(SeaSnakeGuardsOf(none), nullptr);
    EXPECT_FALSE(HasSeaSnakeIntroOf(none));
    none.FreeSearchContext();
    TChessboard board(true);
    board.m_pProblem = &p;
    AttachSolveRun(board);
    ASSERT_NE(SeaSnakeGuardsOf(board), nullptr);
    EXPECT_TRUE(SeaSnakeGuardsOf(board)->empty());
    EXPECT_FALSE(HasSeaSnakeIntroOf(board));
    const TSeaSnakeProblemData data = ProblemSeaSnakeData(&p);
    ASSERT_NE(data.m_pGuards, nullptr);
    ASSERT_NE(data.m_pIntro, nullptr);
    TSmallSquareList squares{};
    squares.AddUnique(33);
    (*data.m_pGuards)[0][49] = squares;
    (*data.m_pIntro)[1] = 1;
    const TSeaSnakeGuardMap* guards = SeaSnakeGuardsOf(board);
    ASSERT_EQ(guards->size(), 1u);
    EXPECT_EQ(guards->at(0).at(49).m_aSquares[0], 33);
    EXPECT_TRUE(HasSeaSnakeIntroOf(board));
    board.FreeSearchContext();
}

TEST(ProblemAccess, ReadersSeeTheRecord) {
    TChessProblem p;
    const TChessProblem* cp = &p;
    p.m_setSeaSnakeSquares = {12, 40};
    p.m_setSelectedFirstMoves.insert(TMove{12, 28, 0, 0}.AsUInt32());
    TSmallSquareList pawns{};
    pawns.AddUnique(51);
    p.m_mapZugzwangIndications[TMove{6, 21, 0, 0}.AsUInt32()] = {{}, pawns};
    EXPECT_EQ(ProblemSeaSnakeSquares(cp), &p.m_setSeaSnakeSquares);
    EXPECT_EQ(ProblemSelectedFirstMoves(cp), &p.m_setSelectedFirstMoves);
    EXPECT_EQ(ProblemZugzwangIndications(cp), &p.m_mapZugzwangIndications);
    EXPECT_EQ(ProblemZugzwangIndications(nullptr), nullptr);

    TChessboard& root = *p.GetRootBoard();
    p.m_shSearchPlies = 7;
    EXPECT_EQ(ProblemSearchPliesOf(root), 7);

    EXPECT_FALSE(IsProblemStoppingWorker(cp, 2, true));
    ASSERT_TRUE(p.SetRunState(2, 2));
    EXPECT_FALSE(IsProblemStoppingWorker(cp, 2, false));
    EXPECT_TRUE(IsProblemStoppingWorker(cp, 2, true));
    EXPECT_FALSE(IsProblemStoppingWorker(cp, 1, true));
    ASSERT_TRUE(p.RequestRunState(3, -1));
    EXPECT_TRUE(IsProblemStoppingWorker(cp, 1, false));

    p.m_bySolutionMode = 2;
    p.m_bStopRelaxOnFirstSolution = true;
    p.m_nId = 9;
    const TProblemAccess& access = GetProblemAccess();
    const TSolutionReporting report = access.m_pfnSolutionReporting(cp);
    EXPECT_TRUE(report.m_bAllSolutions);
    EXPECT_TRUE(report.m_bStopRelaxOnFirstSolution);
    EXPECT_EQ(report.m_nId, 9u);
    EXPECT_EQ(report.m_pDescription, &p.m_wsDescription);
    access.m_pfnSetStopRelaxHeuristics(&p);
    EXPECT_TRUE(p.m_bStopRelaxHeuristics.load());
}

}  // namespace
