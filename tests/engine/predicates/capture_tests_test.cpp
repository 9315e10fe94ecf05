// Capture rules of a square and the capture tests of squares and of the last
// moved piece: the edge cases, one table per group of routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/predicates/capture_tests.h"
#include "engine/run/search_context.h"
#include "engine/support/test_boards.h"

namespace {

uint8_t F(const char* s) { return FileOf(Sq(s)); }
uint8_t R(const char* s) { return RankOf(Sq(s)); }

struct RuleCase {
    const char* name;
    const char* fen;
    const char* square;
    bool black;  // which rule
    bool expected;
};

TEST(CaptureRules, Table) {
    const RuleCase cases[] = {
        // Double check (rook e1, bishop b5): only a king step to a square
        // not attacked with the king lifted; the checkers' squares are not special.
        {"double check: free adjacent square", "4k3/8/8/1B6/8/8/8/4R1K1 b", "d8", true, true},
        {"double check: adjacent square on the bishop's line", "4k3/8/8/1B6/8/8/8/4R1K1 b", "d7", true, false},
        {"double check: behind the king on the rook's file", "4k3/8/8/1B6/8/8/8/4R1K1 b", "e7", true, false},
        {"double check: the rook's own square", "4k3/8/8/1B6/8/8/8/4R1K1 b", "e1", true, false},
        {"en passant after e2-e4", "4k3/8/8/8/3pP3/8/8/4K3 b - e3", "e4", true, true},
        {"no en passant without the double step", "4k3/8/8/8/3pP3/8/8/4K3 b", "e4", true, false},
        {"en passant that bares the king on the rank", "8/8/8/8/k2pP2R/8/8/4K3 b - e3", "e4", true, false},
        {"white en passant needs the double step", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "d5", false, true},
        // White in double check (rook e8, bishop b4): the knight on d3 that
        // could take the bishop does not count, only the king would.
        {"white double check: a knight's capture does not count", "k3r3/8/8/8/1b6/3N4/8/4K3 w", "b4", false,
         false},
        {"white in check from the square itself: the knight takes", "k7/8/8/8/1b6/3N4/8/4K3 w", "b4", false, true},
        // In check from the rook on e8: the king may take on d1 but not on
        // e1, which the rook sees once the king has stepped off e2.
        {"white king in check takes beside the line", "k3r3/8/8/8/8/8/4K3/3n4 w", "d1", false, true},
        {"white king in check cannot take behind itself", "k3r3/8/8/8/8/8/4K3/4n3 w", "e1", false, false},
    };
    for (const RuleCase& c : cases) {
        TestBoard t(c.fen);
        const TChessboard before = t.board;
        const uint8_t s = Sq(c.square);
        const bool got = c.black ? CanBlackCaptureOnSquare(t.board, FileOf(s), RankOf(s))
                                 : CanWhiteCaptureOnSquare(t.board, FileOf(s), RankOf(s));
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0) << c.name;
    }
}

