// Counts around the black king and the bearing test of a white piece.
#include <gtest/gtest.h>

#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/support/predicate_test_util.h"

namespace {

// Checks counts around the black king, its flight squares and the test whether a white piece bears
// on its zone, using small positions written as FEN. In the first table a letter picks the counter
// to call, and the optional text turns into a square or a number of ranks. Two short tests then
// look for flights from the king's own square and from a neighbouring one. A last table asks a yes
// or no question about one white piece. Rows of the first table build their own boards, so their
// order does not matter.
TEST(KingZoneCounts, Counts) {
    struct Case {
        const char* name;
        const char* fen;
        char count;         // F free ring, B black men, G figures, W white pawns, A advanced pawns
        const char* arg;    // square, or null; for A the number of ranks as text
        uint8_t expected;
    };
    // The ring is the set of squares exactly two steps from the king. For the king on e5 it has
    // 16: the rook on a3 takes c3 to g3 away, the black pawn fills g7, and 16 - 5 - 1 leaves 10.
    const Case cases[] = {
        {"a king in the corner has five ring squares", "k7/8/8/8/8/8/8/7K b", 'F', nullptr, 5},
        {"ring: a rank of it attacked, a black man on it", "8/6p1/8/4k3/8/R7/8/K7 b", 'F', nullptr, 10},
        {"only the king in its box: no black men", "k7/8/8/8/8/8/8/7K b", 'B', nullptr, 0},
        {"men of the box, pawns included", "k1n5/pr6/2b5/8/8/8/8/7K b", 'B', nullptr, 4},
        {"figures of the box, pawns not counted", "k1n5/pr6/2b5/8/8/8/8/7K b", 'G', nullptr, 3},
        {"a figure on the given square attacked by White does not count", "k1n5/1r6/2b5/8/8/8/8/2R4K b", 'G', "c6",
         2},
        {"a figure on the given square not attacked counts", "k1n5/1r6/2b5/8/8/8/8/2R4K b", 'G', "c8", 3},
        {"white pawns of the wide zone: ranks 2 to 6, files three either side", "8/4P3/7P/4k3/8/P7/1P6/K7 b", 'W',
         nullptr, 2},
        {"black pawns one step from promotion", "7K/k7/8/8/8/2p5/1p6/8 b", 'A', "1", 1},
        {"black pawns within two steps", "7K/k7/8/8/8/2p5/1p6/8 b", 'A', "2", 2},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        const uint8_t n = Unchanged(b, [&]() -> uint8_t {
            switch (c.count) {
            case 'F': return CountFreeSquaresTwoFromBlackKing(b);
            case 'B': return CountBlackPiecesNearBlackKing(b);
            // A null argument becomes NO_SQUARE, so no figure is singled out. With c6 given, the
            // rook on c2 attacks the bishop there and 3 drops to 2; c8 is shielded by that bishop,
            // so its knight still counts.
            case 'G': return CountBlackFiguresNearBlackKing(b, c.arg ? Sq(c.arg) : NO_SQUARE);
            case 'W': return CountWhitePawnsInWideBlackKingZone(b);
            // Every letter not named above lands here, and the argument is read without a null
            // check, so such a row must supply one digit: "2" gives 2.
            default: return CountAdvancedBlackPawns(b, uint8_t(c.arg[0] - '0'));
            }
        });
        EXPECT_EQ(n, c.expected) << c.name;
    }
}

TEST(KingZoneCounts, FlightsCountCapturesButNeverBlackMen) {
    // d4 holds an undefended white knight (a capture), d5 a black pawn.
    TestBoard t("8/8/8/3p4/3Nk3/8/8/K7 b");
    // Of the eight neighbours the knight covers f3 and f5 and the black pawn fills d5, which
    // leaves d3, e3, d4, f4 and e5.
    EXPECT_EQ(Unchanged(t.board, [&] { return CountBlackKingFlightSquaresAround(t.board, F("e4"), R("e4")); }), 5);
    EXPECT_TRUE(Unchanged(t.board, [&] { return HasBlackKingFlightFromSquare(t.board, F("e4"), R("e4")); }));
}

TEST(KingZoneCounts, FlightFromANeighbourKeepsTheKingStanding) {
    // Rank 7 is held by a rook; g8 is a flight only because the king on e8
    // still shields it from the rook on a8.
    TestBoard t("R3k3/R7/8/8/8/8/8/K7 b");
    // The square asked about is f8, not the king's own. If the king were lifted off e8 first, the
    // rook on a8 would cover both e8 and g8 and the answer would turn false.
    EXPECT_TRUE(Unchanged(t.board, [&] { return HasBlackKingFlightFromSquare(t.board, F("f8"), R("f8")); }));
}

TEST(KingZoneCounts, WhitePieceBearsOnTheKingsZone) {
    // The black king stands on e5 in every case.
    const SquareCase cases[] = {
        {"a pawn two ranks below", "8/8/8/4k3/8/3P4/8/K7 b", "d3", true},
        {"a pawn three ranks below", "8/8/8/4k3/8/8/3P4/K7 b", "d2", false},
        {"a pawn on the king's rank", "8/8/8/3Pk3/8/8/8/K7 b", "d5", true},
        {"a pawn above the king", "8/8/3P4/4k3/8/8/8/K7 b", "d6", false},
        {"a pawn three files off", "8/8/8/4k3/8/1P6/8/K7 b", "b3", false},
        {"a knight within five steps", "8/8/8/4k3/8/8/2N5/K7 b", "c2", true},
        {"a knight six steps away", "8/8/8/4k3/8/8/1N6/K7 b", "b2", false},
        {"a rook two files off and four ranks down", "8/8/8/4k3/8/8/8/K5R1 b", "g1", false},
        {"a rook on the rank below, the way to the king's file open", "8/8/8/4k3/R7/8/8/K7 b", "a4", true},
        {"the same rook with the way blocked", "8/8/8/4k3/Rn6/8/8/K7 b", "a4", false},
        {"a queen two files off on a clear diagonal leading next to the king", "8/8/8/4k3/8/8/8/K5Q1 b", "g1", true},
        {"the same queen with the diagonal blocked", "8/8/8/4k3/8/4n3/8/K5Q1 b", "g1", false},
        {"a bishop on the king's file two ranks off", "8/4B3/8/4k3/8/8/8/K7 b", "e7", true},
        {"a bishop on the king's file three ranks off", "4B3/8/8/4k3/8/8/8/K7 b", "e8", false},
        {"a rook on the next file, the way up to the king's ranks open", "8/8/8/4k3/8/8/8/K4R2 b", "f1", true},
        {"the same rook blocked on f2", "8/8/8/4k3/8/8/5p2/K4R2 b", "f1", false},
        {"a bishop on the king's rank two files off", "8/8/8/2B1k3/8/8/8/K7 b", "c5", true},
        {"a bishop on the king's rank three files off", "8/8/8/1B2k3/8/8/8/K7 b", "b5", false},
        {"a bishop a knight's jump away", "8/8/8/4k3/8/3B4/8/K7 b", "d3", true},
        {"a bishop far off the diagonals near the king", "8/8/8/4k3/B7/8/8/K7 b", "a4", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) {
        // Only coordinates are passed, so the kind of piece has to come from the board square
        // itself.
        return DoesWhitePieceBearOnBlackKingZone(b, F(c.square), R(c.square));
    });
}

}  // namespace
