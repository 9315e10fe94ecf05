// The engine's readers of a problem's fields, on the record's own fields.
#include <gtest/gtest.h>

#include "engine/run/problem_access.h"
#include "engine/run/search_context.h"
#include "engine/run/split_layout.h"
#include "engine/predicates/white_king_region_cache.h"
#include "problems/chess_problem.h"
#include "problems/sort_indications.h"
#include "engine/forced_mate/indication_source.h"
#include "engine/analysis/move_hints.h"
#include "engine/mate/node_services.h"
#include "engine/run/run_problem_fields.h"
#include "engine/mate/temporary_register_link.h"

namespace {

// The sea-snake finder writes the guard map and the introductory-line map
// through the problem data; the generator reads them through the link.
TEST(ProblemAccess, SeaSnakeGuardsWrittenByTheFinderReachTheGenerator) {
    TChessProblem p;
    // This board is given no problem, so both readers have to answer from the board alone, with
    // null and false, instead of reaching through a missing record.
    TChessboard none(true);
    EXPECT_EQ(SeaSnakeGuardsOf(none), nullptr);
    EXPECT_FALSE(HasSeaSnakeIntroOf(none));
    FreeSearchContext(none);
    TChessboard board(true);
    // The board must point at its problem before AttachSolveRun runs. After that the guard map
    // exists but is empty, a different answer from the null of a board without a problem.
    board.m_pProblem = &p;
    AttachSolveRun(board);
    ASSERT_NE(SeaSnakeGuardsOf(board), nullptr);
    EXPECT_TRUE(SeaSnakeGuardsOf(board)->empty());
    EXPECT_FALSE(HasSeaSnakeIntroOf(board));
    const TSeaSnakeProblemData data = ProblemSeaSnakeData(board);
    ASSERT_NE(data.m_pGuards, nullptr);
    ASSERT_NE(data.m_pIntro, nullptr);
    TSmallSquareList squares{};
    squares.AddUnique(33);
    (*data.m_pGuards)[0][49] = squares;
    (*data.m_pIntro)[1] = 1;
    // Read through the link again after the write: outer key 0 and inner key 49 lead to a list
    // whose first square is 33. A link that handed out a copy of the map would still be empty
    // here.
    const TSeaSnakeGuardMap* guards = SeaSnakeGuardsOf(board);
    ASSERT_EQ(guards->size(), 1u);
    EXPECT_EQ(guards->at(0).at(49).m_aSquares[0], 33);
    EXPECT_TRUE(HasSeaSnakeIntroOf(board));
    FreeSearchContext(board);
}

TEST(ProblemAccess, ReadersSeeTheRecord) {
    TChessProblem p;
    // The root board already leads back to p, so nothing is attached in this test.
    TChessboard& root = *p.GetRootBoard();
    TChessboard none(false);
    p.m_setSeaSnakeSquares = {12, 40};
    p.m_setSelectedFirstMoves.insert(TMove{12, 28, 0, 0}.AsUInt32());
    TSmallSquareList pawns{};
    pawns.AddUnique(51);
    p.m_mapZugzwangIndications[TMove{6, 21, 0, 0}.AsUInt32()] = {{}, pawns};
    // Addresses are compared, not contents: the readers hand out the record's own containers, and
    // a copy with equal elements would fail.
    EXPECT_EQ(ProblemSeaSnakeSquares(root), &p.m_setSeaSnakeSquares);
    EXPECT_EQ(ProblemSelectedFirstMoves(root), &p.m_setSelectedFirstMoves);
    EXPECT_EQ(ProblemZugzwangIndications(root), &p.m_mapZugzwangIndications);
    EXPECT_EQ(ProblemZugzwangIndications(none), nullptr);

    p.m_shSearchPlies = 7;
    EXPECT_EQ(ProblemSearchPliesOf(root), 7);

    EXPECT_FALSE(IsProblemStoppingWorker(root, 2, true));
    ASSERT_TRUE(p.SetRunState(2, 2));
    // After SetRunState(2, 2) the answer depends on both arguments. Worker 2 is stopping when the
    // flag is true but not when it is false, and worker 1 goes on even with true.
    EXPECT_FALSE(IsProblemStoppingWorker(root, 2, false));
    EXPECT_TRUE(IsProblemStoppingWorker(root, 2, true));
    EXPECT_FALSE(IsProblemStoppingWorker(root, 1, true));
    ASSERT_TRUE(p.RequestRunState(3, -1));
    // RequestRunState(3, -1) reaches worker 1 although the flag is false, unlike the state set
    // before it.
    EXPECT_TRUE(IsProblemStoppingWorker(root, 1, false));
    EXPECT_FALSE(IsProblemStoppingWorker(none, 1, false));

    p.m_bySolutionMode = 2;
    p.m_bStopRelaxOnFirstSolution = true;
    p.m_nId = 9;
    // The report is a value filled by this call, so p's fields have to be set first. Mode 2 comes
    // out as all solutions, and the description as a pointer to p's own string.
    const TSolutionReporting report = ProblemSolutionReporting(root);
    EXPECT_TRUE(report.m_bAllSolutions);
    EXPECT_TRUE(report.m_bStopRelaxOnFirstSolution);
    EXPECT_EQ(report.m_nId, 9u);
    EXPECT_EQ(report.m_pDescription, &p.m_wsDescription);
    SetProblemStopRelaxHeuristics(root);
    EXPECT_TRUE(p.m_bStopRelaxHeuristics.load());
    EXPECT_EQ(ProblemSolutionReporting(none).m_pDescription, nullptr);
}

// What the record keeps for the nodes besides the settings: the values the
// nodes read and the parts they reach, all from the record's constructor.
TEST(ProblemAccess, TheRecordsOwnPartsReachTheNodes) {
    TChessProblem p;
    TChessboard& root = *p.GetRootBoard();
    p.m_nId = 31;
    p.m_byKeyLineFile = 2;
    // Two squares share one 16-bit field: 7 in the low byte and 56 in the high byte, 56 * 256 + 7
    // = 14343, which still fits a signed int16_t. The reader splits them into m_aDiagonal[0] and
    // m_aDiagonal[1].
    p.m_aKeyDiagonalSquares = int16_t(7 | (56 << 8));
    // The counts differ from one another, so a reader that swapped colours or piece kinds would be
    // caught.
    p.m_byStartWhiteFigures = 5;
    p.m_byStartBlackFigures = 4;
    p.m_byStartWhitePawns = 3;
    p.m_byStartBlackPawns = 2;
    p.m_byStartBlackQueens = 1;
    p.m_byThreads = 6;
    EXPECT_EQ(ProblemIdOf(root), 31u);
    const TKeyLines lines = ProblemKeyLines(root);
    EXPECT_EQ(lines.m_byFile, 2);
    EXPECT_EQ(lines.m_aDiagonal[0], 7);
    EXPECT_EQ(lines.m_aDiagonal[1], 56);
    const TStartMaterial start = ProblemStartMaterial(root);
    EXPECT_EQ(start.m_byStartWhiteFigures, 5);
    EXPECT_EQ(start.m_byStartBlackFigures, 4);
    EXPECT_EQ(start.m_byStartWhitePawns, 3);
    EXPECT_EQ(start.m_byStartBlackPawns, 2);
    EXPECT_EQ(ProblemStartBlackQueens(root), 1);
    EXPECT_EQ(ProblemWhiteKingRegionCache(root), &p.m_WhiteKingRegionCache);
    EXPECT_EQ(ProblemLevelCountMarks(root), &p.m_LevelCountMarks.get());

    const TSplitLayout layout = ReadSplitLayout(root);
    EXPECT_EQ(layout.m_byThreads, 6);
    EXPECT_TRUE(layout.m_bHasRootBoard);

    const TMove reply{60, 52, 0, 0};
    EXPECT_FALSE(IsExcludedRootMove(root, reply));
    SetRootMoveExclusion(root, reply, 1);
    EXPECT_TRUE(IsExcludedRootMove(root, reply));
    ASSERT_EQ(p.m_vExcludedRootMoves.size(), 1u);

    TChessboard position(false);
    // The inserted position has no problem of its own; root decides whose set receives it.
    InsertProblemPosition(root, position, 11);
    EXPECT_EQ(p.m_setRootForcedMatePositions.size(), 1u);
}

// The temporary register, the sort indications, the move hints made of them
// and their matching come from the board's own problem; a position of no
// problem has none of them.
TEST(ProblemAccess, RegisterAndIndicationsComeFromTheBoardsProblem) {
    TChessProblem p;
    // A second problem without indications separates the two empty cases: a record that has
    // nothing stored, and a board that has no record.
    TChessProblem other;
    SetSortIndicationsFromText(p.m_mapSortIndications, "2.Rb7");
    TChessboard& root = *p.GetRootBoard();
    TChessboard none(false);

    EXPECT_EQ(ProblemTemporaryRegister(root), &p.TemporaryRegister());
    EXPECT_EQ(ProblemTemporaryRegister(*other.GetRootBoard()), &other.TemporaryRegister());
    EXPECT_EQ(ProblemTemporaryRegister(none), nullptr);

    TIndicationEntry entries[4];
    ASSERT_EQ(ReadIndicationEntries(root, 2, entries, 4), 1);
    EXPECT_EQ(entries[0].m_byTo, p.m_mapSortIndications.at(2).front().m_byToSquare);
    EXPECT_EQ(entries[0].m_shMoveNumber, 2);
    // The result counts the entries written, not those stored: move 2 has one indication, yet with
    // room for none the answer is 0.
    EXPECT_EQ(ReadIndicationEntries(root, 2, entries, 0), 0) << "no room";
    EXPECT_EQ(ReadIndicationEntries(root, 1, entries, 4), 0);
    EXPECT_EQ(ReadIndicationEntries(*other.GetRootBoard(), 2, entries, 4), 0);
    EXPECT_EQ(ReadIndicationEntries(none, 2, entries, 4), 0);

    const TMoveHints* hints = ProblemMoveHints(root);
    ASSERT_NE(hints, nullptr);
    EXPECT_EQ(hints->m_mapHints.count(2), 1u);
    EXPECT_EQ(ProblemMoveHints(*other.GetRootBoard()), nullptr) << "no indications, no hints";
    EXPECT_EQ(ProblemMoveHints(none), nullptr);

    // No indication of a smaller move number: the line matches at once.
    EXPECT_TRUE(MatchStoredIndication(root, 2, root));
    // The problem is looked up through the first board; passing root as the last argument does not
    // make up for a first board without one.
    EXPECT_FALSE(MatchStoredIndication(none, 2, root));
}

}  // namespace
