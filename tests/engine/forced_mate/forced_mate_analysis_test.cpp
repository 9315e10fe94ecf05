// The material analysis that chooses the forced-mate mode and its levels,
// and the small tests it rests on.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/run/search_context.h"
#include "engine/forced_mate/forced_mate_analysis.h"
#include "engine/heuristics/relaxation_position_tests.h"
#include "engine/support/search_test_support.h"

namespace {

constexpr uint8_t kNone = 0xFF;

uint8_t Sq(const char* name) { return SquareOf(uint8_t(name[0] - 'a'), uint8_t(name[1] - '1')); }

TEST(ForcedMateAnalysis, ApplyTurnsCodeIntoLevels) {
    // Without a queen (and few white pieces near the king) the threat level
    // is not preferred; a queen facing a king with no black man near it is.
    const char* plain = "7k/8/8/8/8/8/8/R3K3 w";
    const char* queen = "7k/8/8/8/8/8/8/Q3K3 w";
    struct Case {
        const char* name;
        const char* fen;
        uint16_t code;
        int level, limit;
    };
    const Case cases[] = {
        {"code 1: level 2, no steps", queen, 1, 2, 0},
        {"code 2: level 2, one step", plain, 2, 2, 1},
        {"code 0x102: level 3, two steps", plain, 0x102, 3, 2},
        {"code 0x102 preferring threats: level 4", queen, 0x102, 4, 2},
        {"start 3 with four steps is cut to three", queen, 4, 3, 3},
        {"start 8 with five steps is cut to one", plain, 0x605, 8, 1},
        {"0x502 without the threat start: 7, two steps", plain, 0x502, 7, 2},
        {"0x502 with it: 8, one step", queen, 0x502, 8, 1},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 15);
        TChessboard& b = p.Board();
        b.m_pSearchContext->m_chVerifyHeuristics = 1;
        ApplyForcedMateAnalysis(b, c.code);
        const TSearchContext& ctx = *b.m_pSearchContext;
        EXPECT_EQ(ctx.m_chFFMLevel, c.level) << c.name;
        EXPECT_EQ(ctx.m_chFFMBaseLevel, c.level) << c.name;
        EXPECT_EQ(ctx.m_chFFMLevelLimit, c.limit) << c.name;
        EXPECT_EQ(ctx.m_chVerifyHeuristics, -1) << c.name;
        EXPECT_TRUE(ctx.m_bFFMAddKingZoneCaptures) << c.name;
    }
}

int MaterialOf(const TChessboard& b, int side) {
    const uint8_t* c = b.m_aPieceCounts;
    return 9 * c[PC_WQ + side] + 5 * c[PC_WR + side] + 3 * (c[PC_WB + side] + c[PC_WN + side]) + c[PC_WP + side];
}

TEST(ForcedMateAnalysis, LevelCodes) {
    struct Case {
        const char* name;
        const char* fen;
        uint8_t flights;
        uint16_t first, code;
    };
    const Case cases[] = {
        // Queen and three figures against a cornered king alone in its box:
        // the first analysis gives 1, which wins as three level steps.
        {"cornered lone king, four white figures", "7k/8/8/8/qrbb4/8/8/QRBNK3 w", 2, 1, 3},
        // The same corner with the queen alone: 0, and few men end it.
        {"cornered lone king, a lone queen", "7k/8/8/8/bbn5/8/Q7/4K3 w", 2, 0, 0},
        // White far ahead: nothing to force.
        {"a rook against the bare king", "7k/8/8/8/8/8/8/R3K3 w", 3, 0, 0},
        // Two white figures outweighed by three black pawns about to
        // promote: the first analysis gives 1.
        {"black pawns on the second rank", "7k/8/8/8/8/n7/ppp5/1B2K1N1 w", 2, 1, 3},
        // The same with a rook for the bishop: White's lead ends it.
        {"the same pawns against a rook", "7k/8/8/8/8/n7/ppp5/1R2K1N1 w", 2, 0, 0},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 15);
        TChessboard& b = p.Board();
        const int w = MaterialOf(b, 0), k = MaterialOf(b, 1);
        EXPECT_EQ(ClassifyMaterialForForcedMate(b, w, k, c.flights), c.first) << c.name;
        EXPECT_EQ(AnalyseForcedMateMaterial(b, w, k, c.flights), c.code) << c.name;
    }
}

