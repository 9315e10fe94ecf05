// White's checks and threats after a black reply, and the last moved piece
// en prise for either side to move.
#include <gtest/gtest.h>

#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/winning_checks.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// A row is true only if a legal white capture on the named square gives check, directly or by
// uncovering another piece. In the second row Ra5xe5 leaves the king on f8 unattacked; in the
// third the rook on a8 checks a1, so Rxe5 is illegal. The g7xh8 row makes the choice of promotion
// matter: from h8 a knight hits g6, a queen does not.
TEST(WinningChecks, CheckingCaptureOnTheSquare) {
    const SquareCase cases[] = {
        {"the rook takes and checks along the file", "4k3/8/8/4n3/8/8/8/K3R3 w", "e5", true},
        {"the capture gives no check", "5k2/8/8/R3n3/8/8/8/K7 w", "e5", false},
        {"White in check from another square", "r3k3/8/8/4n3/8/8/8/K3R3 w", "e5", false},
        {"a pawn takes promoting to a checking queen", "6rk/5P2/8/8/8/8/8/K7 w", "g8", true},
        {"only the knight promotion checks", "7r/6P1/6k1/8/8/8/8/K7 w", "h8", true},
        {"White in check by the man on the square", "1R6/8/8/8/8/1n2k3/8/K7 w", "b3", true},
        // The white king is a taker only where Black does not guard the
        // square; here its capture uncovers the rook on the black king.
        {"the king takes an unguarded man with a discovered check", "4k3/8/8/8/8/3n4/4K3/4R3 w", "d3", true},
        {"the same man guarded by a pawn", "4k3/8/8/8/2p5/3n4/4K3/4R3 w", "d3", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return HasWhiteCheckingCaptureOnSquare(b, Sq(c.square)); });
}

// A check wins the piece by taking it for good, by attacking it together with the king, or by
// mating. Qb1-h1+ is the fork: from h1 the queen sees a8 along the diagonal and h5 up the file.
// Ra1-a8 mates behind the pawns g7 and h7, so that row is true although the rook does not attack
// b5 from a8.
TEST(WinningChecks, CheckThatWinsThePiece) {
    const SquareCase cases[] = {
        {"the pawn takes with check, the knight guards the square", "8/8/2k5/3n4/4PN2/8/8/K7 w", "d5", true},
        {"a black bishop takes back", "8/5b2/2k5/3n4/4PN2/8/8/K7 w", "d5", false},
        {"a queen check forks king and knight", "k7/8/8/7n/8/8/8/KQ6 w", "h5", true},
        {"no check at all", "k7/8/8/7n/8/8/8/K7 w", "h5", false},
        {"the checking capture the black king takes back", "k7/1n6/8/8/8/8/8/KQ6 w", "b7", false},
        {"a check elsewhere that mates", "7k/6pp/8/1n6/8/8/8/R1K5 w", "b5", true},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return CanWhiteWinPieceWithCheck(b, Sq(c.square)); });
}

// The verdict depends on the cheapest attacker and on who can retake. A pawn wins the rook even
// when c6 defends it, while a bishop wins the knight only if nothing can retake, or if a second
// attacker keeps the king from doing so. In the last row the capture itself opens the diagonal
// from g1 to c5, so the bishop on g1 counts as a defender.
TEST(WinningChecks, BlackPieceEnPrise) {
    const SquareCase cases[] = {
        {"a rook a pawn attacks", "k7/8/8/3r4/4P3/8/8/7K b", "d5", true},
        {"a knight a bishop attacks, defended", "k7/8/1p6/2n5/8/B7/8/7K b", "c5", false},
        {"the same knight undefended", "k7/8/8/2n5/8/B7/8/7K b", "c5", true},
        {"a lone attacker and the black king beside the piece", "8/8/8/2nk4/8/B7/8/7K b", "c5", false},
        {"two attackers and the black king beside it", "8/8/8/2nk4/8/B7/8/2R4K b", "c5", true},
        {"a defended rook a pawn attacks", "k7/8/2p5/3r4/4P3/8/8/7K b", "d5", true},
        {"a lone attacker with a defender behind it", "k7/8/8/2n5/8/4B3/8/6bK b", "c5", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return IsBlackPieceEnPriseOnSquare(b, Sq(c.square)); });
    // Under SH_SWEEPINGWHITEROOK only the white rooks count as attackers.
    TestBoard t("k7/8/8/2n5/8/B7/8/7K b");
    t.board.m_nHeuristics = SH_SWEEPINGWHITEROOK;
    // The table above reports this same knight as en prise, so only the flag changes the answer.
    EXPECT_FALSE(IsBlackPieceEnPriseOnSquare(t.board, Sq("c5")));
}

// Each move is played first and the resulting board is asked. What was captured can matter: a
// black rook that took a rook on d4 is not en prise although the pawn e3 can retake, while a white
// rook after the same even trade, facing the pawn c5, is.
TEST(WinningChecks, LastMovedPieceEnPrise) {
    const MoveCase cases[] = {
        {"a black rook that took a queen", "k7/8/8/8/3Q4/4P3/3r4/K7 b", "Rd2:d4", false},
        {"a black rook that took a rook, White to move", "k7/8/8/8/3R4/4P3/3r4/K7 b", "Rd2:d4", false},
        {"a white rook that took a rook, Black to move", "k7/8/8/2p5/3r4/8/3R4/K7 w", "Rd2:d4", true},
        {"a black knight a white pawn attacks", "k7/8/8/2n5/8/3P4/8/K7 b", "Nc5-e4", true},
        {"a bishop only the queen attacks, a pawn defends", "k7/1b6/8/5p2/8/8/8/K3Q3 b", "Bb7-e4", false},
        {"the same bishop undefended", "k7/1b6/8/8/8/8/8/K3Q3 b", "Bb7-e4", true},
        {"a black king never", "8/8/8/8/8/8/2k5/K7 b", "Kc2-c3", false},
        // Black to move: the white king is no defender of the rook, so the
        // queen alone faces two rooks and the cheaper attacker decides.
        {"a white rook the king and the queen defend against two rooks", "3r3k/8/8/8/r6Q/4K3/3R4/8 w", "Rd2-d4", true},
        {"the same rook with a pawn defending as well", "3r3k/8/8/8/r6Q/2P1K3/3R4/8 w", "Rd2-d4", false},
    };
    ExpectTableAfterMove(cases, [](TChessboard& b) { return IsLastMovedPieceEnPrise(b); });
}

TEST(WinningChecks, MoveThreateningMate) {
    const struct {
        const char* name;
        const char* fen;
        // Half-moves left. The position where Qd1-d8 mates gives true with 5 and false with 1,
        // which tests the limit apart from the position.
        uint16_t plies;
        bool expected;
    } cases[] = {
        {"a mate in one is a threat too", "7k/6pp/8/8/8/8/8/K2Q4 w", 5, true},
        {"one half-move left: no", "7k/6pp/8/8/8/8/8/K2Q4 w", 1, false},
        {"bare kings", "7k/8/8/8/8/8/8/K7 w", 5, false},
        // Qd1-h5 threatens Qxh7 mate; Black could parry, which the test
        // does not ask.
        {"a quiet threat", "4r2k/6pp/8/8/8/8/8/KB1Q4 w", 5, true},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, c.plies);
        t.board.m_shPliesLeft = c.plies;
        EXPECT_EQ(Unchanged(t.board, [&] { return HasWhiteMoveThreateningMate(t.board); }, c.name), c.expected) << c.name;
    }
}

}  // namespace
