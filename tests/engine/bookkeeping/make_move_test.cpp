// The make-moves: refusals, bookkeeping, check states, tracked squares,
// the capture log and the one-colour and pawn-level rules.
#include <gtest/gtest.h>

#include <string>

#include "engine/predicates/chessboard.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"

namespace {

TMove MoveOf(const char* text, bool white) {
    TMove m{};
    m.ParseFullDescription(text, white);
    return m;
}

// Makes `text` on the next slot; returns the result and the child.
uint8_t Make(TChessboard& b, const char* text, TChessboard** child = nullptr, TMove* played = nullptr) {
    TMove m = MoveOf(text, b.IsWhiteToMove());
    TChessboard* c = PrepareChild(b);
    const uint8_t r = b.IsWhiteToMove() ? MakeWhiteMove(*c, m) : MakeBlackMove(*c, m, false);
    if (child) *child = c;
    if (played) *played = m;
    return r;
}

}  // namespace

TEST(MakeMove, EnPassantScoreLogAndExposure) {
    TestBoard t("4k3/8/8/3pP3/8/8/8/4K3 w - d6");
    TChessboard* c = nullptr;
    TMove played{};
    ASSERT_EQ(Make(t.board, "e5-d6", &c, &played), MOVE_MADE);
    EXPECT_EQ(played.m_chScore, 1);
    EXPECT_EQ(c->m_LastMove.m_chScore, 1);
    EXPECT_EQ(c->m_aBoard[Sq("d5")], 0);
    EXPECT_EQ(c->m_aPieceCounts[PC_BP], 0);
    EXPECT_EQ(t.board.m_pSearchContext->m_aWhiteCapturedPieces[0], BLACK_PAWN);
    EXPECT_EQ(t.board.m_pSearchContext->m_aWhiteCaptureSquares[0], Sq("d5"));
    EXPECT_EQ((c->m_byOneColorPlay >> 4) & 3, 1);
    EXPECT_EQ(c->m_shPliesLeft, t.board.m_shPliesLeft - 1);

    TestBoard bare("4k3/8/8/K2pP2r/8/8/8/8 w - d6");
    EXPECT_EQ(Make(bare.board, "e5-d6"), MOVE_REFUSED);

    TestBoard quiet("4k3/8/8/8/8/8/4P3/4K3 w");
    TMove m{};
    ASSERT_EQ(Make(quiet.board, "e2-e4", nullptr, &m), MOVE_MADE);
    EXPECT_EQ(m.m_chScore, 0);
}

TEST(MakeMove, CaptureCounterStopsAtThree) {
    TestBoard t("4k3/8/8/3p4/4P3/8/8/4K3 w");
    t.board.m_byOneColorPlay = 0x30;  // three captures already
    t.board.m_pSearchContext->m_aWhiteCapturedPieces[3] = 0;
    TChessboard* c = nullptr;
    ASSERT_EQ(Make(t.board, "e4-d5", &c), MOVE_MADE);
    EXPECT_EQ(c->m_byOneColorPlay & 0x30, 0x30);
    EXPECT_EQ(t.board.m_pSearchContext->m_aWhiteCapturedPieces[3], 0);
}

