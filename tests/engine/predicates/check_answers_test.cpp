// White's answers to a black check and White's captures on a square.
#include <gtest/gtest.h>

#include "board/geometry.h"
#include "engine/predicates/check_answers.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(CheckAnswers, WhiteKingFlightsWithTheKingLifted) {
    const struct {
        const char* name;
        const char* fen;
        // Worked example: Ka8 has the neighbours a7, b7 and b8, so 3. A white knight on b8 leaves
        // 2, and so does a black one guarded by Rh8. In the last row Ra1 covers a3 and a5, which
        // leaves b3, b4 and b5.
        int flights;
    } cases[] = {
        {"corner king", "K7/8/8/8/8/8/8/7k w", 3},
        {"a white knight holds b8", "KN6/8/8/8/8/8/8/7k w", 2},
        {"an unguarded black knight on b8 counts", "Kn6/8/8/8/8/8/8/7k w", 3},
        {"a guarded one does not", "Kn5r/8/8/8/8/8/8/7k w", 2},
        // a5 lies behind the lifted king on the rook's file.
        {"the square behind the king on the checking line", "8/8/8/8/K7/8/8/r6k w", 3},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return int(CountWhiteKingFlights(t.board)); }, c.name), c.flights) << c.name;
    }
}

// Compares both predicates with slow reference answers over the oracle positions: flights in each
// node with White to move, escapes only where a checker is recorded.
TEST(CheckAnswers, FlightsAndEscapesAgreeWithTheRules) {
    int checks = 0;
    ForEachOracleNode([&](TChessboard& b) {
        if (!b.IsWhiteToMove()) return;
        // Flights: neighbours without a white man that Black does not
        // attack once the king is off its square.
        TChessboard lifted = b;
        // The king is removed on a copy. Left in place, it would shield the square behind it from
        // the checking line piece, and that square would be counted as a flight.
        lifted.m_aBoard[b.WhiteKingSquare()] = NO_PIECE;
        int flights = 0;
        // Only white men are excluded, so a black man next to the king counts as a flight if its
        // square is not attacked, that is, if the king may take it.
        for (int s = 0; s < 64; ++s)
            if (KingDistance(uint8_t(s), b.WhiteKingSquare()) == 1 && !(b.m_aBoard[s] & COLOUR_WHITE) &&
                !BruteIsAttacked(lifted, false, s))
                ++flights;
        ASSERT_EQ(CountWhiteKingFlights(b), flights) << NodeText(b);
        if (b.m_chWhiteChecker < 0) return;
        ++checks;
        // Any legal move in check is an escape, so a non-empty move list covers king steps,
        // captures of the checker and interpositions together.
        ASSERT_EQ(CanWhiteEscapeCheck(b), !LegalMoves(b).empty()) << NodeText(b);
    });
    // Without a single check among the positions, the escape comparison would pass without having
    // run.
    EXPECT_GT(checks, 0);
}

