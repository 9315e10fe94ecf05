// A check elsewhere wins the black piece on the square only when no evasion
// wins back at least half its value.
#include <gtest/gtest.h>

#include "engine/predicates/winning_checks.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// g6-g7+ is White's only check and Kxg7 Black's only answer; b3 attacks c4.
TEST(WinningCheckEvasion, AnEvasionThatWinsHalfThePieceBackFailsTheCheck) {
    const SquareCase cases[] = {
        {"a bishop on c4: Kxg7 wins a pawn, half the bishop", "7k/3KN2p/6P1/8/2b5/1P6/8/8 w", "c4", false},
        {"a rook on c4: the pawn is less than half the rook", "7k/3KN2p/6P1/8/2r5/1P6/8/8 w", "c4", true},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return CanWhiteWinPieceWithCheck(b, Sq(c.square)); });
}

}  // namespace