TEST(MakeMove, CastlingRulesAndRookCheck) {
    TestBoard t("5k2/8/8/8/8/8/8/4K2R w");
    TChessboard* c = nullptr;
    ASSERT_EQ(Make(t.board, "0-0", &c), MOVE_MADE);
    EXPECT_EQ(c->m_aBoard[Sq("f1")], WHITE_ROOK);
    EXPECT_EQ(c->m_aBoard[Sq("h1")], 0);
    EXPECT_EQ(c->m_aWhiteRookSquares[0], Sq("f1"));
    EXPECT_EQ(c->m_chBlackChecker, Sq("f1"));  // the rook checks, not the king
    EXPECT_EQ(c->WhiteKingSquare(), Sq("g1"));

    // Some move of the line landed on h1.
    TestBoard line("4k3/8/8/8/8/8/8/4K2R w");
    TChessboard* p = Play(line.board, "h1-g1");
    p = Play(*p, "e8-d8");
    p = Play(*p, "g1-h1");
    p = Play(*p, "d8-e8");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Make(*p, "0-0"), MOVE_REFUSED);

    // h1 of the line root held something else.
    TestBoard root("4k3/8/8/8/8/8/8/4K2R w");
    TChessboard other = root.board;
    other.m_aBoard[Sq("h1")] = 0;
    TChessboard parent = root.board;
    root.board.m_pParent = &parent;  // the rules read the parent's squares
    root.board.m_pSearchContext->m_pLineRootBoard = &other;
    EXPECT_EQ(Make(root.board, "0-0"), MOVE_REFUSED);
    root.board.m_pSearchContext->m_pLineRootBoard = &root.board;

    // Black's rook is written as a black rook; the SH_DONTLETFIGUREUNBLOCK
    // square follows it.
    TestBoard black("r3k2r/8/8/8/8/8/8/4K3 b");
    black.board.m_nHeuristics = SH_DONTLETFIGUREUNBLOCK;
    black.board.m_aDLFUBoardSquares[0] = Sq("h8");
    ASSERT_EQ(Make(black.board, "0-0", &c), MOVE_MADE);
    EXPECT_EQ(c->m_aBoard[Sq("f8")], BLACK_ROOK);
    EXPECT_EQ(c->m_aBoard[Sq("h8")], 0);
    EXPECT_EQ(c->m_aDLFUBoardSquares[0], Sq("f8"));
    EXPECT_EQ(c->BlackKingSquare(), Sq("g8"));
}

TEST(MakeMove, DiscoveredAndDoubleChecks) {
    const struct {
        const char* fen;
        const char* move;
        int checker;  // -1 none, 64 double
    } cases[] = {
        {"7k/8/8/8/3N4/8/8/B3K3 w", "Nd4-e6", Sq("a1")},  // knight leaves the diagonal into the same quadrant
        {"7k/8/5p2/8/3B4/8/8/B3K3 w", "Bd4-e5", -1},       // along the diagonal: no discovery
        {"8/8/8/8/8/8/4K3/RN5k w", "Nb1-c3", Sq("a1")},    // edge square, king on that edge
        {"1k6/8/8/8/8/8/1N6/1R5K w", "Nb2-c4", Sq("b1")},  // inner square
        {"4k3/8/8/8/4N3/8/8/4R1K1 w", "Ne4-f6", 64},       // knight check plus the rook
        {"4k3/8/8/8/8/8/8/4RK2 w", "Re1-e7", Sq("e7")},
        {"4k3/8/8/8/8/8/3P4/4K3 w", "d2-d4", -1},
        {"8/8/8/3k4/8/4P3/8/4K3 w", "e3-e4", Sq("e4")},  // a pawn checks diagonally in front
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TChessboard* child = nullptr;
        ASSERT_EQ(Make(t.board, c.move, &child), MOVE_MADE) << c.fen;
        EXPECT_EQ(child->m_chBlackChecker, c.checker) << c.fen;
        EXPECT_EQ(child->m_chWhiteChecker, -1) << c.fen;
    }
    // Black's make-move computes White's check state the same way.
    TestBoard b("4r1k1/8/8/4n3/8/8/8/4K3 b");
    TChessboard* child = nullptr;
    ASSERT_EQ(Make(b.board, "Ne5-f3", &child), MOVE_MADE);
    EXPECT_EQ(child->m_chWhiteChecker, 64);
    EXPECT_EQ(child->m_chBlackChecker, -1);
}

TEST(MakeMove, RefusalsOfIllegalMoves) {
    const struct {
        const char* fen;
        const char* move;
        uint8_t result;
    } cases[] = {
        {"4k3/8/8/8/8/8/3r4/4K3 w", "e1-e2", MOVE_REFUSED},     // into the rook's rank
        {"4k3/4r3/8/8/8/8/4B3/4K3 w", "Be2-d3", MOVE_REFUSED},  // pinned bishop leaves the file
        {"4k3/4r3/8/8/8/8/4R3/4K3 w", "Re2-e5", MOVE_MADE},     // pinned rook stays on it
        {"4k3/8/8/8/8/8/8/r3K3 w", "e1-f1", MOVE_REFUSED},      // along the checking rank
        {"4k3/8/8/8/8/8/8/r3K2N w", "Nh1-g3", MOVE_REFUSED},    // in check, no help
        {"4k3/8/8/8/8/8/8/r3K1N1 w", "Ng1-e2", MOVE_REFUSED},   // a knight that cannot block
        {"4k3/4q3/8/8/8/8/4R3/4K3 b", "Qe7-d6", MOVE_REFUSED},  // pinned black queen
        {"4k3/8/8/8/8/8/8/4K2R b", "e8-f8", MOVE_MADE},
        {"4k3/8/8/8/8/8/8/5RK1 b", "e8-f7", MOVE_REFUSED},      // onto the rook's file
        {"4k3/8/8/8/8/8/8/r3K3 w", "e1-e2", MOVE_MADE},         // out of check
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Make(t.board, c.move), c.result) << c.fen << " " << c.move;
    }
}

