// Whether Black still has a usable move: the table of the ways a move stops
// counting, and a brute-force check on random positions.
#include <gtest/gtest.h>

#include <string>

#include "engine/support/brute_mate.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/usable_black_moves.h"

namespace {

TEST(UsableBlackMoves, Table) {
    struct Case {
        const char* name;
        const char* fen;
        bool usable;
    };
    const Case cases[] = {
        {"a bare king with room", "4k3/8/8/8/8/8/8/4K3 b", true},
        {"stalemate", "7k/5Q2/6K1/8/8/8/8/8 b", false},
        // Kh7 is the only move and Rh1 mates.
        {"the only king move allows a mate in one", "7k/5K2/8/8/8/8/8/6R1 b", false},
        // Nc2 allows Rb8 mate; Nb3 stops it but the rook takes the knight (the
        // white pawn shuts the h-file).
        {"the knight's block loses the knight", "7k/4N3/6K1/8/8/8/7P/nR6 b", false},
        {"the same block with the knight defended", "7k/4N3/6K1/8/p7/8/7P/nR6 b", true},
        // White to move: asked after a white pass.
        {"after a white pass, nothing usable", "7k/4N3/6K1/8/8/8/7P/nR6 w", false},
        {"after a white pass, the defended block", "7k/4N3/6K1/8/p7/8/7P/nR6 w", true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return HasLegalBlackMove(t.board); }), c.usable) << c.name;
    }
}

// Brute force: a legal black move counts unless White then mates at once,
// wins the moved man or has the queen test succeed.
bool ExpectedUsable(TChessboard& b) {
    for (TMove m : LegalMoves(b)) {
        TChessboard* child = PrepareChild(b);
        if (!child || MakeBlackMove(*child, m, true) == MOVE_REFUSED) continue;
        if (BruteWhiteMates(*child, 1)) continue;
        if (CanSideToMoveWinLastMovedPiece(*child) || TestBlackQueenOnVacatedDiagonal(*child)) continue;
        return true;
    }
    return false;
}

TEST(UsableBlackMoves, AgreesWithBruteForceOnRandomPositions) {
    int usable = 0, none = 0;
    for (const std::string& fen : RandomLegalFens(kOracleRandomCount * 3, 7311u, 6)) {
        if (fen.back() != 'b') continue;
        TestBoard t(fen);
        const bool got = Unchanged(t.board, [&] { return HasLegalBlackMove(t.board); }, fen);
        EXPECT_EQ(got, ExpectedUsable(t.board)) << fen;
        (got ? usable : none)++;
    }
    // The walk must see both answers to mean anything.
    EXPECT_GT(usable, 0);
    EXPECT_GT(none, 0);
}

}  // namespace
