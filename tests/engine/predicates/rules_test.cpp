// Attack tests, generation order, pins, interposers, evasions, the legality
// filters and the check-escape test.
#include <gtest/gtest.h>

#include "board/chess_exception.h"
#include "engine/predicates/chessboard.h"
#include "board/legal_moves.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/test_boards.h"

namespace {

std::string Generated(const TChessboard& b, const char* square) {
    TMove out[64];
    const uint8_t sq = Sq(square);
    const uint8_t n = (b.m_aBoard[sq] & COLOUR_WHITE) ? b.GenerateWhitePieceMoves(sq, out) : b.GenerateBlackPieceMoves(sq, out);
    return MoveOrder(out, n);
}

std::string Legal(TChessboard& b) {
    TMove out[MAX_MOVES];
    return MovesAsText(out, CollectLegalMoves(b, out));
}

bool Attacked(const TChessboard& b, bool byWhite, const char* s) {
    const uint8_t q = Sq(s);
    return byWhite ? b.IsSquareAttackedByWhite(FileOf(q), RankOf(q)) : b.IsSquareAttackedByBlack(FileOf(q), RankOf(q));
}

}  // namespace

TEST(AttackTests, KingsAndPawns) {
    TestBoard t("8/7p/8/8/8/3k4/P7/4K2Q b");
    EXPECT_TRUE(Attacked(t.board, false, "e2"));  // next to the black king, though White covers it
    EXPECT_FALSE(t.board.IsSquareAttackedByBlackExceptKing(4, 1));
    EXPECT_TRUE(Attacked(t.board, false, "g6"));  // h7 pawn
    EXPECT_FALSE(Attacked(t.board, false, "h6"));
    EXPECT_TRUE(Attacked(t.board, true, "b3"));  // a2 pawn
    EXPECT_FALSE(Attacked(t.board, true, "a3"));
}

TEST(AttackTests, TrackedSlidersAndXRay) {
    const struct {
        const char* fen;
        bool plain, xray;
    } cases[] = {
        {"4k3/8/8/8/8/8/3R4/3QK3 w", true, true},   // rook d2 covers d7
        {"4k3/8/8/8/8/8/3B4/3QK3 w", false, true},  // the queen behind a bishop: a battery
        {"4k3/8/8/8/8/8/3P4/3QK3 w", false, false}, // a pawn blocks both
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Attacked(t.board, true, "d7"), c.plain) << c.fen;
        EXPECT_EQ(t.board.IsSquareAttackedByWhiteWithXRay(3, 6), c.xray) << c.fen;
        // The untracked walk gives the same answers.
        TestBoard u(c.fen);
        u.board.m_bPieceSquaresTracked = false;
        EXPECT_EQ(u.board.IsSquareAttackedByWhiteWithXRay(3, 6), c.xray) << c.fen;
        EXPECT_EQ(u.board.IsSquareAttackedByWhiteScan(3, 6), c.plain) << c.fen;
    }
    // Two white pieces in front of the queen: the tracked walk passes one
    // only, the untracked walk passes any number.
    TestBoard two("4k3/8/8/8/8/3N4/3B4/3QK3 w");
    EXPECT_FALSE(two.board.IsSquareAttackedByWhiteWithXRay(3, 6));
    two.board.m_bPieceSquaresTracked = false;
    EXPECT_TRUE(two.board.IsSquareAttackedByWhiteWithXRay(3, 6));
    TestBoard q("4k3/8/8/8/3Q4/8/8/4K3 w");
    EXPECT_FALSE(Attacked(q.board, true, "d4"));  // a queen does not attack its own square
    // A third rook placed with SetPiece is not tracked, so not seen.
    TestBoard r("4k3/8/8/8/8/8/8/R3K2R w");
    r.board.SetPiece(Sq("b5"), WHITE_ROOK);
    EXPECT_FALSE(Attacked(r.board, true, "b8"));
    EXPECT_TRUE(r.board.IsSquareAttackedByWhiteScan(1, 7));
}

