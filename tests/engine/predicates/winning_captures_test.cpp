// Winning captures: the cheapest-attacker rule in its three forms, the
// target a white piece wins, a bishop's or rook's win on a square, Black
// saving a threatened piece, and Black taking a white figure or heavy piece.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/winning_captures.h"
#include "engine/support/predicate_test_util.h"
#include "engine/bookkeeping/make_move.h"

namespace {

TEST(WinningCaptures, KeepOnlyWhiteRookSquaresLooksAtTheSquareBits) {
    TestBoard t("4k3/8/8/8/8/8/8/K1NR1R2 w");
    uint8_t list[4] = {uint8_t(Sq("d1") | 0x40), Sq("c1"), uint8_t(Sq("f1") | 0x80), Sq("a1")};
    uint8_t count = 4;
    KeepOnlyWhiteRookSquares(t.board, list, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0], Sq("d1") | 0x40) << "a flagged entry on a rook stays, flag and all";
    EXPECT_EQ(list[1], Sq("f1") | 0x80);
}

struct WinCase {
    const char* name;
    const char* fen;
    const char* target;
    const char* excluded;  // "" none
    const char* expected;  // the winning capturer's square, "" none
};

TEST(WinningCaptures, CheapestAttackerRule) {
    const WinCase cases[] = {
        {"a rook attacked by a pawn is won though defended", "4k3/8/8/4p3/3r4/2P5/8/K7 w", "d4", "", "c3"},
        {"a pawn attacked by the queen, defended by a pawn", "4k3/8/8/4p3/3p4/8/8/K2Q4 w", "d4", "", ""},
        {"a knight only the king defends, one attacker", "8/8/3k4/3n4/8/8/B7/K7 w", "d5", "", ""},
        {"the same knight attacked twice: the bishop takes", "8/8/3k4/3n4/8/8/B7/K2R4 w", "d5", "", "a2"},
        {"the bishop left out: the rook takes", "8/8/3k4/3n4/8/8/B7/K2R4 w", "d5", "a2", "d1"},
        {"a lone attacker, the king far off", "4k3/8/8/8/3b4/8/4N3/K7 w", "d4", "", "e2"},
        {"nothing attacks", "4k3/8/8/8/3b4/8/8/K7 w", "d4", "", ""},
        // The attacker's square is not emptied: the black bishop behind it
        // does not count as a defender here.
        {"a defender behind the lone attacker", "k7/8/8/4n3/8/2B5/8/b6K w", "e5", "", "c3"},
    };
    for (const WinCase& c : cases) {
        TestBoard t(c.fen);
        const uint8_t s = Sq(c.target);
        const uint8_t x = *c.excluded ? Sq(c.excluded) : NO_SQUARE;
        EXPECT_EQ(Unchanged(t.board, [&] { return FindWhiteWinningCaptureOfSquare(t.board, s & 7, s >> 3, x); }, c.name),
                  *c.expected ? Sq(c.expected) : NO_SQUARE)
            << c.name;
    }
    TestBoard sweeping("4k3/8/8/8/3b4/8/4N3/K7 w");
    sweeping.board.m_nHeuristics |= SH_SWEEPINGWHITEROOK;
    EXPECT_EQ(FindWhiteWinningCaptureOfSquare(sweeping.board, F("d4"), R("d4"), NO_SQUARE), NO_SQUARE)
        << "only rooks attack under the sweeping rook";
}

TEST(WinningCaptures, TargetAWhitePieceWins) {
    const struct {
        const char* name;
        const char* fen;
        const char* piece;
        const char* expected;
    } cases[] = {
        {"of two won men the more valuable", "k7/8/8/n7/8/3K4/8/R6r w", "a1", "h1"},
        {"the rook defended: the knight", "k7/8/8/n7/8/3K2n1/8/R6r w", "a1", "a5"},
        {"equal values: the first recorded", "k7/8/8/n7/8/3K4/8/R6b w", "a1", "a5"},
        // With the lone attacker lifted the bishop behind it retakes.
        {"a defender behind the lone attacker", "r6k/8/8/4n3/8/2B5/8/b6K w", "c3", ""},
        {"the black king is never a target", "8/8/8/k7/8/8/8/R1K5 b", "a1", ""},
        {"a black piece on the square", "k7/8/8/n7/8/3K4/8/R6r w", "a5", ""},
        {"an empty square", "k7/8/8/n7/8/3K4/8/R6r w", "b2", ""},
        {"a pawn's capture wins whoever takes", "k7/8/8/8/8/3r4/2P5/K7 w", "c2", "d3"},
        // Ties go to the first capture of the piece's generator: a rook's
        // line to the right before the one to the left, a knight's jump +15
        // before -15.
        {"a rook's tie: right before left", "k7/8/8/7K/8/8/8/1n1R2b1 w", "d1", "g1"},
        {"a knight's tie: c6 before e2", "k7/8/2b5/8/3N4/8/4b3/7K w", "d4", "c6"},
        // In check a pawn only answers with the capture of the checker.
        {"a pawn in check takes only the checker", "k7/8/8/3r1n2/4P3/6K1/8/8 w", "e4", "f5"},
        {"en passant wins no piece on its empty square", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "e5", ""},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return FindWinningCaptureTargetOfPiece(t.board, Sq(c.piece)); }, c.name),
                  *c.expected ? Sq(c.expected) : NO_SQUARE)
            << c.name;
    }
}

