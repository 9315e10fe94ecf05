// Safe moves of a black piece: a move after which White has no mate in one,
// with White passing first, or answering a check with each evasion.
#include <gtest/gtest.h>

#include "engine/predicates/black_piece_safe_moves.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

struct SafeMoveCase {
    const char* name;
    const char* fen;
    const char* square;
    bool expected;
};

TEST(BlackPieceSafeMoves, MateInOneAfterEachMove) {
    const SafeMoveCase cases[] = {
        {"pinned knight: every move refused", "4k3/4n3/8/8/8/8/8/4R2K b", "e7", false},
        {"every pawn move is met by mate", "7k/p4K2/8/8/8/8/8/R7 b", "a7", false},
        {"a rook move shuts the mating line", "1r5k/p4K2/8/8/8/8/8/R7 b", "b8", true},
        {"White to move passes first: still mate", "7k/p4K2/8/8/8/8/8/R7 w", "a7", false},
        {"White to move passes first: safe", "1r5k/p4K2/8/8/8/8/8/R7 w", "b8", true},
        {"White in check without an evasion", "8/8/8/8/8/5k2/6q1/7K w", "g2", true},
        {"the only evasion takes the piece", "k7/8/8/8/8/8/6q1/1R5K w", "g2", false},
    };
    for (const SafeMoveCase& c : cases) {
        TestBoard t(c.fen, 9);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackPieceMoveSafely(t.board, Sq(c.square)); }, c.name),
                  c.expected)
            << c.name;
    }
}

// Captures only: the rook's quiet blocking move is left out.
TEST(BlackPieceSafeMoves, CapturesOnlySkipsQuietMoves) {
    TestBoard t("1r5k/p4K2/8/8/8/8/8/R7 b", 9);
    EXPECT_TRUE(HasBlackPieceMoveAvoidingMateInOne(t.board, Sq("b8"), false));
    EXPECT_FALSE(HasBlackPieceMoveAvoidingMateInOne(t.board, Sq("b8"), true));
}

}  // namespace