TEST(AttackTests, WhiteKingStepAndLineClear) {
    TestBoard boxed("8/8/8/8/8/8/2q5/K6k w");
    EXPECT_FALSE(boxed.board.CanWhiteKingStep());
    TestBoard free("8/8/8/8/8/8/8/K6k w");
    EXPECT_TRUE(free.board.CanWhiteKingStep());
    EXPECT_EQ(free.board.m_aBoard[0], WHITE_KING);
    EXPECT_FALSE(free.board.IsLineClearWithPiecePlaced(0, 0, 0, 7, BLACK_KNIGHT, Sq("a4")));
    EXPECT_EQ(free.board.m_aBoard[Sq("a4")], 0);
    EXPECT_TRUE(free.board.IsLineClearWithPiecePlaced(0, 0, 0, 7, BLACK_KNIGHT, Sq("b4")));
}

// With the black king lifted, the square behind it on the rook's rank is
// attacked; the king is back afterwards.
TEST(AttackTests, SquareLiftedAndListedHeavyPieces) {
    TestBoard t("8/8/8/8/R3k3/8/8/K7 w");
    EXPECT_FALSE(t.board.IsSquareAttackedByWhite(5, 3));
    EXPECT_TRUE(t.board.IsAttackedByWhiteWithSquareLifted(5, 3, Sq("e4")));
    EXPECT_FALSE(t.board.IsAttackedByWhiteWithSquareLifted(5, 4, Sq("e4")));
    EXPECT_EQ(t.board.m_aBoard[Sq("e4")], BLACK_KING);
    TestBoard heavy("k7/8/8/3q4/8/1r6/2b5/K7 w");
    const uint8_t rook[] = {Sq("c2"), Sq("b3")}, bishop[] = {Sq("c2"), Sq("a1")}, queen[] = {Sq("d5")};
    EXPECT_TRUE(IsBlackRookOrQueenOnListedSquare(heavy.board.m_aBoard, 2, rook));
    EXPECT_FALSE(IsBlackRookOrQueenOnListedSquare(heavy.board.m_aBoard, 2, bishop));
    EXPECT_TRUE(IsBlackRookOrQueenOnListedSquare(heavy.board.m_aBoard, 1, queen));
    EXPECT_FALSE(IsBlackRookOrQueenOnListedSquare(heavy.board.m_aBoard, 0, queen));
}

TEST(Generation, OrderOfEachPiece) {
    const struct {
        const char* fen;
        const char* square;
        const char* order;
    } cases[] = {
        {"7k/8/8/8/8/8/8/R6K w", "a1", "a1-a2 a1-a3 a1-a4 a1-a5 a1-a6 a1-a7 a1-a8 a1-b1 a1-c1 a1-d1 a1-e1 a1-f1 a1-g1"},
        {"7k/8/8/8/8/8/8/N6K w", "a1", "a1-b3 a1-c2"},
        {"7k/8/8/8/3N4/8/8/K7 w", "d4", "d4-c2 d4-c6 d4-b3 d4-b5 d4-e2 d4-e6 d4-f3 d4-f5"},
        {"7k/8/8/8/3n4/8/8/K7 b", "d4", "d4-c2 d4-c6 d4-b3 d4-b5 d4-e2 d4-e6 d4-f3 d4-f5"},
        {"3r3k/4P3/8/8/8/8/8/4K3 w", "e7", "e7-e8Q e7-e8R e7-e8B e7-e8N e7-d8Q e7-d8R e7-d8B e7-d8N"},
        {"4k3/8/8/8/8/8/8/4K2R w", "e1", "e1-e2 e1-d2 e1-f2 e1-d1 e1-f1 e1-g1"},
        {"4k3/8/8/8/8/8/8/R3K3 w", "e1", "e1-e2 e1-d2 e1-f2 e1-d1 e1-f1 e1-c1"},
        {"r3k2r/8/8/8/8/8/8/4K3 b", "e8", "e8-e7 e8-d7 e8-f7 e8-d8 e8-f8 e8-g8 e8-c8"},
        {"4k3/8/8/8/8/8/8/3QK3 w", "d1",
         "d1-d2 d1-d3 d1-d4 d1-d5 d1-d6 d1-d7 d1-d8 d1-c1 d1-b1 d1-a1 d1-e2 d1-f3 d1-g4 d1-h5 d1-c2 d1-b3 d1-a4"},
        {"4k3/8/8/8/8/8/4P3/4K3 w", "e2", "e2-e3 e2-e4"},
        {"4k3/4p3/3P4/8/8/8/8/4K3 b", "e7", "e7-e6 e7-e5 e7-d6"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Generated(t.board, c.square), c.order) << c.fen;
    }
    // A rook attacking the king lists the move onto the king's square.
    TestBoard k("4k3/8/8/8/8/8/8/K3R3 w");
    EXPECT_NE(Generated(k.board, "e1").find("e1-e8"), std::string::npos);
}

