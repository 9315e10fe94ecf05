// Pawn races of the sea-snake tests: a black pawn that runs through, and a
// white pawn pair the lone black king cannot stop.
#include <gtest/gtest.h>

#include "engine/predicates/unstoppable_pawns.h"
#include "engine/support/test_boards.h"

namespace {

// Checks pawn-race predicates for each colour on hand-made positions with White to move. The black
// table asks about one named pawn and then about the whole board, and expects the same answer from
// both. The white table asks only about the whole board, so its rows name no pawn.
TEST(UnstoppablePawns, BlackPawn) {
    const struct {
        const char* name;
        const char* fen;
        const char* pawn;
        bool expected;
    } cases[] = {
        {"nothing reaches the promotion square", "7K/8/8/8/8/8/3p4/k7 w", "d2", true},
        {"a knight takes on the promotion square", "7K/8/8/8/8/4N3/3p4/k7 w", "d2", false},
        {"the white king stands beside the path", "8/8/8/8/3p4/8/3K4/k7 w", "d4", false},
        {"the king catches it lower down the file", "8/8/8/8/3p4/4r3/8/k2K4 w", "d4", false},
        {"a piece blocks the path", "7K/8/8/8/3p4/3B4/8/k7 w", "d4", false},
        {"a white pawn beside the path takes it", "7K/8/8/8/3p4/8/4P3/k7 w", "d4", false},
        {"a pawn pair nobody can stop", "7K/8/8/8/8/6N1/2pp4/k7 w", "d2", true},
        // The knight on f2 covers d3 and d1.
        {"the white king on the path, its square free", "7k/8/8/8/3p4/8/3K1n2/8 w", "d4", false},
        {"in check the king on the path does not stop it", "7k/8/8/b7/3p4/8/3K1n2/8 w", "d4", true},
        {"in check the king beside a free square does", "7k/8/8/b7/3p4/8/3K4/8 w", "d4", false},
        {"in check a rook that could take on the path does not count", "k7/8/8/b7/3p4/7R/3K1n2/8 w", "d4", true},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(IsBlackPawnUnstoppable(t.board, Sq(c.pawn)), c.expected) << c.name;
        // This form gets no square and must find the pawn itself. Rows expecting false hold a
        // single black pawn, so no other pawn can turn the answer true; the c2 and d2 pair appears
        // only where true is expected.
        EXPECT_EQ(HasUnstoppableBlackPawn(t.board), c.expected) << c.name;
    }
}

// Four of the false rows change one thing in the first position: a knight added on h1, a black
// pawn on d7, a black rook on h7, or both pawns set back to d5 and f5. Each thus ties the false
// answer to that single change.
TEST(UnstoppablePawns, WhitePawnPair) {
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } cases[] = {
        {"pawns on d6 and f6 beside the king on e8", "4k3/8/3P1P2/8/8/8/8/K7 w", true},
        {"a white knight besides", "4k3/8/3P1P2/8/8/8/8/K6N w", false},
        {"the king on a corner file", "k7/8/1P6/8/8/8/8/K7 w", false},
        {"a square ahead is blocked", "4k3/3p4/3P1P2/8/8/8/8/K7 w", false},
        {"a black rook watches the seventh rank", "4k3/7r/3P1P2/8/8/8/8/K7 w", false},
        {"not on the sixth rank", "4k3/8/8/3P1P2/8/8/8/K7 w", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(HasUnstoppableWhitePawnPair(t.board), c.expected) << c.name;
    }
}

}  // namespace