TEST(WinningCaptures, WinAfterAPieceMove) {
    TestBoard t("k7/8/8/4n3/8/8/8/K6R w");
    EXPECT_TRUE(Unchanged(t.board, [&] { return CanWhiteWinSquareAfterMove(t.board, F("e5"), R("e5"), Sq("h1"), Sq("e1")); }));
    EXPECT_FALSE(CanWhiteWinSquareAfterMove(t.board, F("e5"), R("e5"), Sq("h1"), Sq("h2")));
    // A move that takes: the man taken comes back.
    TestBoard take("k7/8/8/4n3/8/8/8/K3b2R w");
    EXPECT_TRUE(Unchanged(take.board, [&] { return CanWhiteWinSquareAfterMove(take.board, F("e5"), R("e5"), Sq("h1"), Sq("e1")); }));
    // The lone attacker's square is emptied for the recapture test.
    TestBoard behind("k7/8/8/4n3/8/8/8/b5BK w");
    EXPECT_FALSE(CanWhiteWinSquareAfterMove(behind.board, F("e5"), R("e5"), Sq("g1"), Sq("c3")));
}

TEST(WinningCaptures, BishopOrRookWinsOnSquare) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        bool bishop, rook;
    } cases[] = {
        {"a bishop takes an undefended knight", "k7/8/8/4n3/8/2B5/8/K7 w", "e5", true, false},
        {"a rook takes it", "k7/8/8/4n3/8/8/8/K3R3 w", "e5", false, true},
        {"the knight defended", "k7/8/5p2/4n3/8/2B5/8/K7 w", "e5", false, false},
        {"a queen has both bits", "k7/8/8/4n3/8/8/8/K3Q3 w", "e5", true, true},
        {"White in check from elsewhere", "k7/8/8/4n3/8/1nB5/8/K7 w", "e5", false, false},
        {"taking the checker", "k7/8/8/8/8/8/8/K2Rr3 w", "e1", false, true},
        {"a knight takes: no line piece", "k7/8/8/4n3/8/3N4/8/K7 w", "e5", false, false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanWhiteBishopOrQueenWinOnSquare(t.board, s & 7, s >> 3); }), c.bishop)
            << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return CanWhiteRookOrQueenWinOnSquare(t.board, s & 7, s >> 3); }), c.rook)
            << c.name;
    }
}

TEST(WinningCaptures, BlackSavesAThreatenedPiece) {
    const SquareCase cases[] = {
        // The knight's jumps: b3 a pawn takes, c2 the king holds; every
        // other reply leaves the rook to take on a1.
        {"a knight in the corner with no way out", "7k/8/8/8/8/3K4/P7/n1R5 b", "a1", false},
        {"the knight takes a white figure, though a pawn retakes", "7k/8/8/8/8/1B1K4/P7/n1R5 b", "a1", true},
        {"a bishop defends the corner", "7k/8/5b2/8/8/3K4/P7/n1R5 b", "a1", true},
        {"the knight runs to a square nobody holds", "7k/8/8/8/8/8/8/n2RK3 b", "a1", true},
        // Defended twice, so no white piece stands safely on d5, but the
        // pawn c4 takes there whatever Black does (Bxc4 is met by b3xc4).
        {"a pawn wins the shut-in bishop", "7k/8/2p1p3/3b4/2P1p3/1P6/8/7K b", "d5", false},
    };
    for (const SquareCase& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackSaveThreatenedPiece(t.board, F(c.square), R(c.square)); }, c.name),
                  c.expected)
            << c.name;
    }
}

