// Small position tests of the heuristics and the search, the black reach
// through pawn chains and White's safe capture of a square.
#include <gtest/gtest.h>

#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/predicate_test_util.h"

namespace {

// Puts small yes-or-no tests to positions: whether the black king is hemmed in, whether black
// pawns shut White in, and whether a square can be reached, taken or held safely. Most run as
// tables whose rows often differ by a man or two, so that the difference explains the changed
// answer. Tests about the last move play it first and then question the position that results.
TEST(SmallPositionTests, ShouldAssertBlackKingSurrounded) {
    // On c5 the knight takes b7 from the king on a8 and leaves it a7 and b8. Two free squares are
    // few enough for a yes; with the knight on h1 there are three, and the answer is no.
    const NamedCase cases[] = {
        {"corner with three free squares", "k7/8/8/8/8/8/8/2Q1K2N w", false},
        {"corner with two free squares", "k7/8/8/2N5/8/8/8/2Q1K3 w", true},
        {"no queen and few figures", "k7/8/8/2N5/8/8/8/2R1K3 w", false},
        {"edge king whose inner neighbours are all black", "6nk/6pp/8/8/8/8/8/2Q1K2N w", false},
        {"two flights left to the edge king", "8/8/8/k1K5/8/8/8/1N5Q w", true},
        {"the same with a black queen: the white king faces the edge", "7q/8/8/k1K5/8/8/8/1N5Q w", false},
        {"two heavy white pieces against less black material", "k7/8/8/2N5/8/8/8/2Q1K2R w", false},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return ShouldAssertBlackKingSurrounded(b); });
    // A lone black rook next to its king with a white queen and knight: the
    // flag is cleared, so with search flag 0x2 the answer is no at once.
    TestBoard rook("4k3/4r3/8/8/8/8/8/QN2K3 w");
    rook.board.m_shSearchFlags |= 0x2;
    EXPECT_FALSE(ShouldAssertBlackKingSurrounded(rook.board));
    TestBoard keyRook("R6k/8/8/8/8/8/8/Q3K2N w");
    // The key figure is described in two places that belong together: the bit here says there is
    // one, and the search context holds its square.
    keyRook.board.m_nHeuristics |= SH_KEYWHITEFIGURE;
    keyRook.board.m_pSearchContext->m_byKeyWhiteFigureSquare = Sq("a8");
    EXPECT_FALSE(ShouldAssertBlackKingSurrounded(keyRook.board)) << "the key rook on the king's edge rank";
}

TEST(SmallPositionTests, WhitePiecesBlockedByBlackPawns) {
    // In the first two rows d5 defends e4, yet only the bishop c6 behind that chain makes the king
    // count as blocked. The knight f6 does it directly. One white man without a black pawn above,
    // the knight a1, turns the whole answer to no, while the pawn b2 does not.
    const NamedCase cases[] = {
        {"the king under a pawn a figure stands behind", "4k3/8/2b5/3p4/4p3/4K3/8/8 w", true},
        {"the same pawn with nothing behind", "4k3/8/8/3p4/4p3/4K3/8/8 w", false},
        {"a knight defends the pawn", "4k3/8/5n2/8/4p3/4K3/8/8 w", true},
        {"a white man with no pawn above", "4k3/8/5n2/8/4p3/4K3/8/N7 w", false},
        {"white pawns are free while White has no queen", "4k3/8/5n2/8/4p3/4K3/1P6/8 w", true},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return AreWhitePiecesBlockedByBlackPawns(b); });
}

