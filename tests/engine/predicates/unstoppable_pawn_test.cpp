// The unstoppable-pawn test and its tolerant twin: one table over the
// race, the lone-knight and the opposed-pawn rules.
#include <gtest/gtest.h>

#include "engine/predicates/unstoppable_pawn.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// Runs fixed positions with White to move through two promotion predicates and compares each
// answer with the value written in the row. A row joins a position, a ply budget and one pawn,
// since the answer depends on the moves left as well as on the placing of the men. Both predicates
// are asked about the same board, so the table also fixes where they differ. A second test covers
// the bishop-pair helper alone.
struct PromoteCase {
    const char* name;
    const char* fen;
    // White moves first, so 9 plies hold 5 white moves: enough for the 5 ranks from e3 to e8,
    // while e2 lies 6 ranks away and its row expects false.
    uint16_t plies;
    const char* pawn;
    bool plain;      // CanWhitePawnPromote
    // No row has plain true and this false. The two part only with the free rook on a2 and with
    // the knight row's pawn on e4, where this one alone is true.
    bool oneFigure;  // CanWhitePawnPromoteAgainstOneFigure
};

TEST(UnstoppablePawn, RaceKnightAndOpposedRules) {
    const PromoteCase cases[] = {
        {"7th rank, square ahead free", "k7/6P1/8/8/8/8/r7/7K w", 3, "g7", true, true},
        {"7th rank, square ahead guarded", "k5r1/6P1/8/8/8/8/8/7K w", 3, "g7", false, false},
        {"7th rank, a black man to take beside", "k4nb1/6P1/8/8/8/8/8/7K w", 3, "g7", true, true},
        {"king behind, 5 moves for 5 steps", "8/8/8/8/8/4P3/8/k6K w", 9, "e3", true, true},
        {"king behind, 5 moves for 6 steps", "8/8/8/8/8/8/4P3/k6K w", 9, "e2", false, false},
        // The race with the black king ahead: a white figure and the white
        // king near the pawn, with fewer moves when the king stands in front.
        {"king ahead, a white figure, the king near", "k7/8/8/8/8/4P3/5K2/1R6 w", 9, "e3", true, true},
        {"king ahead, no white figure", "k7/8/8/8/8/4P3/5K2/8 w", 9, "e3", false, false},
        {"king ahead, the white king too far", "k7/8/8/8/8/4P3/8/1R5K w", 9, "e3", false, false},
        {"king in front of the pawn", "4k3/8/8/8/8/4P3/5K2/1R6 w", 9, "e3", false, false},
        {"king in front, enough moves", "4k3/8/8/8/4P3/8/5K2/1R6 w", 15, "e4", true, true},
        {"a free rook stops the plain race", "8/8/8/8/8/4P3/r7/k6K w", 9, "e3", false, true},
        {"lone knight: far enough up", "7n/8/8/4P3/8/8/8/k5K1 w", 11, "e5", true, true},
        {"lone knight: one rank short", "7n/8/8/8/4P3/8/8/k5K1 w", 11, "e4", false, true},
        {"lone knight: king in front needs a rank more", "3k3n/8/8/4P3/8/8/8/6K1 w", 11, "e5", false, false},
        {"opposed centre pawn, one black pawn ahead", "k7/8/4p3/8/4P3/8/8/RR4K1 w", 27, "e4", true, true},
        {"opposed, a single white figure", "k7/8/4p3/8/4P3/8/8/R5K1 w", 27, "e4", false, false},
        {"opposed, bishop of the wrong colour", "k7/8/1p6/8/8/P7/2B5/N5K1 w", 27, "a3", false, false},
        {"opposed, bishop of the pawns' colour", "k7/8/1p6/8/8/P7/3B4/N5K1 w", 27, "a3", true, true},
        {"opposed, bishop pair beside a knight", "k7/8/1p6/8/8/P7/2BB4/N5K1 w", 27, "a3", true, true},
        {"opposed, bishops without a knight", "k7/8/1p6/8/8/P7/2BB4/6K1 w", 27, "a3", false, false},
    };
    for (const PromoteCase& c : cases) {
        TestBoard t(c.fen, c.plies);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanWhitePawnPromote(t.board, Sq(c.pawn)); }, c.name), c.plain)
            << c.name;
        // Called outside Unchanged, on the board the plain form has already been run on.
        EXPECT_EQ(CanWhitePawnPromoteAgainstOneFigure(t.board, Sq(c.pawn)), c.oneFigure) << c.name;
    }
}

// c2 is a light square and d2 a dark one, so the first row is a pair; c2 and e2 are both light, so
// two bishops there are not.
TEST(UnstoppablePawn, BishopPairNeedsBothColours) {
    struct Case {
        const char* fen;
        bool pair;
    } cases[] = {
        {"k7/8/8/8/8/8/2BB4/6K1 w", true},
        {"k7/8/8/8/8/8/2B1B3/6K1 w", false},
        {"k7/8/8/8/8/8/2B5/6K1 w", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 9);
        EXPECT_EQ(HasWhiteBishopPair(t.board), c.pair) << c.fen;
    }
}

}  // namespace