TEST(ForcedMateAnalysis, BlackCountsFreeFiguresFromTheRootChoice) {
    // Four queens and a bishop, hopeful against a queen, two rooks, two
    // bishops and two knights that can check the white king. Whether Black's
    // figures are free comes from what the root choice of the unblock list
    // stored, not from the list: with every kind free, Black's checks send
    // the analysis to its fallback score; with one rook held, it gives 0.
    const char* fen = "nnrrbbq1/8/4k3/Q7/Q7/Q7/8/QB5K w";
    struct Case {
        const char* name;
        uint8_t heldRooks;
        bool fallback;
    };
    const Case cases[] = {
        {"no list chosen: every figure free", 0, true},
        {"one rook held by the choice", 1, false},
    };
    for (const Case& c : cases) {
        TestPosition p(fen, 15);
        TChessboard& b = p.Board();
        b.m_pSearchContext->m_byBlockedBlackRooks = c.heldRooks;
        const int w = MaterialOf(b, 0), k = MaterialOf(b, 1);
        ASSERT_EQ(ClassifyMaterialForForcedMate(b, w, k, 2), 0) << c.name;
        const uint16_t code = AnalyseForcedMateMaterial(b, w, k, 2);
        EXPECT_EQ(code != 0, c.fallback) << c.name << ": " << code;
    }
}

TEST(ForcedMateAnalysis, AQueenWithItsDiagonalsShutCountsAsTrapped) {
    // One heavy piece, a free king, White's queen and knight far off: the
    // first analysis gives 1 when two of White's figures are free. The queen
    // on a1 has its file and rank but the pawns c3 and b4 shut its diagonal,
    // so it counts as trapped; on d1 it is free.
    struct Case {
        const char* name;
        const char* fen;
        uint16_t first;
    };
    const Case cases[] = {
        {"the queen's diagonal shut", "r1b2b2/8/4k3/8/1p6/2p4N/7P/Q6K w", 0},
        {"the queen free", "r1b2b2/8/4k3/8/1p6/2p4N/7P/3Q3K w", 1},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 15);
        TChessboard& b = p.Board();
        EXPECT_EQ(ClassifyMaterialForForcedMate(b, MaterialOf(b, 0), MaterialOf(b, 1), 2), c.first) << c.name;
    }
}

TEST(ForcedMateAnalysis, BlackFarAheadAgainstTwoQueens) {
    // Black far ahead, its pawns in front of the king and a figure beside it
    // held by its pieces: 1 when some white queen reaches a square next to
    // the king that another white man holds (Qh5 takes on f7, the knight
    // covers it), else 2. Qa2, first on the board, only reaches e6, which
    // f7 defends.
    struct Case {
        const char* name;
        const char* fen;
        uint16_t first;
    };
    const Case cases[] = {
        {"the second queen reaches f7", "nnbq1b2/2pnkp2/3ppp2/6NQ/8/8/Q7/7K w", 1},
        {"without the knight f7 is not held", "nnbq1b2/2pnkp2/3ppp2/7Q/8/8/Q7/6BK w", 2},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 15);
        TChessboard& b = p.Board();
        b.m_bPieceSquaresTracked = false;
        EXPECT_EQ(ClassifyMaterialForForcedMate(b, MaterialOf(b, 0), MaterialOf(b, 1), 1), c.first) << c.name;
    }
}

