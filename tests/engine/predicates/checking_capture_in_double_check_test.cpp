// White in double check can reach a square only with the king; the step
// counts as a checking capture when it uncovers a line piece behind the
// king on the black king.
#include <gtest/gtest.h>

#include "engine/predicates/winning_checks.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// Knight d4 and bishop h5 both check Ke2; Re1 stands behind the king on the
// black king's file.
TEST(CheckingCaptureInDoubleCheck, OnlyAKingStepThatUncoversTheRookCounts) {
    const SquareCase cases[] = {
        {"Kxd3 leaves the file: Re1 checks", "4k3/8/8/7b/3n4/3n4/4K3/4R3 w", "d3", true},
        {"Kxe3 stays on the file between rook and king", "4k3/8/8/7b/3n4/4n3/4K3/4R3 w", "e3", false},
        {"d3 guarded by the bishop b5", "4k3/8/8/1b5b/3n4/3n4/4K3/4R3 w", "d3", false},
        {"a bishop behind the king on a file uncovers nothing", "4k3/8/8/7b/3n4/3n4/4K3/4B3 w", "d3", false},
        {"a piece between the kings", "4k3/4p3/8/7b/3n4/3n4/4K3/4R3 w", "d3", false},
        {"c2 two steps from the king", "4k3/8/8/7b/3n4/8/2n1K3/4R3 w", "c2", false},
        // Knight b5 and rook c8 check Kc3; Ba1 behind it on g7's diagonal.
        {"a step off the diagonal uncovers the bishop", "2r5/6k1/8/1n6/8/2Kp4/8/B7 w", "d3", true},
        {"a diagonal step off the black king's diagonal", "2r5/6k1/8/1n6/8/2Kp4/8/B7 w", "d2", true},
        {"a rook behind the king on a diagonal uncovers nothing", "2r5/6k1/8/1n6/8/2Kp4/8/R7 w", "d3", false},
        {"an unguarded square two steps away", "4k3/8/8/7b/3n4/8/2n1K3/4R3 w", "g1", false},
        // Knight d2 and bishop h7 check Ke4; Re1 behind it on the e-file.
        {"a step along the file between rook and king", "4k3/7b/8/8/4K3/8/3n4/4R3 w", "e3", false},
        {"a step off the file", "4k3/7b/8/8/4K3/8/3n4/4R3 w", "f4", true},
    };
    for (const SquareCase& c : cases) {
        TestBoard t(c.fen);
        ASSERT_EQ(t.board.m_chWhiteChecker, SEVERAL_SQUARES) << c.name;
    }
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return HasWhiteCheckingCaptureOnSquare(b, Sq(c.square)); });
}

}  // namespace
