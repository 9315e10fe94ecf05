// One more white attacker of a square with a single move of a piece other
// than the king.
#include <gtest/gtest.h>

#include "engine/predicates/white_move_attacks.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(WhiteMoveAttacks, OneMoreAttackerOfTheSquare) {
    const SquareCase cases[] = {
        {"the king is never looked at", "7k/8/8/8/8/8/8/K7 w", "b3", false},
        {"a knight jumps to a square a jump from the target", "7k/8/8/8/8/8/8/K5N1 w", "e5", true},
        {"the same knight pinned to its king", "7k/8/8/8/8/2b5/1N6/K7 w", "e5", false},
        {"the knight unpinned", "7k/8/8/8/8/8/1N6/K7 w", "e5", true},
        {"a bishop reaches d4, which sees c5", "7k/8/8/8/8/8/8/B6K w", "c5", true},
        {"the bishop's diagonal shut by its own blocked pawn", "7k/8/8/8/8/1p6/1P6/B6K w", "c5", false},
        {"a rook's corner square sees the promotion square", "7k/8/8/8/8/8/3p3R/K7 w", "d1", true},
        {"a rook takes the one black man between", "7k/8/8/8/3R4/8/3n4/K7 w", "d1", true},
        {"a pawn pushes to the square below the target", "7k/8/8/8/8/2P5/8/K7 w", "d5", true},
        {"a pawn's double step", "7k/8/8/8/8/8/2P5/K7 w", "d5", true},
        {"a pawn captures beside the target", "7k/8/8/8/2p5/3P4/8/K7 w", "d5", true},
        {"a pawn below the fourth rank never counts", "7k/8/8/8/8/8/1P6/K7 w", "c3", false},
        {"a promotion onto a square that sees the target", "7k/1P6/8/8/8/8/8/K7 w", "g8", true},
        {"a knight steps off its rook's line to the target", "7k/8/8/8/8/7K/8/3NR3 w", "a1", true},
        {"another man on the line", "7k/8/8/8/8/7K/8/1n1NR3 w", "a1", false},
        // No square the bishop reaches sees e6; stepping off the file lets the
        // rook behind it through.
        {"a bishop steps off its rook's file", "k7/8/8/8/8/4B3/8/4R2K w", "e6", true},
        {"the same bishop with no rook behind", "k7/8/8/8/8/4B3/8/7K w", "e6", false},
        // The rook's corner squares c5 and e3 are shut by its own men; it
        // steps off the bishop's diagonal instead.
        {"a rook steps off its bishop's diagonal", "k7/8/8/8/2P5/2RN4/8/B6K w", "e5", true},
        {"the same rook with no bishop behind", "k7/8/8/8/2P5/2RN4/8/7K w", "e5", false},
        {"in check only legal moves count", "r6k/8/8/8/8/8/8/K5N1 w", "e5", false},
        {"in check a blocking knight that also attacks the target", "r6k/8/8/8/8/8/8/KN6 w", "b5", true},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return HasWhiteMoveAttackingSquare(b, F(c.square), R(c.square)); });
}

}  // namespace