TEST(CheckAnswers, EscapeInterpositionAndSkewer) {
    const struct {
        const char* name;
        const char* fen;
        bool escapes;
        // True only for a man put between checker and king. Taking the checker shows in escapes
        // alone: against Rg1 next to Kh1 the king captures, so escapes is true and this is false.
        bool interposes;
        const char* skewered;  // "" = 255
    } cases[] = {
        {"back-rank mate", "k7/8/8/8/8/8/6PP/r6K w", false, false, ""},
        {"a knight reaches d1 between", "k7/8/8/8/8/2N5/6PP/r6K w", true, true, ""},
        {"the checker next to the king", "k7/8/8/8/8/8/6PP/6rK w", true, false, ""},
        {"a knight check: no line", "k7/8/8/8/8/6n1/6PP/7K w", true, false, ""},
        {"a lone rook behind the king", "k7/8/8/8/8/8/1P6/r2K1R2 w", true, false, "f1"},
        {"a pawn behind the king is never reported", "k2r4/8/8/8/3K4/3P4/8/8 w", true, false, ""},
        {"a queen behind a rook check", "k7/8/8/8/8/8/8/r2K1Q2 w", true, false, "f1"},
        {"a guarded knight behind a queen check", "k7/8/8/8/8/8/8/q2K1N1R w", true, false, ""},
        {"an unguarded knight behind a queen check", "k7/8/8/8/8/8/8/q2K1N2 w", true, false, "f1"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        EXPECT_EQ(Unchanged(b, [&] { return CanWhiteEscapeCheck(b); }, c.name), c.escapes) << c.name;
        EXPECT_EQ(Unchanged(b, [&] { return CanWhiteInterposeOnCheckLine(b); }, c.name), c.interposes) << c.name;
        // The man behind the king on the checking line is expected only when it is worth winning:
        // behind a queen check the knight f1 is reported while unguarded, but not once Rh1 guards
        // it.
        EXPECT_EQ(FindSkeweredWhitePiece(b), *c.skewered ? Sq(c.skewered) : NO_SQUARE) << c.name;
    }
}

TEST(CheckAnswers, TakingOnASquareWithCheck) {
    // For the white king an unguarded square is enough: Kxb2 expects true although nothing then
    // attacks Kh1. For other men the answer turns on whether Black can take back: Rxe5 counts
    // until a pawn on d6 can recapture.
    const SquareCase cases[] = {
        {"the king next to an unguarded piece", "8/8/8/8/8/8/1n6/K6k w", "b2", true},
        {"a rook takes on e5 and checks along the file", "4k3/8/8/4n3/8/8/8/K3R3 w", "e5", true},
        {"a black pawn takes back", "4k3/8/3p4/4n3/8/8/8/K3R3 w", "e5", false},
        {"White in check from elsewhere", "4k3/8/8/4n3/8/8/8/K3R2r w", "e5", false},
        {"the only checking capture next to the black king", "8/8/8/3k4/4n3/8/8/K3R3 w", "e4", false},
        // Nxd6+ with the rook behind the knight on the king's file: a double
        // check, so c7xd6 does not answer it.
        {"a battery on the king's file", "4k3/2p5/3p4/8/4N3/8/8/K3R3 w", "d6", true},
        {"the same capture without the rook", "4k3/2p5/3p4/8/4N3/8/8/K7 w", "d6", false},
        {"a black man between the knight and the king", "4k3/2p5/3pp3/8/4N3/8/8/K3R3 w", "d6", false},
        // Nxf5 uncovers the bishop on b2: g6xf5 does not answer the check.
        {"a battery on the king's diagonal", "7k/8/6p1/5p2/3N4/8/1B6/K7 w", "f5", true},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) {
        return CanWhiteTakeOnSquareWithCheck(b, F(c.square), R(c.square));
    });
}

// The target squares are all empty, so the question is who could reach the square, not whether
// there is something to take. The king is found for c2 even though Rc3 covers it, so a find does
// not prove that the move is legal.
TEST(CheckAnswers, UnpinnedCapturer) {
    const struct {
        const char* name;
        const char* fen;
        const char* target;
        // An x-ray find looks through a pinned man: Qa2 reaches d5 by b3 and c4, where the pawn is
        // held on the c-file by Rc8. The largest value, 63 + 128 = 191, still fits the uint8_t
        // output.
        int found;  // square (+128 an x-ray find), -1 none
        bool untracked;
    } cases[] = {
        {"the king next to the square, guarded or not", "7k/8/8/8/8/2r5/8/1K6 w", "c2", Sq("b1"), false},
        {"behind a pinned pawn: the queen as an x-ray find", "2r4k/8/8/8/2P5/8/Q7/2K5 w", "d5", Sq("a2") + 128, false},
        {"behind a pinned rook: the queen below it", "7k/8/8/8/8/8/r2R3K/3Q4 w", "d4", Sq("d1") + 128, false},
        {"a bishop pinned on its own capture line is free", "7b/8/8/8/8/8/1B6/K6k w", "e5", Sq("b2"), false},
        {"a pinned bishop off its line is not", "7k/8/8/8/2b5/1B6/K7/8 w", "c2", -1, false},
        {"untracked knights: the lower square first", "7k/8/8/8/8/8/1N6/K3N3 w", "d3", Sq("e1"), true},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // Must be cleared before the call. Both Nb2 and Ne1 reach d3, and with the flag off e1 is
        // the expected answer.
        if (c.untracked) t.board.m_bPieceSquaresTracked = false;
        uint8_t out = NO_SQUARE;
        const bool found = Unchanged(
            t.board, [&] { return FindUnpinnedWhitePieceCapturingOnSquare(t.board, F(c.target), R(c.target), &out); },
            c.name);
        // The output is read only after a find; -1 stands for no find, as it can equal neither a
        // square nor a square plus 128.
        EXPECT_EQ(found ? int(out) : -1, c.found) << c.name;
    }
}

}  // namespace
