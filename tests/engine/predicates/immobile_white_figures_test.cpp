// White figures without a usable move, and the queen-and-knight attack on
// an open black king.
#include <gtest/gtest.h>

#include "engine/predicates/immobile_white_figures.h"
#include "engine/support/predicate_test_util.h"

namespace {

// Runs tables of positions through the per-square immobility test, then one count over a whole
// board, then the queen-and-knight test, with a fresh board for each row. A knight on a1 reaches
// only b3 and c2, so its rows turn on whether either square can be used.
TEST(ImmobileWhiteFigures, FiguresAndKnightTargets) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        bool immobile;
    };
    // Near-identical rows isolate one condition: the rook b8 attacks b3 and the pawn d3 guards c2,
    // so the knight is stuck unless the bishop d5 also covers b3.
    const Case cases[] = {
        {"a rook shut in by its own men", "k7/8/8/8/8/8/PP6/RN5K w", "a1", true},
        {"a knight with a free target", "k7/8/8/8/8/8/PP6/RN5K w", "b1", false},
        {"a knight on a1 between blocked pawns", "k7/8/8/8/1p6/1Pp5/2P5/N6K w", "a1", true},
        {"a knight that takes a black figure", "k7/8/8/8/8/1r6/2P5/N6K w", "a1", false},
        {"the target guarded by a black pawn", "k7/8/8/8/p7/2p5/2P5/N6K w", "a1", true},
        {"an attacked target a bishop also covers", "kr6/8/8/3B4/8/3p4/2p5/N6K w", "a1", false},
        {"an attacked target the knight alone covers", "kr6/8/8/8/8/3p4/2p5/N6K w", "a1", true},
        {"a pawn on the target that can step away", "k7/8/8/8/p7/8/2P5/N6K w", "a1", false},
        {"a rook shut in on the other target", "k7/8/8/8/1P6/PRPp4/1P6/N6K w", "a1", true},
        {"the rook on the target can step away", "k7/8/8/8/8/PRPp4/1P6/N6K w", "a1", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return IsWhiteFigureImmobile(t.board, Sq(c.square)); }, c.name), c.immobile)
            << c.name;
    }
    // The king and the pawns are never counted.
    TestBoard t("k7/8/8/8/8/8/PP6/RN5K w");
    // Only the rook a1 counts, since the knight b1 can still go to a3, c3 or d2.
    EXPECT_EQ(CountImmobileWhiteFigures(t.board), 1);
}

// Adding one white pawn, or black men on a7, b7 and b8, turns the first row's answer to false.
TEST(ImmobileWhiteFigures, QueenKnightAgainstOpenKing) {
    const NamedCase cases[] = {
        {"queen and knight", "k7/8/8/8/8/8/8/QN5K w", true},
        {"a pawn besides", "k7/8/8/8/8/8/P7/QN5K w", false},
        {"three black men next to the king", "kn6/pp6/8/8/8/8/8/QN5K w", false},
    };
    for (const NamedCase& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(IsQueenKnightAgainstOpenKing(t.board), c.expected) << c.name;
    }
}

}  // namespace