TEST(Generation, CastlingFollowsTheLine) {
    TestBoard attacked("4k3/8/8/8/8/8/6b1/4K2R w");  // bishop g2 covers f1
    EXPECT_EQ(Generated(attacked.board, "e1").find("e1-g1"), std::string::npos);
    TestBoard checked("4r1k1/8/8/8/8/8/8/R3K2R w");  // no castling out of check
    EXPECT_EQ(Generated(checked.board, "e1"), "e1-e2 e1-d2 e1-f2 e1-d1 e1-f1");
    // The rook left h1 and came back: no castling.
    TestBoard line("4k3/8/8/8/8/8/8/4K2R w");
    TChessboard* p = Play(line.board, "h1-h2");
    ASSERT_NE(p, nullptr);
    p = Play(*p, "e8-d8");
    ASSERT_NE(p, nullptr);
    p = Play(*p, "h2-h1");
    ASSERT_NE(p, nullptr);
    p = Play(*p, "d8-e8");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Generated(*p, "e1"), "e1-e2 e1-d2 e1-f2 e1-d1 e1-f1");
    // A rook on h1 that the line root did not have: no castling.
    TestBoard root("4k3/8/8/8/8/8/8/4K2R w");
    root.board.m_pSearchContext->m_pLineRootBoard = nullptr;  // use the chain top
    TChessboard other = root.board;
    other.m_aBoard[Sq("h1")] = 0;
    root.board.m_pParent = &other;
    root.board.m_LastMove = TMove{Sq("a2"), Sq("a3"), 0, 0};
    EXPECT_EQ(Generated(root.board, "e1").find("e1-g1"), std::string::npos);
}