// En passant in the rules: Black's only with Black to move, White's only
// when the record has a parent to hold the double step.
TEST(CaptureRules, EnPassantNeedsTheSideToMoveAndWhitesParent) {
    TestBoard black("4k3/8/8/8/3pP3/8/8/4K3 b - e3");
    ASSERT_TRUE(CanBlackCaptureOnSquare(black.board, F("e4"), R("e4")));
    ++black.board.m_shPliesLeft;  // White to move, the last move still e2-e4
    EXPECT_FALSE(CanBlackCaptureOnSquare(black.board, F("e4"), R("e4")));
    TestBoard white("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
    ASSERT_TRUE(CanWhiteCaptureOnSquare(white.board, F("d5"), R("d5")));
    white.board.m_pParent = nullptr;
    EXPECT_FALSE(CanWhiteCaptureOnSquare(white.board, F("d5"), R("d5")));
}

TEST(CaptureRules, LiftedEmptySquareAnswersThePlainRule) {
    TestBoard t("4k3/8/8/1B6/8/8/8/4R1K1 b");
    for (const char* s : {"d8", "d7", "e7", "f8"}) {
        const uint8_t q = Sq(s);
        EXPECT_EQ(CanBlackCaptureOnSquareWithSquareLifted(t.board, FileOf(q), RankOf(q), Sq("h4")),
                  CanBlackCaptureOnSquare(t.board, FileOf(q), RankOf(q)))
            << s;
    }
}

TEST(CaptureRules, LiftAndPutBackKeepsCountsAndTrackedSquares) {
    TestBoard t("4k3/8/8/8/8/8/8/R3K2R w");
    const TChessboard before = t.board;
    LiftPiece(t.board, Sq("a1"));
    EXPECT_EQ(t.board.m_aPieceCounts[PC_WR], 1);
    EXPECT_EQ(t.board.m_aWhiteRookSquares[0], Sq("h1"));
    t.board.SetPiece(Sq("a1"), WHITE_ROOK);
    EXPECT_EQ(std::memcmp(before.m_aPieceCounts, t.board.m_aPieceCounts, sizeof before.m_aPieceCounts), 0);
    // The same two squares, the put-back rook now second.
    uint8_t a[2] = {before.m_aWhiteRookSquares[0], before.m_aWhiteRookSquares[1]};
    uint8_t b[2] = {t.board.m_aWhiteRookSquares[0], t.board.m_aWhiteRookSquares[1]};
    std::sort(a, a + 2);
    std::sort(b, b + 2);
    EXPECT_EQ(std::memcmp(a, b, 2), 0);
    EXPECT_EQ(std::memcmp(before.m_aBoard, t.board.m_aBoard, 64), 0);
}

TEST(CaptureRules, TrialMovesLeaveTheRecordAsItWas) {
    TestBoard t("r3k3/1P6/8/8/8/8/8/4K2R w");
    const TChessboard before = t.board;
    TMove promotion{};
    promotion.ParseFullDescription("b7:a8Q", true);
    TMove castling{};
    castling.ParseFullDescription("0-0", true);
    CanBlackCaptureOnSquareAfterWhiteMove(t.board, Sq("a8"), promotion);
    EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0);
    // After castling the rook on f1 is covered by nothing black.
    EXPECT_FALSE(CanBlackCaptureOnSquareAfterWhiteMove(t.board, Sq("f1"), castling));
    EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0);
    TMove rook{};
    rook.ParseFullDescription("Rh1-h8", true);
    EXPECT_TRUE(CanWhiteCaptureOnSquareAfterMove(t.board, Sq("a8"), rook));
    EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0);
}

struct SquareCase {
    const char* name;
    const char* fen;
    const char* square;
    uint8_t expected;  // FindWhitePawnCapturingOnSquare
};

TEST(WhitePawnCaptures, Table) {
    const SquareCase cases[] = {
        {"pinned on the diagonal, capturing the pinner", "b3k3/1P6/8/8/8/8/8/7K w", "a8", 49},
        {"pinned on the file", "nr2k3/1P6/8/8/8/8/8/1K6 w", "a8", NO_SQUARE},
        {"no wrap from the a-file to the h-pawn", "4k3/8/8/8/n7/8/7P/4K3 w", "a4", NO_SQUARE},
        {"both pawns: several", "4k3/8/8/3n4/2P1P3/8/8/4K3 w", "d5", SEVERAL_SQUARES},
        {"first rank never", "4k3/8/8/8/8/8/8/n3K3 w", "a1", NO_SQUARE},
    };
    for (const SquareCase& c : cases) {
        TestBoard t(c.fen);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(FindWhitePawnCapturingOnSquare(t.board, int8_t(FileOf(s)), int8_t(RankOf(s))), c.expected) << c.name;
        EXPECT_EQ(IsSquareCapturableByWhitePawn(t.board, int8_t(FileOf(s)), int8_t(RankOf(s))),
                  c.expected != NO_SQUARE)
            << c.name;
    }
}

struct EnPriseCase {
    const char* name;
    const char* fen;
    const char* move;  // played first, or ""
    uint8_t expected;
    const char* square;
};

TEST(LoneWhiteHeavyPieceEnPrise, Table) {
    const EnPriseCase cases[] = {
        {"queen taken by a pawn", "6k1/8/8/3p4/4Q3/8/8/4K3 b", "", 9, "e4"},
        {"two queens: none examined", "4k3/8/8/3p4/4Q3/8/8/Q3K3 b", "", 0, ""},
        {"queen and rook: only the queen", "4k3/8/8/3p4/4R3/8/8/Q3K3 b", "", 0, ""},
        {"lone rook", "6k1/8/8/3p4/4R3/8/8/4K3 b", "", 5, "e4"},
        {"a queen that just moved never hangs", "6k1/8/8/3p4/8/8/8/4K2Q w", "Qh1-e4", 0, ""},
        {"defended queen attacked by a rook does not hang", "6k1/8/8/8/r3Q3/5P2/8/4K3 b", "", 0, ""},
    };
    for (const EnPriseCase& c : cases) {
        TestBoard t(c.fen);
        TChessboard* b = &t.board;
        if (*c.move) b = Play(t.board, c.move);
        ASSERT_NE(b, nullptr) << c.name;
        b->m_pSearchContext->m_byEnPriseSquare = 0xFF;
        EXPECT_EQ(IsLoneWhiteHeavyPieceEnPrise(*b), c.expected) << c.name;
        EXPECT_EQ(b->m_pSearchContext->m_byEnPriseSquare, *c.square ? Sq(c.square) : 0xFF) << c.name;
    }
}

