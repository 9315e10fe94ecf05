// The mobility sums of both sides, each leaving the record as it was.
#include <gtest/gtest.h>

#include "engine/heuristics/side_mobility.h"
#include "engine/support/predicate_test_util.h"

namespace {

TEST(SideMobility, SumsByPieceKind) {
    struct Case {
        const char* name;
        const char* fen;
        // Expected sums for the same position. Every row has White to move, so the black sum is
        // also taken out of turn.
        uint16_t white, black;
    };
    // In the last row Black's 13 is 3 king steps from h1, 8 jumps from f3, and 2 more because g1
    // and h2 lie beside that king.
    const Case kCases[] = {
        {"kings in the corners", "8/8/8/8/8/8/8/K6k w", 3, 3},
        {"a king shut in by an enemy pawn below it adds nothing", "7k/7P/8/8/8/8/8/K7 w", 3, 0},
        {"a bishop counts its diagonal", "K7/8/8/8/8/8/8/B6k w", 10, 3},
        {"a knight counts its jumps to squares free of own men", "K7/8/8/8/8/6n1/8/7k w", 3, 8},
        {"jumps next to its own king count twice", "K7/8/8/8/8/5n2/8/7k w", 3, 13},
    };
    for (const Case& c : kCases) {
        TestBoard t(c.fen);
        // Both sums share one board, so anything the white sum left changed would carry into the
        // black one.
        EXPECT_EQ(Unchanged(t.board, [&] { return SumWhiteMobility(t.board); }), c.white) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return SumBlackMobility(t.board); }), c.black) << c.name;
    }
}

}  // namespace
