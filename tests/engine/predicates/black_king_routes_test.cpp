// The black king's steps to the centre and the pawns near it that lost
// their guard.
#include <gtest/gtest.h>

#include "engine/predicates/black_king_routes.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(BlackKingRoutes, StepsToCentre) {
    const struct {
        const char* name;
        const char* fen;
        int steps;  // BlackKingStepsToCentre
        int route;  // BlackKingRouteLength
    } cases[] = {
        {"the king in the centre", "8/8/8/8/3k4/8/8/K7 b", 0, 0},
        {"boxed in the corner: no route, capped at 6", "8/8/8/8/8/2N5/2K5/k7 b", 6, 6},
        {"two free steps to c3", "7K/8/8/8/8/8/8/k7 b", 2, 2},
        // b2 and a2 are the king's own men: the first search leaves over b1
        // only, the second one too; the routes lengthen.
        {"own men around the king", "7K/8/8/8/8/8/pp6/k7 b", 3, 3},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return int(BlackKingStepsToCentre(t.board)); }, c.name), c.steps) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return int(BlackKingRouteLength(t.board)); }, c.name), c.route) << c.name;
    }
}

TEST(BlackKingRoutes, FirstSearchMayTakeAnUnguardedWhitePieceOnItsSecondStep) {
    // The rook on b3 guards the b-file and the third rank; only a2 is free.
    // From a2 the first search takes the unguarded rook and reaches c4;
    // the second, over empty squares only, finds no way.
    TestBoard t("7K/8/8/8/8/1R6/8/k7 b");
    EXPECT_EQ(BlackKingStepsToCentre(t.board), 3);
    EXPECT_EQ(BlackKingRouteLength(t.board), 6);
}

TEST(BlackKingRoutes, TakingAPieceOnACentreSquareDoesNotReachTheCentre) {
    // h8-g7, g7 takes the knight on f6 (a centre square, so not the end),
    // f6-e5: three steps; over empty squares there is no way out.
    TestBoard t("5rrk/5p1p/5Npp/8/8/8/8/K7 b");
    EXPECT_EQ(Unchanged(t.board, [&] { return int(BlackKingStepsToCentre(t.board)); }), 3);
    EXPECT_EQ(Unchanged(t.board, [&] { return int(BlackKingRouteLength(t.board)); }), 6);
}

TEST(BlackKingRoutes, RouteSearchesOnCallerTables) {
    const struct {
        const char* name;
        const char* fen;  // the black king lifted before the searches
        const char* from;
        uint8_t depth;
        int fromSteps, overEmptySteps;
    } cases[] = {
        {"a centre square itself", "7K/8/8/8/8/8/8/k7 b", "d4", 1, 0, 0},
        // An attacked square ends a route once the walk has left the start.
        {"an attacked square after the start", "7K/8/8/8/8/8/8/k4R2 b", "b1", 1, 64, 64},
        {"the start square is not asked", "7K/8/8/8/8/8/8/k4R2 b", "b1", 0, 2, 2},
        // From a2 only a1 (covered by the knight) and the knight on b3 are
        // open: the first search takes the knight with the king's second
        // step, never later, and the second search never.
        {"a white piece on the second step", "7K/8/8/8/8/pN6/1p6/kb6 b", "a2", 1, 2, 64},
        {"a white piece on the third step", "7K/8/8/8/8/pN6/1p6/kb6 b", "a2", 2, 64, 64},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        const uint8_t king = b.BlackKingSquare();
        b.m_aBoard[king] = 0;
        uint8_t attacks[64];
        int8_t steps[64];
        std::fill(attacks, attacks + 64, uint8_t(0xFF));
        std::fill(steps, steps + 64, int8_t(-1));
        EXPECT_EQ(CountBlackKingStepsToCentreFrom(b, Sq(c.from), attacks, steps, c.depth), c.fromSteps) << c.name;
        std::fill(attacks, attacks + 64, uint8_t(0xFF));
        std::fill(steps, steps + 64, int8_t(-1));
        EXPECT_EQ(CountBlackKingStepsToCentreOverEmpty(b, Sq(c.from), attacks, steps, c.depth), c.overEmptySteps)
            << c.name;
        b.m_aBoard[king] = 0x81;
    }
}

TEST(BlackKingRoutes, PawnNearKingLostGuard) {
    const MoveCase cases[] = {
        {"the bishop leaves the pawn's guard", "4k3/2b5/3p4/8/8/8/8/K7 b", "Bc7-a5", true},
        {"a rook still guards it", "3rk3/2b5/3p4/8/8/8/8/K7 b", "Bc7-a5", false},
        {"four files from the king: not looked at", "4k3/8/p7/1b6/8/8/8/K7 b", "Bb5-c4", false},
    };
    ExpectTableAfterMove(cases, [](TChessboard& b) { return HasBlackPawnNearKingLostGuard(b); });
}

}  // namespace