struct LastMoveCase {
    const char* name;
    const char* fen;
    const char* move;
    const char* routine;
    bool expected;
};

TEST(LastMovedPiece, Table) {
    const LastMoveCase cases[] = {
        {"a knight takes whatever the defence", "4k3/8/2np4/8/8/5N2/8/4K3 b", "Nc6-e5", "CanWhiteWin", true},
        {"a defended piece attacked only by the queen", "4k3/8/2np4/8/8/8/8/Q3K3 b", "Nc6-e5", "CanWhiteWin", false},
        {"an undefended piece attacked by the queen", "4k3/8/2n5/8/8/8/8/Q3K3 b", "Nc6-e5", "CanWhiteWin", true},
        {"side to move: attacked and undefended", "4k3/8/2n5/8/8/8/8/Q3K3 b", "Nc6-e5", "SideToMove", true},
        {"side to move: defended and attacked once", "4k3/8/2np4/8/8/8/8/Q3K3 b", "Nc6-e5", "SideToMove", false},
        {"side to move: a capture is never winnable", "4k3/8/2n5/4P3/8/8/8/4K3 b", "Nc6:e5", "SideToMove", false},
        {"black: double step past a black pawn", "4k3/8/8/8/3p4/8/4P3/4K3 w", "e2-e4", "CanBlackWin", true},
        {"black: double step covered by a white pawn", "4k3/8/8/8/3p4/8/4PP2/4K3 w", "e2-e4", "CanBlackWin", false},
    };
    for (const LastMoveCase& c : cases) {
        TestBoard t(c.fen);
        TChessboard* b = Play(t.board, c.move);
        ASSERT_NE(b, nullptr) << c.name;
        const std::string r = c.routine;
        const bool got = r == "CanWhiteWin"   ? CanWhiteWinLastMovedPiece(*b)
                         : r == "SideToMove" ? CanSideToMoveWinLastMovedPiece(*b)
                                             : CanBlackWinLastMovedWhitePiece(*b);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(SquareTests, EdgeSquareAndFigureCaptures) {
    // Black knight f3 guards h2 alone; the black king is far.
    TestBoard t("4k3/8/8/8/8/5n2/8/K7 w");
    EXPECT_TRUE(IsEdgeSquareGuardedOnlyByBlackKnight(t.board, Sq("h2")));
    EXPECT_FALSE(IsEdgeSquareGuardedOnlyByBlackKnight(t.board, Sq("e5")));  // not an edge square
    TestBoard rookToo("4k3/8/8/8/8/5n2/r7/K7 w");
    EXPECT_FALSE(IsEdgeSquareGuardedOnlyByBlackKnight(rookToo.board, Sq("h2")));
    // Bishops reach, queens do not count, a pinned bishop does not move.
    TestBoard bishops("4k3/8/8/8/8/8/1B6/K7 w");
    EXPECT_TRUE(CanWhiteBishopReachSquare(bishops.board, FileOf(Sq("e5")), RankOf(Sq("e5"))));
    TestBoard queen("4k3/8/8/8/8/8/1Q6/K7 w");
    EXPECT_FALSE(CanWhiteBishopReachSquare(queen.board, FileOf(Sq("e5")), RankOf(Sq("e5"))));
    TestBoard pinned("4k3/8/8/8/8/8/8/KB5r w");
    EXPECT_FALSE(CanWhiteBishopReachSquare(pinned.board, FileOf(Sq("c2")), RankOf(Sq("c2"))));
    // Figures only: a pawn capture never makes it true.
    TestBoard pawn("4k3/8/8/3n4/4P3/8/8/K7 w");
    EXPECT_FALSE(CanWhiteFigureCaptureOnSquare(pawn.board, FileOf(Sq("d5")), RankOf(Sq("d5"))));
    TestBoard knight("4k3/8/8/3n4/8/4N3/8/K7 w");
    EXPECT_TRUE(CanWhiteFigureCaptureOnSquare(knight.board, FileOf(Sq("d5")), RankOf(Sq("d5"))));
}

}  // namespace