TEST(Generation, EnPassantNeedsTheDoubleStep) {
    TestBoard ep("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
    EXPECT_EQ(Generated(ep.board, "e5"), "e5-e6 e5-d6");
    TestBoard none("4k3/8/8/3pP3/8/8/8/4K3 w");
    EXPECT_EQ(Generated(none.board, "e5"), "e5-e6");
    TestBoard black("4k3/8/8/8/3pP3/8/8/4K3 b - e3");
    EXPECT_EQ(Generated(black.board, "d4"), "d4-d3 d4-e3");
    // The same pawns without the double step behind them.
    TestBoard single("4k3/8/8/8/3p4/4P3/8/4K3 w");
    TChessboard* after = Play(single.board, "e3-e4");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(Generated(*after, "d4"), "d4-d3");
}

TEST(Generation, PawnsInCheckAreAsymmetric) {
    // White in check from a knight it cannot take: the pawn lists nothing.
    TestBoard w("4k3/8/8/8/8/5n2/3P4/4K3 w");
    EXPECT_EQ(Generated(w.board, "d2"), "");
    // The black pawn generator lists its pushes whether in check or not.
    TestBoard b("4k3/3p4/5N2/8/8/8/8/4K3 b");
    EXPECT_EQ(Generated(b.board, "d7"), "d7-d6 d7-d5");
    // White's pawn answers: block the rook's line, or take the checker.
    TestBoard block("4k3/8/8/8/r3K3/8/1P1P4/8 w");
    EXPECT_EQ(Generated(block.board, "b2"), "b2-b4");
    EXPECT_EQ(Generated(block.board, "d2"), "d2-d4");
    TestBoard block2("4k3/8/8/8/8/r3K3/1P1P4/8 w");
    EXPECT_EQ(Generated(block2.board, "b2"), "b2-b3 b2-a3");  // block, or take the rook
    TestBoard take("4k3/8/8/8/8/2n5/1P2K3/8 w");
    EXPECT_EQ(Generated(take.board, "b2"), "b2-c3");
}

TEST(AttackerLists, FlaggedAndPinFlagged) {
    TestBoard t("7k/8/8/8/8/8/Q7/R6K w");
    uint8_t out[32];
    uint8_t n = t.board.ListWhiteAttackersOfSquareFlagged(0, 7, out);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(out[0], Sq("a2"));
    EXPECT_EQ(out[1], Sq("a1") | 0x80);
    n = t.board.ListWhiteAttackersOfSquarePinFlagged(0, 7, out);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], Sq("a2"));

    TestBoard knight("4k3/8/8/6b1/8/4N3/8/2K5 w");  // knight e3 pinned by g5 against c1
    n = knight.board.ListWhiteAttackersOfSquareFlagged(FileOf(Sq("d5")), RankOf(Sq("d5")), out);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], Sq("e3") | 0x40);

    TestBoard rook("k3r3/8/8/8/3p4/8/8/4K3 w");
    rook.board.SetPiece(Sq("e4"), WHITE_ROOK);
    rook.board.ValidatePosition(true);
    n = rook.board.ListWhiteAttackersOfSquareFlagged(4, 7, out);  // along the pin line
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], Sq("e4"));
    n = rook.board.ListWhiteAttackersOfSquareFlagged(3, 3, out);  // leaves it
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], Sq("e4") | 0x40);
    EXPECT_FALSE(rook.board.IsWhitePieceFrozenByPin(4, 3));
    TestBoard frozen("k3r3/8/8/8/4N3/8/8/4K3 w");
    EXPECT_TRUE(frozen.board.IsWhitePieceFrozenByPin(4, 3));
}

TEST(Interposers, FindAndListPieces) {
    uint8_t f = 0, r = 0;
    TestBoard push("4k3/4p3/8/8/8/8/8/4K3 b");
    ASSERT_TRUE(push.board.FindBlackPieceMovingToSquare(4, 4, &f, &r));
    EXPECT_EQ(SquareOf(f, r), Sq("e7"));
    TestBoard pinned("8/8/R3p2k/8/8/8/8/4K3 b");
    EXPECT_FALSE(pinned.board.FindBlackPieceMovingToSquare(4, 4, &f, &r));

    uint8_t pairs[40];
    TestBoard six("4k3/8/4p3/8/8/8/8/4K3 b");
    EXPECT_EQ(six.board.ListBlackPiecesMovingToSquare(4, 4, pairs), 1);  // e5: push
    TestBoard two("4k3/4p3/8/8/8/8/8/4K3 b");
    EXPECT_EQ(two.board.ListBlackPiecesMovingToSquare(4, 4, pairs), 1);  // e5: double step
    TestBoard blocked("4k3/4p3/4n3/8/8/8/8/4K3 b");
    EXPECT_EQ(blocked.board.ListBlackPiecesMovingToSquare(4, 4, pairs), 0);
    // A knight pinned to its king is never listed; a rook pinned on a file
    // is listed for a square of that file.
    TestBoard knight("4k3/4n3/8/8/8/8/8/4RK2 b");
    EXPECT_EQ(knight.board.ListBlackPiecesMovingToSquare(FileOf(Sq("d5")), RankOf(Sq("d5")), pairs), 0);
    TestBoard rook("4k3/4r3/8/8/8/8/8/4RK2 b");
    EXPECT_EQ(rook.board.ListBlackPiecesMovingToSquare(4, 3, pairs), 1);
    EXPECT_EQ(rook.board.ListBlackPiecesMovingToSquare(3, 6, pairs), 0);
}

