// White's threat moves, their safe member, and the rook capture of a black
// pawn above a square.
#include <gtest/gtest.h>

#include "engine/predicates/threat_moves.h"
#include "engine/support/predicate_test_util.h"

namespace {

TEST(ThreatMoves, ListAndSafeMember) {
    struct Case {
        const char* name;
        const char* fen;
        const char* moves;
        bool safe;
    };
    const Case cases[] = {
        // The rook opens a file to the back rank (Rx8 mate after a pass);
        // its capture of the a-pawn threatens the same.
        {"rook moves onto an open file", "7k/p5pp/8/8/8/8/R7/4K3 w", "a2-a7 a2-b2 a2-c2 a2-d2 a2-e2 a2-f2", true},
        {"nothing threatened", "4k3/8/8/8/8/8/8/4K3 w", "", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        TMove moves[256];
        const uint8_t n = Unchanged(b, [&] { return ListWhiteThreatMoves(b, moves); }, c.name);
        EXPECT_EQ(MovesAsText(moves, n), c.moves) << c.name;
        EXPECT_EQ(Unchanged(b, [&] { return HasSafeWhiteThreatMove(b); }, c.name), c.safe) << c.name;
    }
}

TEST(ThreatMoves, SqueezeCountsOnlySafeBlackMoves) {
    // After Nb4-c2 every knight jump checks and loses a piece (the single
    // checks the a1 bishop to Nc2, the double checks Nd5 and Ne4 the
    // knight), Bb2 loses the bishop to Nd3, and the king has no flight:
    // Black has legal moves but no safe one, so the quiet move squeezes.
    TestBoard t("7k/5B1p/5K1P/8/1N6/2nN4/8/b7 w", 7);
    TMove moves[256];
    const uint8_t n = Unchanged(t.board, [&] { return ListWhiteThreatMoves(t.board, moves); }, "squeeze");
    EXPECT_NE(MovesAsText(moves, n).find("b4-c2"), std::string::npos) << MovesAsText(moves, n);
}

TEST(ThreatMoves, RookCaptureOfBlackPawnAbove) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        const char* expected;  // the pawn's square, or null for 0
    };
    const Case cases[] = {
        {"the pawn on the king's file, no pawn near promotion", "4k3/8/8/4p3/8/8/8/R3K3 w", "e1", "e5"},
        {"the pawn defended", "4k3/8/3p4/4p3/8/8/8/R3K3 w", "e1", nullptr},
        {"a white man first on the file", "4k3/8/8/4p3/4N3/8/8/R3K3 w", "e1", nullptr},
        {"no white rook", "4k3/8/8/4p3/8/8/8/Q3K3 w", "e1", nullptr},
        {"the rank to the king's file empty", "7k/8/8/1p6/8/8/8/R3K3 w", "b1", "b5"},
        // A black pawn on the second rank: simulated. The rook's check
        // from e5 is answered by a king move; with the king boxed in it mates.
        {"a pawn about to promote: the check is escaped", "4k3/8/8/4p3/8/8/7p/R3K3 w", "e1", nullptr},
        {"a pawn about to promote: the check mates", "3rkr2/3p1p2/8/4p3/8/8/7p/R3K3 w", "e1", "e5"},
        {"the same with Black to move and in check", "R3k3/8/8/4p3/8/8/7p/4K3 b", "e1", "e5"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        const uint8_t got = Unchanged(b, [&] { return FindWinningRookCaptureOfBlackPawnAbove(b, Sq(c.square)); }, c.name);
        EXPECT_EQ(got, c.expected ? Sq(c.expected) : 0) << c.name;
    }
}

TEST(ThreatMoves, MateAfterPassAndCoveringReplies) {
    TestBoard back("7k/6pp/8/8/8/8/8/R3K3 b");
    EXPECT_TRUE(Unchanged(back.board, [&] { return IsMateInOneSweepingRookAfterBlackPass(back.board); }));
    TestBoard open("4k3/8/8/8/8/8/8/R3K3 b");
    EXPECT_FALSE(Unchanged(open.board, [&] { return IsMateInOneSweepingRookAfterBlackPass(open.board); }));

    const SquareCase covers[] = {
        {"a knight that can neither take nor guard c3", "4k3/8/8/8/8/8/8/n3K3 b", "c3", false},
        {"a rook on the c-file takes there after any reply", "2r1k3/8/8/8/8/8/8/4K3 b", "c3", true},
        {"a knight that guards c3 in two steps", "4k3/8/8/8/8/8/8/4K1n1 b", "c3", true},
    };
    ExpectTable(covers, [](TChessboard& b, const SquareCase& c) { return CanBlackReplyCoverSquare(b, Sq(c.square), 255); });
}

}  // namespace
