// The first white man reaching a square, and the black queen's checks.
#include <gtest/gtest.h>

#include "engine/predicates/single_piece_reach.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// Asks two questions of positions given as FEN: which white man other than the king reaches a
// square, and whether a black queen can give check, with or without safety. Every row builds its
// own board, so no row depends on the one before, and the row's name is printed on a failure.
TEST(SinglePieceReach, WhitePieceReachingSquare) {
    struct Case {
        const char* name;
        const char* fen;
        const char* target;
        // Squares count from a1 by rank, then file, so e3 is 2 * 8 + 4 = 20 and the pinned pawn is
        // expected as 84. The pawn c2 stays unmarked because taking on d3 keeps it on its pin
        // line.
        int expected;  // square (+64 pinned), -1 none
    } cases[] = {
        {"pawn pinned on the file, capture leaves it", "4r2k/8/8/8/8/4P3/8/4K3 w", "d4", Sq("e3") + 64},
        {"pawn pinned on the diagonal it takes along", "7k/8/8/8/4b3/8/2P5/1K6 w", "d3", Sq("c2")},
        {"a bishop off the diagonals, no rook or queen", "7k/8/8/8/8/8/8/4K2B w", "a5", -1},
        {"a rook on the file", "7k/8/8/8/8/8/8/1R2K3 w", "b5", Sq("b1")},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // The filler 238 lies above every expected value, so an answer of true that leaves out
        // unwritten fails the row.
        uint8_t out = 0xEE;
        const bool found = FindWhiteNonKingPieceReachingSquare(t.board, F(c.target), R(c.target), &out);
        EXPECT_EQ(found ? int(out) : -1, c.expected) << c.name;
    }
}

TEST(SinglePieceReach, BlackQueenChecks) {
    struct Case {
        const char* name;
        const char* fen;
        const char* queen;
        // Pawn d4 covers the checking square e5, so a safe check must come from h5; the rook h1
        // then covers that one too.
        bool check, safeCheck;
    } cases[] = {
        {"pinned on a diagonal: no check along it", "k6K/1q6/8/8/8/5B2/8/8 w", "b7", false, false},
        {"free: checks from the rank", "k6K/1q6/8/8/8/8/8/8 w", "b7", true, true},
        {"a covered checking square is passed over for one beyond", "k6K/8/1p6/q7/3P4/8/1P6/8 w", "a5", true,
         true},
        {"both checking squares covered", "k6K/8/1p6/q7/3P4/8/1P6/7R w", "a5", true, false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackQueenGiveCheck(t.board, Sq(c.queen)); }), c.check) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackQueenGiveSafeCheck(t.board, Sq(c.queen)); }), c.safeCheck)
            << c.name;
    }
}

}  // namespace
