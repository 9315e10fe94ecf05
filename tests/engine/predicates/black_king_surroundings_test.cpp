// The black king's surroundings: crowding and flight counts, a pawn ready to
// promote next to it, the white king's steps that uncover a diagonal check,
// a quiet mate threat, and the knight-against-pawn race. One table each.
#include <gtest/gtest.h>

#include <string>

#include "engine/predicates/black_king_surroundings.h"
#include "engine/support/predicate_test_util.h"

namespace {

TEST(BlackKingSurroundings, CountsAroundTheKing) {
    struct Case {
        const char* name;
        const char* fen;
        uint8_t around, flights, ring, whiteNonPawns;
    };
    const Case cases[] = {
        {"cornered by its own men", "kr6/pp6/8/8/8/8/8/7K w", 3, 0, 5, 0},
        {"open board: flights stop at two", "8/8/8/4k3/8/8/8/K7 w", 0, 2, 16, 1},
        // h8 lies behind the king on the rook's line; the king stays put.
        {"a square shaded by the king itself", "R5k1/8/4PPP1/8/8/8/8/7K b", 0, 1, 4, 0},
        {"white men at four files and ranks, pawns left out", "R7/8/8/8/4k3/8/P7/QN5K w", 0, 2, 12, 4},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CountBlackPiecesAroundBlackKing(t.board); }), c.around) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return CountBlackKingFlightsUpToTwo(t.board); }), c.flights) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return CountBlackKingSecondRingFreeSquares(t.board); }), c.ring) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return CountWhiteNonPawnsWithinFourOfBlackKing(t.board); }),
                  c.whiteNonPawns)
            << c.name;
    }
}

TEST(BlackKingSurroundings, MatingResources) {
    struct PawnCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    const PawnCase pawns[] = {
        {"on the king's neighbour file", "k7/1P6/8/8/8/8/8/K7 b", true},
        {"far from the king", "4k3/1P6/8/8/8/8/8/K7 b", false},
        {"the square ahead taken", "kn6/1P6/8/8/8/8/8/K7 b", false},
        {"on the h-file beside a g-file king", "6k1/7P/8/8/8/8/8/K7 b", true},
        {"on the 6th rank", "k7/8/1P6/8/8/8/8/K7 b", false},
    };
    for (const PawnCase& c : pawns) {
        TestBoard t(c.fen);
        EXPECT_EQ(HasWhitePawnReadyToPromoteNearBlackKing(t.board), c.expected) << c.name;
    }

    struct StepCase {
        const char* name;
        const char* fen;
        const char* squares;
    };
    const StepCase steps[] = {
        {"a bishop behind the king", "8/8/5k2/8/8/2K5/8/B7 w", "b3 b4 c2 c4 d2 d3"},
        {"a queen behind, a rook covering the b-file", "1r6/8/5k2/8/8/2K5/8/Q7 w", "c2 c4 d2 d3"},
        {"a black man between the kings", "8/8/5k2/4n3/8/2K5/8/B7 w", ""},
        {"a knight behind the king", "8/8/5k2/8/8/2K5/8/N7 w", ""},
        {"nothing behind the king", "8/8/5k2/8/8/2K5/8/8 w", ""},
        {"kings not on one diagonal", "8/8/4k3/8/8/2K5/8/B7 w", ""},
    };
    for (const StepCase& c : steps) {
        TestBoard t(c.fen);
        uint8_t out[8];
        const uint8_t n = Unchanged(t.board, [&] { return ListWhiteKingDiscoveredCheckSteps(t.board, out); }, c.name);
        std::string text;
        for (int i = 0; i < n; ++i) {
            if (i) text += ' ';
            text += char('a' + (out[i] & 7));
            text += char('1' + (out[i] >> 3));
        }
        EXPECT_EQ(text, c.squares) << c.name;
    }

    struct ThreatCase {
        const char* name;
        const char* fen;
        bool expected;
    };
    const ThreatCase threats[] = {
        {"the rook's mate stays threatened", "k7/8/1K6/8/8/8/8/7R w", true},
        {"bare kings", "k7/8/8/8/8/8/8/K7 w", false},
        {"in check: only the king's evasions", "k7/8/8/8/8/8/8/K6r w", false},
    };
    for (const ThreatCase& c : threats) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return HasWhiteMoveThreateningMateInOne(t.board); }, c.name), c.expected)
            << c.name;
    }
}

TEST(BlackKingSurroundings, KnightAgainstPawn) {
    struct Case {
        const char* name;
        const char* fen;
        const char* knight;
        const char* pawn;
        bool expected;
    };
    const Case cases[] = {
        {"the knight already on the square ahead", "k7/8/4n3/4P3/8/8/8/K7 w", "e6", "e5", false},
        {"one jump two files off, level with the target", "3n4/8/8/4P3/8/8/8/k6K w", "d8", "e5", true},
        {"one jump next to the path", "6n1/8/8/7P/8/8/8/k6K w", "g8", "h5", true},
        {"too far behind the pawn", "k7/8/7P/8/8/8/8/n6K w", "a1", "h6", false},
        {"every closer square covered by the king", "7k/8/8/P7/8/8/6K1/7n w", "h1", "a5", false},
        {"the landing squares covered by White", "6n1/8/8/6KP/8/8/8/k7 w", "g8", "h5", false},
        {"the same with a black pawn holding f6", "6n1/4p3/8/6KP/8/8/8/k7 w", "g8", "h5", true},
        // Nf8 (one file off, on the last rank) stops a pawn aiming at e5;
        // f6 is covered by the bishop, g5 and the squares after f8 are black.
        {"a jump one file off onto the last rank", "3B4/3p3n/4p1p1/6p1/4P3/8/8/k6K w", "h7", "e4", true},
        // Ne8 would stand on the file ahead, but three steps from e5 where the
        // knight stands one away; c4, b5, b7, c8 and f7 are farther too, e4
        // is covered by the bishop and f5 is black.
        {"a stopping square farther from the pawn's path is no way", "7k/8/3n4/5r2/4P3/8/8/K6B w", "d6", "e4", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        const uint8_t p = Sq(c.pawn);
        const uint8_t file = FileOf(p), rank = uint8_t(RankOf(p) + 1);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackKnightStopWhitePawn(t.board, Sq(c.knight), file, rank); }, c.name),
                  c.expected)
            << c.name;
    }
}

}  // namespace
