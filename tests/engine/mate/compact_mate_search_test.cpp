// The compact mate search with a move budget: its answers at the edges of
// the game (no move, stalemate, mate), the budget that runs out, and which
// register entries may refute a line in which pass.
#include <gtest/gtest.h>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/compact_mate_search.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/temporary_register_link.h"
#include "engine/support/search_test_support.h"
#include "engine/mate/short_mate_searches.h"

namespace {

struct CompactCase {
    const char* name;
    const char* fen;
    uint16_t plies;
    uint16_t budget;
    uint8_t expected;
};

TEST(FindMateFromStart, AnswersAtTheEdgesOfTheGame) {
    const CompactCase kCases[] = {
        {"White has no move", "7k/8/8/8/8/1q6/8/K7 w", 5, 4, COMPACT_REFUTED_FOR_CERTAIN},
        {"Black is checkmated", "R6k/6pp/8/8/8/8/8/6K1 b", 4, 3, COMPACT_NOT_REFUTED},
        {"Black is stalemated", "7k/5Q2/6K1/8/8/8/8/8 b", 4, 3, COMPACT_REFUTED_FOR_CERTAIN},
        {"budget 1: an unmated reply counts as answered", "4k3/8/8/8/8/8/8/4K2R b", 6, 1, COMPACT_NOT_REFUTED},
        {"a mate within the budget", "6k1/5ppp/8/8/8/8/8/R5K1 w", 5, 2, COMPACT_NOT_REFUTED},
        // Kxb2 leaves White a bare king: the make-move's verdict ends the
        // search, whatever the other replies are.
        {"a reply the make-move rules an escape", "8/7K/8/8/8/8/kB6/8 b", 4, 1, COMPACT_REFUTED_FOR_CERTAIN},
    };
    for (const CompactCase& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, c.plies);
        TChessboard& b = pos.Board();
        const uint8_t got =
            b.IsWhiteToMove() ? FindMateFromStart(b, c.budget) : FindMateFromStartBlackToMove(b, c.budget);
        EXPECT_EQ(got, c.expected);
    }
}

// SH_KEYWHITEFIGURE: the key rook h1 (behind the knight h5 on the black
// king's file) may not leave the file, and along it the pawn h2 stops it;
// the white king is walled in. So White has no move to search; without the
// rule the rook's moves along the first rank are searched and not refuted.
TEST(FindMateFromStart, TheKeyFigureKeepsItsLineToTheKing) {
    for (const bool keyFigure : {false, true}) {
        SCOPED_TRACE(keyFigure);
        TestPosition pos("7k/8/8/7n/8/1pp4p/3n3P/K6R w", 5);
        TChessboard& b = pos.Board();
        b.m_byPass = 2;  // no pruning test behind the replies
        if (keyFigure) {
            b.m_nHeuristics = SH_KEYWHITEFIGURE;
            b.m_nHeurParams = ComputeHeurParams(b);
            b.m_pSearchContext->m_byKeyWhiteFigureSquare = SquareOf(7, 0);
            b.m_pSearchContext->m_bKeyWhiteFigureIsRook = true;
        }
        EXPECT_EQ(FindMateFromStart(b, 2), keyFigure ? COMPACT_REFUTED_FOR_CERTAIN : COMPACT_NOT_REFUTED);
    }
}

// A position of a deep search (11 half-moves in all, 5 left) with the
// problem's register, so that the register rules apply.
struct RegisterFixture {
    FakeProblem problem;
    TestPosition pos{"6k1/5ppp/8/8/8/8/8/R5K1 w", 5};
    TChessboard& b = pos.Board();
    RegisterFixture() {
        problem.EnableRegister();
        problem.Attach(b);
        b.m_shPliesTotal = 11;
    }
};

TEST(FindMateFromStart, AProvenNoMateOfTheMainTableRefutes) {
    RegisterFixture f;
    TemporaryRegisterInsert(f.b, 5, false);
    EXPECT_EQ(FindMateFromStart(f.b, 2), COMPACT_REFUTED);
}

// A doubtful entry (a verdict under heuristics) refutes only while the pass
// has heuristics; in pass 2 the search goes on and finds the mate.
TEST(FindMateFromStart, ADoubtfulEntryRefutesOnlyUnderHeuristics) {
    for (const uint8_t pass : {1, 2}) {
        SCOPED_TRACE(pass);
        RegisterFixture f;
        f.b.m_nHeuristics = SH_3MOVESTOMATE;
        f.b.m_nHeurParams = ComputeHeurParams(f.b);
        f.b.m_byPass = pass;
        TemporaryRegisterInsertDoubtful(f.b, 5);
        ASSERT_EQ(TemporaryRegisterFind(f.b, 5, 5), REG_DOUBTFUL);
        EXPECT_EQ(FindMateFromStart(f.b, 2), pass == 1 ? COMPACT_REFUTED : COMPACT_NOT_REFUTED);
    }
}

// What the search found is kept under the heuristics key only: the main
// table the nodes trust stays empty.
TEST(FindMateFromStart, StoresNothingInTheMainTable) {
    RegisterFixture f;
    f.b.m_nHeuristics = SH_3MOVESTOMATE;
    f.b.m_nHeurParams = ComputeHeurParams(f.b);
    EXPECT_EQ(FindMateFromStart(f.b, 4), COMPACT_NOT_REFUTED);
    EXPECT_EQ(TemporaryRegisterFindMain(f.b, 5), REG_NOTHING);
}

// The short-mate iteration of the board runs the compact search.
TEST(FindShortMateIterative, StopsAtTheFirstRefutation) {
    RegisterFixture f;
    EXPECT_EQ(FindShortMateIterative(f.b, 2, 4, false), COMPACT_NOT_REFUTED);
    TemporaryRegisterInsert(f.b, 5, false);
    EXPECT_EQ(FindShortMateIterative(f.b, 2, 4, false), COMPACT_REFUTED);
}

}  // namespace