// A reply the make-move rules an escape saves whatever is threatened: here
// the bare king's first step, Ke5-e4, leaves a drawn king-and-pawn ending.
TEST(WinningCaptures, AnEscapeSavesThePiece) {
    TestBoard t("8/8/8/4k3/8/4P3/8/4K3 b");
    t.board.m_shSearchFlags = int16_t(t.board.m_shSearchFlags | SF_BLACK_BARE_KING);
    TMove step{Sq("e5"), Sq("e4"), 0, 0};
    ASSERT_EQ(MakeBlackMove(*PrepareChild(t.board), step, false), MOVE_MADE_BLACK_ESCAPES);
    EXPECT_TRUE(Unchanged(t.board, [&] { return CanBlackSaveThreatenedPiece(t.board, F("e5"), R("e5")); }));
}

TEST(WinningCaptures, BlackTakesAWhiteFigure) {
    // Two queens: the excluded one is not asked.
    TestBoard queens("3rk3/8/8/8/7Q/8/3Q4/K7 w");
    EXPECT_FALSE(CanBlackCaptureOtherWhiteHeavyPiece(queens.board, Sq("d2")));
    EXPECT_TRUE(CanBlackCaptureOtherWhiteHeavyPiece(queens.board, Sq("h4")));
    TestBoard rooks("3rk3/8/8/8/7R/8/3R4/K7 w");
    EXPECT_TRUE(CanBlackCaptureOtherWhiteHeavyPiece(rooks.board, NO_SQUARE)) << "no queen: the rooks";
    TestBoard queenFirst("3rk3/8/8/8/7Q/8/3R4/K7 w");
    EXPECT_FALSE(CanBlackCaptureOtherWhiteHeavyPiece(queenFirst.board, NO_SQUARE)) << "with a queen only queens count";
    TestBoard none("3rk3/8/8/8/8/8/3N4/K7 w");
    EXPECT_FALSE(CanBlackCaptureOtherWhiteHeavyPiece(none.board, NO_SQUARE));

    TestBoard figure("3rk3/8/8/8/8/8/3N4/K7 w");
    EXPECT_TRUE(CanBlackCaptureWhiteFigure(figure.board));
    EXPECT_FALSE(CanBlackCaptureOtherWhiteFigure(figure.board, Sq("d2")));
    figure.board.m_bPieceSquaresTracked = false;
    EXPECT_TRUE(CanBlackCaptureWhiteFigure(figure.board)) << "found by the scan";
    TestBoard pawn("3rk3/8/8/8/8/8/3P4/K7 w");
    EXPECT_FALSE(CanBlackCaptureWhiteFigure(pawn.board)) << "pawns are no figures";

    // After a trial move: a promotion's new queen is not counted.
    TestBoard promotion("r3k3/1P6/8/8/8/8/8/K7 w");
    EXPECT_FALSE(Unchanged(promotion.board, [&] { return CanBlackCaptureWhiteFigureAfterMove(promotion.board, Sq("b7"), Sq("b8")); }));
    TestBoard rook("r3k3/8/8/8/8/8/8/K6R w");
    EXPECT_TRUE(Unchanged(rook.board, [&] { return CanBlackCaptureWhiteFigureAfterMove(rook.board, Sq("h1"), Sq("a7")); }));
    EXPECT_FALSE(CanBlackCaptureWhiteFigureAfterMove(rook.board, Sq("h1"), Sq("h5")));
}

// Trial moves leave the record as it was, the order of two tracked rooks
// included (lifting and placing them again would swap it).
TEST(WinningCaptures, TrialMovesKeepTheTrackedOrder) {
    TestBoard t("k7/8/8/4n3/8/8/8/R3K2R w");
    ASSERT_EQ(t.board.m_aWhiteRookSquares[0], Sq("a1"));
    Unchanged(t.board, [&] { return CanWhiteWinSquareAfterMove(t.board, F("e5"), R("e5"), Sq("a1"), Sq("d1")); });
    Unchanged(t.board, [&] { return CanWhiteWinSquareAfterMove(t.board, F("e5"), R("e5"), Sq("a1"), Sq("a5")); });
    Unchanged(t.board, [&] { return CanBlackCaptureWhiteFigureAfterMove(t.board, Sq("a1"), Sq("a5")); });
    Unchanged(t.board, [&] { return CanWhiteWinSquareAfterMove(t.board, F("e5"), R("e5"), Sq("e1"), Sq("d2")); });
}

}  // namespace