TEST(MakeMove, PromotionsAndTracking) {
    TestBoard other("6k1/4P3/8/8/8/8/8/B3K3 w");  // e8 is light, a1 dark
    TChessboard* c = nullptr;
    ASSERT_EQ(Make(other.board, "e7-e8B", &c), MOVE_MADE);
    EXPECT_TRUE(c->m_bPieceSquaresTracked);
    EXPECT_EQ(c->m_aWhiteBishopSquares[1], Sq("e8"));
    EXPECT_EQ(c->m_aPieceCounts[PC_WB], 2);
    EXPECT_EQ(c->m_aPieceCounts[PC_WP], 0);

    TestBoard same("6k1/3P4/8/8/8/8/8/B3K3 w");  // d8 is dark like a1
    ASSERT_EQ(Make(same.board, "d7-d8B", &c), MOVE_MADE);
    EXPECT_FALSE(c->m_bPieceSquaresTracked);

    TestBoard queen("8/4P3/8/8/8/8/8/k3K3 w");
    ASSERT_EQ(Make(queen.board, "e7-e8Q", &c), MOVE_MADE);
    EXPECT_EQ(c->m_shBoardFlags & BF_WHITE_QUEEN_PROMOTED, BF_WHITE_QUEEN_PROMOTED);
    EXPECT_EQ(c->m_byWhiteQueenSquare, Sq("e8"));
    EXPECT_EQ(c->m_shBoardFlags & BF_CONSTRUCTED, 0);  // cleared by White's move

    TestBoard flagged("8/4P3/8/8/8/8/8/k3K3 w");
    TMove m = MoveOf("e7-e8Q", true);
    m.m_byPromotion |= 0x80;
    c = PrepareChild(flagged.board);
    ASSERT_EQ(MakeWhiteMove(*c, m), MOVE_MADE);
    EXPECT_EQ(c->m_shBoardFlags & BF_CONSTRUCTED, BF_CONSTRUCTED);

    TestBoard black("4k3/8/8/8/8/8/p7/4K3 b");
    black.board.m_pSearchContext->m_bPromotedPieceCaptured = true;
    ASSERT_EQ(Make(black.board, "a2-a1Q", &c), MOVE_MADE);
    EXPECT_EQ(c->m_shBoardFlags & BF_PROMOTED_BLACK_COUNT, 1);
    EXPECT_EQ(c->m_aPieceCounts[PC_BQ], 1);
    EXPECT_EQ(c->m_aPieceCounts[PC_BP], 0);
    EXPECT_FALSE(black.board.m_pSearchContext->m_bPromotedPieceCaptured);
    EXPECT_EQ(c->m_chWhiteChecker, Sq("a1"));
}

// A promoted rook, knight or queen is tracked while the pair (or the one
// queen) has room for it; beyond that tracking is off.
TEST(MakeMove, PromotedFiguresJoinTheTrackedSquares) {
    const struct {
        const char* fen;
        const char* move;
        bool tracked;
    } rows[] = {
        {"6k1/4P3/8/8/8/8/8/R3K3 w", "e7-e8R", true},
        {"6k1/4P3/8/8/8/8/8/R3K2R w", "e7-e8R", false},
        {"6k1/4P3/8/8/8/8/8/N3K3 w", "e7-e8N", true},
        {"6k1/4P3/8/8/8/8/8/N3K2N w", "e7-e8N", false},
        {"6k1/4P3/8/8/8/8/8/4K3 w", "e7-e8Q", true},
        {"6k1/4P3/8/8/8/8/8/Q3K3 w", "e7-e8Q", false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::string(r.fen) + " " + r.move);
        TestBoard t(r.fen);
        ASSERT_TRUE(t.board.m_bPieceSquaresTracked);
        TChessboard* c = nullptr;
        ASSERT_EQ(Make(t.board, r.move, &c), MOVE_MADE);
        EXPECT_EQ(c->m_bPieceSquaresTracked, r.tracked);
        if (!r.tracked) continue;
        const uint8_t e8 = Sq("e8");
        const char kind = r.move[5];
        if (kind == 'R') {
            EXPECT_EQ(c->m_aWhiteRookSquares[1], e8);
        }
        if (kind == 'N') {
            EXPECT_EQ(c->m_aWhiteKnightSquares[1], e8);
        }
        if (kind == 'Q') {
            EXPECT_EQ(c->m_byWhiteQueenSquare, e8);
        }
    }
}