// White's list takes its line pieces from the tracked squares (queen, rooks,
// bishops); a second queen makes the squares invalid and the rays decide the
// order (diagonals before lines). A pawn never steps onto a square diagonally
// in front of it.
TEST(Interposers, WhiteListOrderAndCount) {
    struct Case {
        const char* name;
        const char* fen;
        const char* target;
        const char* expected;  // the pieces' squares in list order
    };
    const Case cases[] = {
        {"tracked: pawn, knight, queen, bishop", "8/5k2/8/8/7Q/4P3/5N2/KB6 w", "e4", "e3 f2 h4 b1"},
        {"two queens: rays, diagonals first", "Q7/5k2/8/8/7Q/4P3/5N2/KB6 w", "e4", "e3 f2 a8 b1 h4"},
        {"double step over an empty square", "4k3/8/8/8/8/8/4P3/K7 w", "e4", "e2"},
        {"no double step over a man", "4k3/8/8/8/8/4n3/4P3/K7 w", "e4", ""},
        {"no pawn for the square diagonally ahead", "4k3/8/8/8/8/3P4/8/K7 w", "e4", ""},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        uint8_t pairs[40];
        const uint8_t n = t.board.ListWhitePiecesMovingToSquare(FileOf(Sq(c.target)), RankOf(Sq(c.target)), pairs);
        std::string got;
        for (uint8_t i = 0; i < n; ++i) {
            if (i) got += ' ';
            got += char('a' + pairs[2 * i]);
            got += char('1' + pairs[2 * i + 1]);
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
    TestBoard twoQueens("Q7/5k2/8/8/7Q/4P3/5N2/KB6 w");
    EXPECT_FALSE(twoQueens.board.m_bPieceSquaresTracked);
}

// The block lists name the pieces that could step onto a square without a
// pin test of their own (the evasion generators test the pins); the first
// white figure attacking a square comes from the same scans, pawns left out.
TEST(Interposers, BlockListsAndTheFirstWhiteFigure) {
    struct Case {
        const char* name;
        const char* fen;
        bool white;
        const char* target;
        const char* expected;
    };
    const Case cases[] = {
        {"a double step over an empty third rank", "4k3/8/8/8/8/8/4P3/K7 w", true, "e4", "e2"},
        {"no double step over a man", "4k3/8/8/8/8/4n3/4P3/K7 w", true, "e4", ""},
        {"a pinned rook is listed all the same", "4r2k/8/8/8/8/8/4R3/4K3 w", true, "a2", "e2"},
        {"the white king beside the square is not", "4k3/8/8/8/8/8/8/3K4 w", true, "d2", ""},
        {"two tracked rooks on the file: only the one with a clear line", "4k3/8/8/8/3R4/8/3N4/3R3K w", true, "d6",
         "d4"},
        {"a black double step onto the fifth rank", "4k3/4p3/8/8/8/8/8/K7 w", false, "e5", "e7"},
        {"a pinned black knight is listed", "4k3/8/4n3/8/8/8/8/4R2K w", false, "d4", "e6"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        uint8_t pairs[40];
        const uint8_t f = FileOf(Sq(c.target)), r = RankOf(Sq(c.target));
        const uint8_t n = c.white ? t.board.ListWhitePiecesAbleToBlockOnSquare(f, r, pairs)
                                  : t.board.ListBlackPiecesAbleToBlockOnSquare(f, r, pairs);
        std::string got;
        for (uint8_t i = 0; i < n; ++i) {
            if (i) got += ' ';
            got += char('a' + pairs[2 * i]);
            got += char('1' + pairs[2 * i + 1]);
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // Tracked: queen, rooks, bishops; scanned: diagonals before lines.
    TestBoard figures("4k3/8/8/8/Q7/8/8/3R2BK w");
    uint8_t pair[2] = {9, 9};
    ASSERT_TRUE(figures.board.m_bPieceSquaresTracked);
    ASSERT_TRUE(figures.board.FindWhiteFigureAttackingSquare(3, 3, pair));
    EXPECT_EQ(SquareOf(pair[0], pair[1]), Sq("a4"));
    figures.board.m_bPieceSquaresTracked = false;
    ASSERT_TRUE(figures.board.FindWhiteFigureAttackingSquare(3, 3, pair));
    EXPECT_EQ(SquareOf(pair[0], pair[1]), Sq("g1"));
    // A square only a pawn reaches: no figure, the pair untouched.
    TestBoard pawn("4k3/8/8/8/8/8/4P3/K7 w");
    uint8_t untouched[2] = {9, 9};
    EXPECT_FALSE(pawn.board.FindWhiteFigureAttackingSquare(4, 2, untouched));
    EXPECT_EQ(untouched[0], 9);
    EXPECT_EQ(untouched[1], 9);
}

TEST(Evasions, PinnedInterposerIsNotListed) {
    // White king e1 checked by the rook e8; the white bishop d2 could block
    // on e3 but is pinned by the bishop a5.
    TestBoard t("4r2k/8/8/b7/8/8/3B4/4K3 w");
    TMove out[64];
    const uint8_t n = t.board.GenerateWhiteCheckEvasions(out);
    EXPECT_EQ(MovesAsText(out, n).find("d2-e3"), std::string::npos);
    EXPECT_EQ(Legal(t.board), "e1-d1 e1-f1 e1-f2");
}

TEST(Evasions, ListsAreTheLegalMoves) {
    const struct {
        const char* fen;
        const char* legal;
    } cases[] = {
        // Captures of the checker, king steps, promotions on the capture.
        {"3rk3/4P3/8/8/8/8/8/3K4 w", "d1-c1 d1-c2 d1-e1 d1-e2 e7-d8B e7-d8N e7-d8Q e7-d8R"},
        // Double check: king moves only.
        {"4k3/8/8/8/8/3n4/8/r3K3 w", "e1-d2 e1-e2"},
        // En passant of the checking pawn.
        {"8/8/8/3k4/4Pp2/8/8/4K3 b - e3", "d5-c4 d5-c5 d5-c6 d5-d4 d5-d6 d5-e4 d5-e5 d5-e6 f4-e3"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Legal(t.board), c.legal) << c.fen;
    }
}

TEST(Filters, KingStepsCastlingAndEnPassant) {
    // A vertical king step into check is a king step too and is dropped.
    TestBoard below("8/8/8/8/8/4k3/8/4K3 w");
    TMove up[1] = {{Sq("e1"), Sq("e2"), 0, 0}};
    EXPECT_EQ(below.board.FilterLegalWhiteMoves(up, 1), 0);

    // e1-g1 generated, then f1 attacked: the filter cuts it.
    TestBoard castle("4k3/8/8/8/8/8/8/4K2R w");
    TMove list[16];
    const uint8_t n = castle.board.GenerateWhitePieceMoves(Sq("e1"), list);
    castle.board.SetPiece(Sq("f3"), BLACK_ROOK);
    EXPECT_EQ(MovesAsText(list, castle.board.FilterLegalWhiteMoves(list, n)), "e1-d1 e1-d2 e1-e2");

    // Castling handed to the filter while in check is dropped, even though
    // its target square is free.
    TestBoard checked("4k3/8/8/8/8/8/8/2r1K2R w");
    ASSERT_GE(checked.board.m_chWhiteChecker, 0);
    TMove c[1] = {{Sq("e1"), Sq("g1"), 0, 0}};
    EXPECT_EQ(checked.board.FilterLegalWhiteMoves(c, 1), 0);

    // En passant that bares the king along the fifth rank.
    TestBoard ep("4k3/8/8/K2pP2r/8/8/8/8 w - d6");
    TMove e[1] = {{Sq("e5"), Sq("d6"), 0, 0}};
    EXPECT_EQ(ep.board.FilterLegalWhiteMoves(e, 1), 0);

    // In check, en passant onto the blocking square still gets the exposure
    // test: the capture blocks the bishop but bares the king on the rank.
    TestBoard block("4b3/8/8/1KpP3r/8/8/8/4k3 w - c6");
    ASSERT_EQ(block.board.m_chWhiteChecker, Sq("e8"));
    TMove b[1] = {{Sq("d5"), Sq("c6"), 0, 0}};
    EXPECT_EQ(block.board.FilterLegalWhiteMoves(b, 1), 0);

    // The single-queen pattern keeps the white king on its square.
    TestBoard sq("4k3/8/8/8/8/8/8/R3K3 w");
    sq.board.m_nHeuristics = SH_SINGLEQUEENMATE;
    sq.board.m_pSearchContext->m_StaticPieceSquares.Clear();
    sq.board.m_pSearchContext->m_StaticPieceSquares.AddUnique(Sq("e1"));
    // Its steps go; castling is no step (the make-move refuses it).
    const std::string legal = Legal(sq.board);
    EXPECT_EQ(legal.find("e1-d"), std::string::npos);
    EXPECT_EQ(legal.find("e1-e2"), std::string::npos);
    EXPECT_EQ(legal.find("e1-f"), std::string::npos);
    EXPECT_NE(legal.find("e1-c1"), std::string::npos);
    EXPECT_NE(legal.find("a1-a8"), std::string::npos);
    EXPECT_EQ(Play(sq.board, "0-0-0"), nullptr);
}

TEST(CheckEscape, MatesAndEscapes) {
    const struct {
        const char* fen;
        bool escape;
    } cases[] = {
        {"R6k/8/6K1/8/8/8/8/8 b", false},
        {"R6k/1b6/6K1/8/8/8/8/8 b", true},   // the bishop takes on a8
        {"R6k/8/6K1/8/8/8/8/3r4 b", true},   // the rook interposes on d8
        {"7k/6Q1/6K1/8/8/8/8/8 b", false},   // queen protected by the king
        {"6rk/5Npp/8/8/8/8/8/6K1 b", false}, // smothered
        {"4R1k1/5ppp/8/8/8/8/8/6K1 b", false},  // back rank
        {"4R1k1/5pp1/8/8/8/8/8/6K1 b", true},
        {"4k3/8/8/8/8/8/8/4R1K1 b", true},
        // Double check: only the king counts; the checking rook is protected.
        {"3Rkb2/3prp2/5N2/B7/8/8/8/7K b", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        ASSERT_GE(t.board.m_chBlackChecker, 0) << c.fen;
        EXPECT_EQ(t.board.CanBlackEscapeCheck(), c.escape) << c.fen;
        TMove out[MAX_MOVES];
        EXPECT_EQ(CollectLegalMoves(t.board, out) > 0, c.escape) << c.fen;
    }
}

// Taking the checking pawn en passant must not open a line onto the king:
// here the pawn shields the king from the bishop behind it.
TEST(CheckEscape, EnPassantThatOpensADiagonalIsNoEscape) {
    TestBoard t("8/8/3ppp2/3pkp2/3Ppp2/8/2N5/B6K b - d3");
    ASSERT_EQ(t.board.m_chBlackChecker, Sq("d4"));
    TMove out[MAX_MOVES];
    EXPECT_EQ(CollectLegalMoves(t.board, out), 0);
    EXPECT_FALSE(t.board.CanBlackEscapeCheck());
    // Without the bishop the capture is the one escape.
    TestBoard open("8/8/3ppp2/3pkp2/3Ppp2/8/2N5/7K b - d3");
    EXPECT_EQ(Legal(open.board), "e4-d3");
    EXPECT_TRUE(open.board.CanBlackEscapeCheck());
}

TEST(EnPassantExposure, RankAndDiagonal) {
    const struct {
        const char* fen;
        const char* move;
        bool exposes;
    } cases[] = {
        {"4K3/8/8/8/3kPp1R/8/8/8 b - e3", "f4-e3", true},
        {"4K3/8/8/8/3kPpnR/8/8/8 b - e3", "f4-e3", false},
        {"4K3/8/8/k7/1Pp5/8/3B4/8 b - b3", "c4-b3", true},
        {"4K3/8/8/k7/1Pp5/2n5/3B4/8 b - b3", "c4-b3", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TMove m{};
        m.ParseFullDescription(c.move, false);
        uint8_t before[64];
        std::memcpy(before, t.board.m_aBoard, 64);
        EXPECT_EQ(t.board.DoesBlackEnPassantExposeKing(m), c.exposes) << c.fen;
        EXPECT_EQ(std::memcmp(before, t.board.m_aBoard, 64), 0) << c.fen;
    }
}

TEST(Capturers, BlackNonKingPieceAndLiftedSquare) {
    // The pawn first; a pinned knight never; a pinned rook along its line.
    TestBoard t("4k3/8/8/2p5/3P4/8/8/4K3 b");
    uint8_t s = 0;
    ASSERT_TRUE(t.board.FindBlackNonKingPieceCapturingOnSquare(3, 3, &s));
    EXPECT_EQ(s, Sq("c5"));
    TestBoard knight("4k3/4n3/8/3P4/8/8/8/4RK2 b");
    EXPECT_FALSE(knight.board.FindBlackNonKingPieceCapturingOnSquare(3, 4, &s));
    TestBoard rook("4k3/4r3/8/8/4P3/8/8/4RK2 b");
    ASSERT_TRUE(rook.board.FindBlackNonKingPieceCapturingOnSquare(4, 3, &s));
    EXPECT_EQ(s, Sq("e7"));
    // A bishop behind a white piece counts once that piece is lifted.
    TestBoard behind("4k3/8/8/8/b7/1N6/2P5/4K3 b");
    EXPECT_FALSE(behind.board.FindBlackNonKingPieceCapturingOnSquare(2, 1, &s));
    ASSERT_TRUE(behind.board.FindBlackCapturerWithSquareLifted(2, 1, &s, Sq("b3")));
    EXPECT_EQ(s, Sq("a4"));
    EXPECT_EQ(behind.board.m_aBoard[Sq("b3")], WHITE_KNIGHT);
}

// The move count is one byte: a made-up position with many promoted pieces
// comes close to it (245 moves here, about the most such positions reach)
// and is counted in full; beyond 255 the collector refuses with
// kTooManyMovesText rather than wrap to "no legal move".
TEST(LegalMoves, CrowdedPositionIsCountedInFull) {
    TestBoard t("n1n1n1n1/QPQPQPQP/Q6Q/3Q1Q2/1Q5Q/Q4Q1K/ppQ4Q/knQ1QQQ1 w");
    ASSERT_LT(t.board.m_chBlackChecker, 0);
    TMove out[MAX_MOVES];
    unsigned perPiece = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (!(t.board.m_aBoard[sq] & COLOUR_WHITE)) continue;
        TMove moves[32];
        perPiece += t.board.FilterLegalWhiteMoves(moves, t.board.GenerateWhitePieceMoves(sq, moves));
    }
    EXPECT_EQ(perPiece, 245u);
    EXPECT_EQ(CollectLegalMoves(t.board, out), 245);
}