TEST(ForcedMateAnalysis, DefenderRouteSquares) {
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* target;
        uint8_t expected;
    };
    const Case cases[] = {
        {"a king steps straight at it", "8/8/8/8/8/8/4k3/K7 w", "e2", "e5", Sq("e3")},
        {"a black pawn beside the target file", "7k/8/8/8/3p4/8/8/K7 w", "d4", "e3", Sq("e3")},
        {"a black pawn on the target file goes aside", "7k/8/8/8/3p4/8/8/K7 w", "d4", "d2", Sq("c3")},
        {"a bishop's diagonal up to the king's box", "7k/8/8/8/8/8/8/K1b5 w", "c1", "g5", Sq("f4")},
        {"the same diagonal blocked", "7k/8/8/8/8/4P3/8/K1b5 w", "c1", "g5", kNone},
        {"a rook along its file to the king's rank", "7k/8/8/8/8/8/8/r6K w", "a1", "b5", Sq("a5")},
        {"a rook stopped one rank short", "7k/8/8/8/P7/8/8/r6K w", "a1", "b5", Sq("a4")},
        {"a rook stopped far short", "7k/8/8/8/8/P7/8/r6K w", "a1", "b5", kNone},
        {"a knight three files away", "7k/8/8/8/8/8/8/1n5K w", "b1", "e2", Sq("d2")},
        {"a knight too far", "7k/8/8/8/8/8/8/1n5K w", "b1", "f6", kNone},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 5);
        EXPECT_EQ(FindDefenderRouteSquare(p.Board(), Sq(c.from), Sq(c.target)), c.expected) << c.name;
    }
}

TEST(ForcedMateAnalysis, RookAndPawnCounts) {
    struct Case {
        const char* name;
        const char* fen;
        const char* rook;
        uint8_t reach;
        uint8_t unblocked;
    };
    const Case cases[] = {
        {"beside the king on its rank", "8/8/8/8/4kR2/8/8/K7 b", "f4", 2, 0},
        {"a free file next to the king's", "8/8/8/8/4k3/8/8/K4R2 w", "f1", 1, 0},
        {"the file blocked before the box", "8/8/8/8/4k3/8/5p2/K4R2 w", "f1", 0, 0},
        {"far away; one pawn blocked, one free", "8/8/4k3/8/8/p7/P6P/K6R w", "h1", 0, 1},
        {"a blocked pawn with a man to take", "8/8/4k3/8/8/pn6/P7/K6R w", "h1", 0, 1},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 5);
        EXPECT_EQ(RookReachesBlackKingZone(p.Board(), Sq(c.rook)), c.reach) << c.name;
        EXPECT_EQ(CountUnblockedWhitePawns(p.Board()), c.unblocked) << c.name;
    }
}

TEST(ForcedMateAnalysis, DangerousBlackChecksAndSafeRooks) {
    struct Case {
        const char* name;
        const char* fen;
        uint8_t checks;
        bool safeRook;
    };
    const Case cases[] = {
        // After a white pass the rook checks on a1 (out of reach) and on e2
        // (the king takes it there).
        {"one of the rook's two checks counts", "4k3/8/8/8/8/8/r7/4K3 w", 1, false},
        {"the same with Black to move", "4k3/8/8/8/8/8/r7/4K3 b", 1, false},
        {"a white bishop takes on e2", "4k3/8/8/8/8/8/r7/4KB2 b", 1, false},
        {"a black bishop guards e2", "4k3/8/8/8/8/3b4/r7/4K3 b", 2, false},
        {"in check counts one", "4k3/8/8/8/8/8/8/4K2r w", 1, false},
        {"no black piece to check", "4k3/8/8/8/8/8/8/4K3 w", 0, false},
        {"a guarded rook beside the king", "3Rk3/2K5/8/8/8/8/8/8 b", 0, true},
        {"an unguarded one the king can take", "3Rk3/8/8/8/8/8/8/4K3 b", 0, false},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 6);
        EXPECT_EQ(CountDangerousBlackChecks(p.Board()), c.checks) << c.name;
        EXPECT_EQ(HasSafeWhiteRookNextToBlackKing(p.Board()), c.safeRook) << c.name;
    }
}