TEST(MakeMove, BlackCapturesRepairTracking) {
    TestBoard rook("4k3/8/8/8/8/8/r7/R3K2R b");
    TChessboard* c = nullptr;
    ASSERT_EQ(Make(rook.board, "Ra2-a1", &c), MOVE_MADE);
    EXPECT_TRUE(c->m_bPieceSquaresTracked);
    EXPECT_EQ(c->m_aPieceCounts[PC_WR], 1);
    EXPECT_EQ(c->m_aWhiteRookSquares[0], Sq("h1"));

    TestBoard knights("4k3/8/8/8/8/8/n7/2N1K1NN b");
    ASSERT_FALSE(knights.board.m_bPieceSquaresTracked);
    ASSERT_EQ(Make(knights.board, "Na2-c1", &c), MOVE_MADE);
    EXPECT_TRUE(c->m_bPieceSquaresTracked);
    EXPECT_EQ(c->m_aWhiteKnightSquares[0], Sq("g1"));
    EXPECT_EQ(c->m_aWhiteKnightSquares[1], Sq("h1"));
    EXPECT_EQ((c->m_byOneColorPlay >> 2) & 3, 1);
    EXPECT_EQ(knights.board.m_pSearchContext->m_aBlackCapturedPieces[0], WHITE_KNIGHT);
}

TEST(MakeMove, PassesAndNullMove) {
    TestBoard t("4k3/8/8/8/8/8/8/4K3 b");
    t.board.m_chWhiteChecker = 5;  // whatever it was
    TMove pass{Sq("e8"), Sq("e8"), 0, 77};
    TChessboard* c = PrepareChild(t.board);
    ASSERT_EQ(MakeBlackMove(*c, pass, false), MOVE_MADE);
    EXPECT_EQ(pass.m_chScore, 77);
    EXPECT_EQ(c->m_LastMove.AsUInt32(), pass.AsUInt32());
    EXPECT_EQ(c->m_chWhiteChecker, -1);
    EXPECT_EQ(std::memcmp(c->m_aBoard, t.board.m_aBoard, 64), 0);
    EXPECT_EQ(c->m_shPliesLeft, t.board.m_shPliesLeft - 1);

    TestBoard w("4k3/8/8/8/8/8/8/4K3 w");
    c = PrepareChild(w.board);
    EXPECT_TRUE(MakeNullMove(*c));
    EXPECT_EQ(c->m_LastMove.m_byFrom, Sq("e1"));
    EXPECT_EQ(c->m_LastMove.m_byTo, Sq("e1"));
    EXPECT_FALSE(c->IsWhiteToMove());
}

TEST(MakeMove, BlackPawnLevelAndDeferralMark) {
    TestBoard t("4k3/4p3/8/8/8/8/8/4K3 b", 4);
    ASSERT_EQ(t.board.m_shPliesLeft, 4);
    t.board.m_nHeuristics = SH_USEBLOCKBLACKPAWNSLEVEL;
    t.board.m_pSearchContext->m_shAdditionalMovesPly = 4;
    EXPECT_EQ(Make(t.board, "e7-e6"), MOVE_REFUSED);
    EXPECT_EQ(Make(t.board, "e8-d8"), MOVE_MADE);
    t.board.m_pSearchContext->m_shAdditionalMovesPly = 6;
    EXPECT_EQ(Make(t.board, "e7-e6"), MOVE_MADE);

    TestBoard marked("4k3/4p3/8/8/8/8/8/4K3 b");
    marked.board.m_aBoard[Sq("e7")] = BLACK_PAWN | 0x20;
    EXPECT_EQ(Make(marked.board, "e7-e6"), MOVE_REFUSED);
}

