// Counts and tests of the listed black figures over a line of play.
#include <gtest/gtest.h>

#include "engine/predicates/listed_figure_counts.h"
#include "engine/predicates/blocked_figure_choice.h"
#include "engine/run/search_context.h"
#include "engine/support/predicate_test_util.h"

namespace {

TEST(ListedFigureCounts, StoredCountsAtTheRoot) {
    TestBoard t("qn2k3/pp6/8/8/8/8/8/4K3 w");
    ListFigures(t.board, {"a8"});
    TSearchContext& c = *t.board.m_pSearchContext;
    c.m_byBlockedBlackQueens = 1, c.m_byBlockedBlackRooks = 2, c.m_byBlockedBlackBishops = 3, c.m_byBlockedBlackKnights = 4;
    EXPECT_EQ(CountHeldListedBlackQueens(t.board), 1);
    EXPECT_EQ(CountHeldListedBlackRooks(t.board), 2);
    EXPECT_EQ(CountHeldListedBlackBishops(t.board), 3);
    EXPECT_EQ(CountHeldListedBlackKnights(t.board), 4);
}

// The counts come from the root choice of the list itself: nothing else
// writes them, so a count read from anywhere else is always 0.
TEST(ListedFigureCounts, TheRootChoiceStoresTheHeldCounts) {
    TestBoard rook("rn5k/p7/8/8/8/8/8/K5R1 w");
    uint8_t out[8];
    ASSERT_EQ(ChooseDontLetFigureUnblockSquares(rook.board, out, false), 1);
    EXPECT_EQ(CountHeldListedBlackRooks(rook.board), 1) << "the shut-in rook at the root";
    EXPECT_EQ(CountHeldListedBlackQueens(rook.board), 0);
    ListFigures(rook.board, {"a8"});
    TChessboard* p = PlayLine(rook.board, {"Ka1-b1", "Kh8-h7"});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CountHeldListedBlackRooks(*p), 1) << "still shut in two plies on";
}

TEST(ListedFigureCounts, HeldAndCapturedQueens) {
    TestBoard held("qn2k3/pp6/8/8/8/8/8/4K3 w");
    ListFigures(held.board, {"a8"});
    held.board.m_pSearchContext->m_byBlockedBlackQueens = 1;
    TChessboard* p = PlayLine(held.board, {"Ke1-e2", "Ke8-e7"});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Unchanged(*p, [&] { return int(CountHeldListedBlackQueens(*p)); }), 1);

    TestBoard taken("3qk3/8/8/8/8/8/8/3QK3 w");
    ListFigures(taken.board, {"d8"});
    taken.board.m_pSearchContext->m_byBlockedBlackQueens = 1;
    p = PlayLine(taken.board, {"Qd1:d8", "Ke8:d8"});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CountHeldListedBlackQueens(*p), 0) << "the listed queen was taken on the way";
}

TEST(ListedFigureCounts, HeavyPieces) {
    TestBoard t("rq2k3/8/8/8/8/8/8/4K3 b");
    ListFigures(t.board, {"a8", "b8", "c8"});
    EXPECT_EQ(CountListedBlackHeavyPieces(t.board), 2);
    t.board.m_pSearchContext->m_byDLFUSetAsideHeavyCount = 3;
    EXPECT_EQ(CountListedBlackHeavyPieces(t.board), 5);
}

TEST(ListedFigureCounts, LastBlackMoveUnblocks) {
    const MoveCase cases[] = {
        {"bishop from one free step on the edge to three guarded", "4k3/8/8/5p2/8/7b/6p1/4K3 b", "Bh3-g4", true},
        {"g4 not guarded by Black", "4k3/8/8/8/8/7b/6p1/4K3 b", "Bh3-g4", false},
        {"h3 guarded before the move", "4k3/8/8/5p2/6p1/7b/8/4K3 b", "Bh3-g2", false},
        {"a knight stepping to the edge", "4k3/8/8/8/8/2n5/8/4K3 b", "Nc3-a2", false},
        {"a knight leaving the edge to a guarded square", "4k3/8/8/2p5/8/8/n7/4K3 b", "Na2-b4", true},
        {"the same knight guarded on a2 before", "4k3/8/8/2p5/8/1p6/n7/4K3 b", "Na2-b4", false},
    };
    ExpectTableAfterMove(cases, [](TChessboard& p) { return DidLastBlackMoveUnblockFigure(p); });
}