TEST(SmallPositionTests, SquareTests) {
    struct Case {
        const char* name;
        const char* fen;
        // For 'p' this is the square of the man to be taken. In the en passant row that is d5,
        // although the white pawn lands on d6.
        const char* square;
        // Picks the predicate for the row: 'p' for the pawn capture, 'b' for the adjacent bishop,
        // 'r' for the reach by a figure, which the switch handles as its default.
        char test;
        // In the last two rows the pawn d3 bears on c2, and the answer turns on who covers d3: the
        // knight f4 counts, the king d4 does not.
        bool expected;
    };
    const Case cases[] = {
        {"pawn capture", "4k3/8/8/8/3n4/2P5/8/4K3 w", "d4", 'p', true},
        {"en passant, whoever is to move", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "d5", 'p', true},
        {"pawn from the right", "4k3/8/8/8/3n4/4P3/8/7K w", "d4", 'p', true},
        {"pawn pinned on the diagonal off the capture", "4k3/8/8/b7/3n4/2P5/8/4K3 w", "d4", 'p', false},
        {"second rank never", "4k3/8/8/8/8/8/3n4/4K3 w", "d2", 'p', false},
        {"black bishop next to it", "4k3/8/8/8/8/2b5/8/4K3 w", "d4", 'b', true},
        {"a queen does not count", "4k3/8/8/8/8/2q5/8/4K3 w", "d4", 'b', false},
        {"reached by a figure", "4k3/8/8/8/8/8/8/4K1n1 w", "e2", 'r', true},
        {"a pawn whose own square a knight covers", "4k3/8/8/8/5n2/3p4/8/4K3 w", "c2", 'r', true},
        {"a pawn whose own square only the king covers", "8/8/8/8/3k4/3p4/8/4K3 w", "c2", 'r', false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        const uint8_t s = Sq(c.square);
        bool got = false;
        switch (c.test) {
        case 'p': got = Unchanged(t.board, [&] { return CanWhitePawnLegallyCaptureOn(t.board, s); }); break;
        case 'b': got = HasBlackBishopDiagonallyAdjacent(t.board, FileOf(s), RankOf(s)); break;
        default: got = IsSquareReachableByBlackFigure(t.board, FileOf(s), RankOf(s)); break;
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(SmallPositionTests, QueenOnVacatedDiagonal) {
    // The predicate judges the move just played, so Black is to move in the FEN and the question
    // goes to the board that Play returns.
    TestBoard t("4k3/8/8/3q4/8/8/4N3/4K3 b");
    TChessboard* p = Play(t.board, "Qd5-g2");
    // Ends the test if the move could not be played, since the next check dereferences p.
    ASSERT_NE(p, nullptr);
    // The queen left d5 along a diagonal; White takes it on g2? The knight on
    // e2 does not reach g2, the king does not either: no.
    EXPECT_FALSE(Unchanged(*p, [&] { return TestBlackQueenOnVacatedDiagonal(*p); }));
    TestBoard two("4k3/8/8/3q4/8/8/4N3/q3K3 b");
    p = Play(two.board, "Qd5-g2");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(TestBlackQueenOnVacatedDiagonal(*p)) << "two black queens";
    TestBoard hanging("4k3/8/8/3q4/8/8/4N3/4K3 b");
    p = Play(hanging.board, "Qd5-f3");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(TestBlackQueenOnVacatedDiagonal(*p)) << "d5-f3 is no diagonal";
    // With a rook on g1 White can take the queen on g2, which the king on e1 cannot reach. This is
    // the one case here that answers yes.
    TestBoard taken("4k3/8/8/3q4/8/8/8/4K1R1 b");
    p = Play(taken.board, "Qd5-g2");
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(TestBlackQueenOnVacatedDiagonal(*p)) << "the rook takes the queen on g2";
}

TEST(SmallPositionTests, BlackMoveToSquareSafe) {
    // The king e1 beside d2 does not make the first move unsafe; adding the rook d1 does. In the
    // last row nothing white attacks d7, but the rook e7 would leave the e-file and bare its king
    // to the rook e1.
    const MoveCase cases[] = {
        {"no white taker", "4k3/8/8/8/3r4/8/8/4K3 b", "d4-d2", true},
        {"a white taker and no other defender", "4k3/8/8/8/3r4/8/8/3RK3 b", "d4-d2", false},
        {"another black man defends", "4k3/8/8/8/3r4/8/1n6/3RK3 b", "d4-d3", true},
        {"pinned off the line", "4k3/4r3/8/8/8/8/8/4RK2 b", "e7-d7", false},
    };
    // A move is written as "d4-d2", so the start square is read at offset 0 and the target at
    // offset 3.
    ExpectTable(cases, [](TChessboard& b, const MoveCase& c) { return IsBlackMoveToSquareSafe(b, Sq(c.move), Sq(c.move + 3)); });
}

TEST(SmallPositionTests, PawnRectanglesAndSides) {
    TestBoard t("4k3/8/8/3P4/8/8/8/4K3 w");
    // The corners are given as file, rank, file, rank, counted from 0. The pawn d5 is file 3, rank
    // 4, inside files 2 to 4 and ranks 3 to 5; the next call begins at file 4 and misses it.
    EXPECT_TRUE(HasWhitePawnInRectangle(t.board, 2, 3, 4, 5));
    EXPECT_FALSE(HasWhitePawnInRectangle(t.board, 4, 0, 7, 7));
    TestBoard two("4k3/8/8/3P4/8/8/6P1/4K3 w");
    // Only g2, file 6 and rank 1, lies inside; the pawn d5 outside does not spoil the answer.
    EXPECT_TRUE(HasWhitePawnInRectangle(two.board, 5, 0, 7, 2));
    TestBoard none("4k3/8/8/8/8/8/8/4K3 w");
    EXPECT_FALSE(HasWhitePawnInRectangle(none.board, 0, 0, 7, 7));

    TestBoard black("4k3/1p6/8/8/8/8/8/4K3 w");
    EXPECT_TRUE(HasBlackPawnOnRanksInRange(black.board, 0, 2, 3));
    EXPECT_FALSE(HasBlackPawnOnRanksInRange(black.board, 2, 2, 7));

    TestBoard sides("4k3/8/8/8/8/4P3/8/4K3 w");
    EXPECT_TRUE(IsWhitePawnBelowWithOpenSides(sides.board, F("e4"), R("e4")));
    // The black pawn d4 stands beside e4 and closes one of its two sides.
    TestBoard blocked("4k3/8/8/8/3p4/4P3/8/4K3 w");
    EXPECT_FALSE(IsWhitePawnBelowWithOpenSides(blocked.board, F("e4"), R("e4")));
    TestBoard edge("4k3/8/8/8/8/P7/8/4K3 w");
    EXPECT_TRUE(IsWhitePawnBelowWithOpenSides(edge.board, F("a4"), R("a4"))) << "the a-file has one side";
}

TEST(SmallPositionTests, DrawablePieceCodes) {
    for (const uint8_t c : {0x00, 0x41, 0x42, 0x44, 0x48, 0x4C, 0x50, 0x81, 0x82, 0x84, 0x88, 0x8C, 0x90, 0xA2})
        EXPECT_TRUE(IsDrawablePieceCode(c)) << int(c);
    // Near misses of the accepted codes: 0x41 and 0x81 pass, but 0x01 with neither high bit, 0xC1
    // with both, and a bare 0x40 or 0x80 fail.
    for (const uint8_t c : {0x01, 0x40, 0x43, 0x4F, 0x51, 0x80, 0xC1, 0xA1, 0xFF})
        EXPECT_FALSE(IsDrawablePieceCode(c)) << int(c);
}

TEST(SafeOccupation, CanWhiteOccupySquareSafely) {
    // With knights on c3 and e3 one takes on d5 and the other keeps the king e5 from retaking;
    // with c3 alone the king retakes. In the last row the pawn c6 guards d5, but the knight
    // leaving e3 opens the rook's check on e8, so the pawn has no time to retake.
    const SquareCase cases[] = {
        {"the king takes an unguarded rook", "7k/8/8/3r4/4K3/8/8/8 w", "d5", true},
        {"in check from elsewhere only the king may", "3r3k/8/8/8/1b6/8/8/3QK3 w", "d8", false},
        {"en passant onto the square above", "4k3/8/8/3pP3/8/8/8/4K3 w - d6", "d5", true},
        {"en passant that bares the king", "8/8/8/K2pP2r/8/8/8/7k w - d6", "d5", false},
        {"two takers, the black king alone guards", "8/8/8/3nk3/8/2N1N3/8/K7 w", "d5", true},
        {"a pawn defends the knight", "8/8/4p3/3n3k/8/2N1N3/8/K7 w", "d5", false},
        {"a single taker next to the black king, uncovered", "8/8/8/3nk3/8/2N5/8/K7 w", "d5", false},
        {"a taker that uncovers a check", "4k3/8/2p5/3n4/8/4N3/8/K3R3 w", "d5", true},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return CanWhiteOccupySquareSafely(b, F(c.square), R(c.square)); });
    // Black can take on d1 on this board and the next, but a knight there does not count, a rook
    // does.
    TestBoard queen("4k3/8/8/8/8/8/8/q2NK3 b");
    EXPECT_FALSE(CanBlackCaptureWhiteRookOrQueen(queen.board));
    TestBoard rook("4k3/8/8/8/8/8/8/r2RK3 b");
    EXPECT_TRUE(CanBlackCaptureWhiteRookOrQueen(rook.board));
}

}  // namespace