TEST(MakeMove, OneColourPlay) {
    const struct {
        uint8_t mode;
        const char* move;
        uint8_t result;
    } cases[] = {
        {1, "e2-e4", MOVE_REFUSED},  // light target, but a double step
        {1, "e2-e3", MOVE_REFUSED},  // dark target
        {1, "e1-f1", MOVE_MADE},
        {2, "e2-e3", MOVE_MADE},
        {2, "e1-f1", MOVE_REFUSED},
        {0, "e2-e4", MOVE_MADE},
    };
    for (const auto& c : cases) {
        TestBoard t("4k3/8/8/8/8/8/4P3/4K3 w");
        t.board.m_byOneColorPlay = c.mode;
        EXPECT_EQ(Make(t.board, c.move), c.result) << int(c.mode) << " " << c.move;
    }
}

TEST(MakeMove, BlackKingEdgeBitsAndSlotDepth) {
    TestBoard t("4k3/8/8/8/8/8/8/4K3 b");
    TChessboard* c = nullptr;
    t.board.m_pSearchContext->m_aSlotDepth[t.board.m_shPliesLeft] = 7;
    ASSERT_EQ(Make(t.board, "e8-e7", &c), MOVE_MADE);
    EXPECT_EQ((c->m_shBoardFlags & BF_EDGE_DISTANCE) >> 3, 1);
    EXPECT_EQ(t.board.m_pSearchContext->m_aSlotDepth[c->m_shPliesLeft + 1], 0);
}

// White castles only with a king move of exactly two files; Black with any
// king move of more than one file from the e-file (the rook then goes to d8).
TEST(MakeMove, CastlingFileDistanceIsAsymmetric) {
    TestBoard w("4k3/8/8/8/8/8/8/R3K3 w");
    TChessboard* c = nullptr;
    ASSERT_EQ(Make(w.board, "Ke1-b1", &c), MOVE_MADE);
    EXPECT_EQ(c->m_aBoard[Sq("a1")], WHITE_ROOK);  // no rook move
    EXPECT_EQ(c->m_aBoard[Sq("d1")], 0);

    TestBoard b("r3k3/8/8/8/8/8/8/4K3 b");
    ASSERT_EQ(Make(b.board, "Ke8-b8", &c), MOVE_MADE);
    EXPECT_EQ(c->m_aBoard[Sq("a8")], 0);
    EXPECT_EQ(c->m_aBoard[Sq("d8")], BLACK_ROOK);
}

// Mode 3 (separated black bishop): the first move of the line takes the
// bishop off; White may not enter the wall or the region, nor cross the
// region except with the king or a knight.
TEST(MakeMove, OneColourSeparatedBishop) {
    TestBoard t("4k3/8/8/2p5/R7/8/b7/4K1N1 w", 3);
    ASSERT_EQ(t.board.m_shPliesLeft, t.board.m_shPliesTotal);
    t.board.m_byOneColorPlay = 3;
    TSearchContext& ctx = *t.board.m_pSearchContext;
    ctx.m_EnclosedBishopWall.Clear();
    ctx.m_EnclosedBishopWall.AddUnique(Sq("c5"));
    ctx.m_EnclosedBishopRegion.Clear();
    ctx.m_EnclosedBishopRegion.AddUnique(Sq("d4"));
    ctx.m_EnclosedBishopRegion.AddUnique(Sq("f3"));
    const struct {
        const char* move;
        uint8_t result;
    } cases[] = {
        {"Ra4-c4", MOVE_MADE},
        {"Ra4-h4", MOVE_REFUSED},   // crosses d4
        {"Ra4-d4", MOVE_REFUSED},   // into the region
        {"Ng1-f3", MOVE_REFUSED},   // into the region
        {"Ng1-h3", MOVE_MADE},
        {"Ra4-a5", MOVE_MADE},
    };
    for (const auto& c : cases) {
        TChessboard* child = nullptr;
        EXPECT_EQ(Make(t.board, c.move, &child), c.result) << c.move;
        if (c.result == MOVE_MADE) {
            EXPECT_EQ(child->m_aBoard[Sq("a2")], 0) << c.move;
            EXPECT_EQ(child->m_aPieceCounts[PC_BB], 0) << c.move;
        }
    }
}
