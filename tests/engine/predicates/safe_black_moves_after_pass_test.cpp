// Safe black moves, a legally mobile black figure, and king moves that
// leave Black a check.
#include <gtest/gtest.h>

#include "engine/predicates/safe_black_moves_after_pass.h"
#include "engine/run/search_context.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// Runs three predicates about Black's replies on small positions, two through tables of expected
// booleans; the mobile-figure search also leaves the square it found in the board's search
// context. In the mate case the king's only move is a8-b8, and h1-h8 then mates.
TEST(SafeBlackMovesAfterPass, SafeMove) {
    const NamedCase cases[] = {
        {"a free black king", "k7/8/8/8/8/8/8/7K b", true},
        {"a black king with no square", "k7/2Q5/8/8/8/8/8/7K b", false},
        {"White to move: asked after a white pass", "k7/8/8/8/8/8/8/7K w", true},
        {"the only move walks into a mate in one", "k7/8/1K6/8/8/8/8/7R b", false},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return HasSafeBlackMove(b); });
}

// Pawn and king moves do not count: a7 can advance and the king can step to b8, yet the result is
// 0.
TEST(SafeBlackMovesAfterPass, MobileFigure) {
    TestBoard pawnAndKing("k7/p7/8/8/8/8/8/7K b");
    EXPECT_EQ(FindLegallyMobileBlackFigure(pawnAndKing.board), 0);
    TestBoard knight("k7/p7/8/8/8/8/8/n6K b");
    EXPECT_EQ(FindLegallyMobileBlackFigure(knight.board), 1);
    EXPECT_EQ(knight.board.m_pSearchContext->m_byMobileBlackFigureSquare, Sq("a1"));
    TestBoard pinned("k7/8/2n5/8/8/8/6B1/7K b");  // the knight is pinned on the long diagonal
    EXPECT_EQ(FindLegallyMobileBlackFigure(pinned.board), 0);
}

// The queen on a2 covers g2 and h2, so the king's one move is h1-g1, and a2-a1 then checks along
// the rank from out of its reach.
TEST(SafeBlackMovesAfterPass, KingMovesAnsweredByCheck) {
    const NamedCase cases[] = {
        {"Black has no check at all", "k7/8/8/8/8/8/8/7K w", false},
        {"every king move meets an uncapturable check", "k7/8/8/8/8/8/q7/7K w", true},
        {"Black in check cannot pass", "k6R/8/8/8/8/8/q7/7K b", false},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return AreWhiteKingMovesAnsweredByCheck(b); });
}

}  // namespace