TEST(ForcedMateAnalysis, SafeMovesOfWhitePiece) {
    struct Case {
        const char* name;
        const char* fen;
        uint8_t square;
        uint8_t expected;
    };
    const Case cases[] = {
        {"no square", "7k/8/8/8/8/8/Q7/4K3 w", kNone, 0},
        {"an empty square", "7k/8/8/8/8/8/Q7/4K3 w", Sq("b2"), 0},
        // The queen on a2 has 21 moves; the king takes it on g8.
        {"a queen beside the king's box", "7k/8/8/8/8/8/Q7/4K3 w", Sq("a2"), 20},
        // The rook takes on a8, g8 and the three b-file squares.
        {"a rook covering the b-file and its rank", "1r5k/8/8/8/8/8/Q7/4K3 w", Sq("a2"), 16},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 5);
        EXPECT_EQ(CountSafeMovesOfWhitePiece(p.Board(), c.square), c.expected) << c.name;
    }
}

TEST(ForcedMateAnalysis, WhitePieceApproach) {
    struct Case {
        const char* name;
        const char* fen;
        const char* piece;
        bool expected;
    };
    const Case cases[] = {
        {"a rook one move from the king's rank", "7k/8/8/8/8/8/8/R3K3 w", "a1", true},
        {"a knight two jumps away", "7k/8/8/8/8/8/8/N3K3 w", "a1", false},
        {"a knight one jump away", "7k/8/8/3N4/8/8/8/4K3 w", "d5", true},
        // The king counts once it comes within two steps.
        {"a king three steps away", "7k/8/4K3/8/8/8/8/8 w", "e6", true},
        {"a king far off", "7k/8/8/8/8/8/8/K7 w", "a1", false},
        // Bd3 would see h7, but the bishop is pinned to its king.
        {"a pinned bishop", "4r2k/8/8/8/8/8/4B3/4K3 w", "e2", false},
        {"an empty square", "7k/8/8/8/8/8/8/R3K3 w", "b1", false},
        {"Black to move", "7k/8/8/8/8/8/8/R3K3 b", "a1", false},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 15);
        TChessboard& b = p.Board();
        const TChessboard before = b;
        EXPECT_EQ(TestWhitePieceApproach(b, Sq(c.piece)), c.expected) << c.name;
        EXPECT_EQ(std::memcmp(&before, &b, sizeof before), 0) << c.name;
    }
}

TEST(ForcedMateAnalysis, BlackPawnShield) {
    struct Case {
        const char* name;
        const char* fen;
        bool expected;
    };
    const Case cases[] = {
        {"both knight-check squares of h8", "7k/5p2/6p1/8/8/8/8/4K3 w", true},
        {"both knight-check squares of a8", "k7/2p5/1p6/8/8/8/8/4K3 w", true},
        {"both knight-check squares of a1", "4K3/8/8/8/8/1p6/2p5/k7 w", true},
        {"one of them only", "7k/8/6p1/8/8/8/8/4K3 w", false},
        {"a white pawn on the other", "7k/5P2/6p1/8/8/8/8/4K3 w", false},
        {"the king off the corner", "6k1/4p3/5p2/8/8/8/8/4K3 w", false},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 15);
        EXPECT_EQ(TestBlackPawnShield(p.Board()), c.expected) << c.name;
    }
    // Queen and rook against a cornered king whose rook can come to its
    // rank: with the pawn shield the queen counts for nothing (4), without
    // it Black's lead decides (2).
    struct Score {
        const char* name;
        const char* fen;
        uint8_t expected;
    };
    const Score scores[] = {
        {"shielded", "7k/r4p2/6p1/8/8/8/b7/KQR5 w", 4},
        {"the g-pawn moved on", "7k/r4p2/8/6p1/8/8/b7/KQR5 w", 2},
    };
    for (const Score& c : scores) {
        TestPosition p(c.fen, 15);
        EXPECT_EQ(ScoreMaterialForForcedMate(p.Board(), 14, 36, false), c.expected) << c.name;
    }
}

}  // namespace
