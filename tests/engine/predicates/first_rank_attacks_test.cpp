// White moves that bring a piece to bear on a first-rank square.
#include <gtest/gtest.h>

#include "engine/predicates/first_rank_attacks.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// Checks which white moves bring a piece to bear on a first-rank square, and whether one of them
// can be played without being retaken. The first test compares the whole list as sorted text, the
// second only a yes or no for a1, with an empty list giving no.
struct ListCase {
    const char* name;
    const char* fen;
    const char* target;  // a first-rank square
    const char* moves;   // sorted
};

TEST(FirstRankAttacks, MovesAttackingSquare) {
    // A move is listed once for each way it works: a3-c2 appears twice because the knight attacks
    // a1 from c2 and also clears the file for the rook a5.
    const ListCase cases[] = {
        {"rook behind one black man on the file: its capture only", "7K/8/8/R7/8/n7/8/7k w", "a1", "a5-a3"},
        {"rook behind a white man: only the man's moves", "7K/8/8/R7/8/N7/8/7k w", "a1",
         "a3-b1 a3-b5 a3-c2 a3-c2 a3-c4"},
        {"promotion on the target's clear file: queen and rook", "7K/P7/8/8/8/8/8/7k w", "a1", "a7-a8Q a7-a8R"},
        {"queen onto the target and the squares that see it", "7K/8/8/8/Q7/8/8/7k w", "a1",
         "a4-a1 a4-a2 a4-a3 a4-d1 a4-d4"},
        {"pinned rook: only the move along the pin line", "1K6/8/8/8/1R6/8/8/1r5k w", "a1", "b4-b1"},
        {"rook behind two black men: nothing", "7K/8/8/R7/8/n7/n7/7k w", "a1", ""},
        // The pawn masks the rook a5: only its capture leaves the file.
        {"a masking pawn's moves off the file", "7K/8/8/R7/8/1n6/P7/7k w", "a1", "a2-b3"},
        {"nothing reaches the target", "7K/8/8/8/8/8/8/7k w", "a1", ""},
    };
    for (const ListCase& c : cases) {
        TestBoard t(c.fen);
        TMove out[256];
        const uint8_t n = Unchanged(t.board, [&] { return ListWhiteMovesAttackingSquare(t.board, F(c.target), 0, out); });
        EXPECT_EQ(MovesAsText(out, n), c.moves) << c.name;
    }
}

TEST(FirstRankAttacks, SafeMoveAttackingSquare) {
    const NamedCase cases[] = {
        {"the rook's capture cannot be answered", "7K/8/8/R7/8/n7/8/7k w", true},
        {"the capture is retaken", "7K/8/8/Rn6/8/n7/8/7k w", false},
        {"an empty list", "7K/8/8/8/8/8/8/7k w", false},
    };
    // The 0 is the a-file. In the second row Ra5xa3 is the only attacking move, and the knight b5
    // retakes on a3.
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return HasSafeWhiteMoveAttackingSquare(b, 0); });
}

}  // namespace