TEST(ListedFigureCounts, PawnFreesACandidateFigure) {
    TestBoard t("4k3/8/8/8/4n3/2p5/8/4K3 b");
    ListFigures(t.board, {"e4"});
    TSearchContext& c = *t.board.m_pSearchContext;
    c.m_byBlockedFigureCount = 1;
    c.m_aBlockedFigureSquares[0] = Sq("e4");
    EXPECT_TRUE(CanBlackPawnMoveFreeListedFigure(t.board)) << "the pawn a knight's jump away can move";
    TestBoard stuck("4k3/8/8/8/4n3/2p5/2P5/4K3 b");
    ListFigures(stuck.board, {"e4"});
    stuck.board.m_pSearchContext->m_byBlockedFigureCount = 1;
    stuck.board.m_pSearchContext->m_aBlockedFigureSquares[0] = Sq("e4");
    EXPECT_FALSE(CanBlackPawnMoveFreeListedFigure(stuck.board));
    // Only figures count: a listed square holding a pawn frees nothing.
    TestBoard pawnListed("4k3/8/8/8/4p3/3p4/8/4K3 b");
    ListFigures(pawnListed.board, {"e4"});
    pawnListed.board.m_pSearchContext->m_byBlockedFigureCount = 1;
    pawnListed.board.m_pSearchContext->m_aBlockedFigureSquares[0] = Sq("e4");
    EXPECT_FALSE(CanBlackPawnMoveFreeListedFigure(pawnListed.board));
    TestBoard rook("4k3/8/8/8/8/3rp3/8/4K3 b");
    ListFigures(rook.board, {"d3"});
    rook.board.m_pSearchContext->m_byBlockedFigureCount = 1;
    rook.board.m_pSearchContext->m_aBlockedFigureSquares[0] = Sq("d3");
    EXPECT_TRUE(CanBlackPawnMoveFreeListedFigure(rook.board)) << "on the rook's rank";
}

// A pawn next to a line piece frees it only from a square on the piece's
// lines: diagonally for a bishop, on the file or rank for a rook, any
// neighbour for a queen.
TEST(ListedFigureCounts, PawnNextToALinePiece) {
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } cases[] = {
        {"a bishop, the pawn diagonally next to it", "4k3/8/8/8/3b4/2p5/8/4K3 b", true},
        {"a bishop, the pawn on its file", "4k3/8/8/8/3b4/3p4/8/4K3 b", false},
        {"a rook, the pawn on its file", "4k3/8/8/8/3r4/3p4/8/4K3 b", true},
        {"a rook, the pawn diagonally next to it", "4k3/8/8/8/3r4/2p5/8/4K3 b", false},
        {"a queen, the pawn diagonally next to it", "4k3/8/8/8/3q4/2p5/8/4K3 b", true},
        {"a queen, the pawn two squares away", "4k3/8/8/8/3q4/8/3p4/4K3 b", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        ListFigures(t.board, {"d4"});
        TSearchContext& ctx = *t.board.m_pSearchContext;
        ctx.m_byBlockedFigureCount = 1;
        ctx.m_aBlockedFigureSquares[0] = Sq("d4");
        EXPECT_EQ(CanBlackPawnMoveFreeListedFigure(t.board), c.expected) << c.name;
    }
}

// Below the root a listed knight counts as held while every jump square
// holds a black man, its own king included.
TEST(ListedFigureCounts, KnightHeldByItsKingBelowTheRoot) {
    TestBoard t("n7/2k4p/1p6/8/8/8/8/4K3 w");
    ListFigures(t.board, {"a8"});
    t.board.m_pSearchContext->m_byBlockedBlackKnights = 1;
    TChessboard* p = PlayLine(t.board, {"Ke1-e2", "h7-h6"});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(CountHeldListedBlackKnights(*p), 1);
    TChessboard* q = PlayLine(*p, {"Ke2-e3", "b6-b5"});
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(CountHeldListedBlackKnights(*q), 0) << "b6 left free";
}

// Below the root a listed bishop may get out by taking any white figure,
// not only a rook or queen: from b7 it would take the knight on a6 (which
// the pawn b5 guards).
TEST(ListedFigureCounts, BishopFreedByTakingAFigure) {
    const struct {
        const char* name;
        const char* fen;
        int held;
    } cases[] = {
        {"shut in by its own pawn", "b1n4k/8/2p5/1P6/8/8/8/7K w", 1},
        {"a white knight in reach from b7", "b1n4k/8/N1p5/1P6/8/8/8/7K w", 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        ListFigures(t.board, {"a8"});
        t.board.m_pSearchContext->m_byBlockedBlackBishops = 1;
        TChessboard* p = PlayLine(t.board, {"Kh1-g1", "Kh8-h7"});
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(CountHeldListedBlackBishops(*p), c.held) << c.name;
    }
}

TEST(ListedFigureCounts, PromotedPiece) {
    TestBoard promoted("4k3/8/8/8/8/8/p6K/8 b");
    TChessboard* p = PlayLine(promoted.board, {"a2-a1Q", "Kh2-h3", "Qa1-b1"});
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsLastMovedBlackPiecePromoted(*p));
    // Black moves of other men in between are stepped over, two plies at a time.
    TestBoard later("4k3/8/8/8/8/8/p6K/8 b");
    p = PlayLine(later.board, {"a2-a1Q", "Kh2-h3", "Ke8-e7", "Kh3-h2", "Qa1-b1"});
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(IsLastMovedBlackPiecePromoted(*p));
    TestBoard original("4k3/8/8/8/8/8/7K/q7 b");
    p = PlayLine(original.board, {"Ke8-e7", "Kh2-h3", "Qa1-b1"});
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(IsLastMovedBlackPiecePromoted(*p));
    // Off the first rank nothing came by promotion, whatever moved there.
    TestBoard pawn("4k3/4p3/8/8/8/8/7K/8 b");
    p = PlayLine(pawn.board, {"e7-e6", "Kh2-h3", "e6-e5"});
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(IsLastMovedBlackPiecePromoted(*p));
}

}  // namespace
