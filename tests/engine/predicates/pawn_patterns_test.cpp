// Pawn races, king-and-pawn draws, pawn structure scans: the edge cases.
#include <gtest/gtest.h>

#include "engine/predicates/pawn_patterns.h"
#include "engine/predicates/pawn_structure.h"
#include "engine/predicates/promotion_races.h"
#include "engine/run/search_context.h"
#include "engine/support/test_boards.h"

namespace {

struct RaceCase {
    const char* name;
    const char* fen;
    uint16_t pliesLeft;  // M = (plies + 1) / 2 white moves
    bool expected;
};

TEST(PawnRace, NoWhitePawnPromotesInTime) {
    const RaceCase cases[] = {
        {"second-rank pawn, five moves: the double step makes it", "7k/8/8/8/8/8/P7/K7 w", 9, false},
        {"second-rank pawn, four moves, king far away", "7k/8/8/8/8/8/P7/K7 w", 7, true},
        {"second-rank pawn, four moves, king near its path", "1k6/8/8/8/8/8/P7/K7 w", 7, false},
        {"no white pawn", "7k/8/8/8/8/8/8/K7 w", 9, true},
        // The king above the pawn: a = king rank - pawn rank - 1 moves.
        {"king three ranks above, three moves", "4k3/8/8/8/4P3/8/8/K7 w", 5, false},
        {"king three ranks above, two moves", "4k3/8/8/8/4P3/8/8/K7 w", 3, true},
        {"a second-rank pawn needs one move less", "8/8/4k3/8/8/8/4P3/K7 w", 3, false},
        // The king on the pawn's rank or below: r - king rank + 3 moves.
        {"king below, four moves", "8/8/8/8/8/4P3/4k3/K7 w", 7, false},
        {"king below, three moves", "8/8/8/8/8/4P3/4k3/K7 w", 5, true},
        {"king below, the last half-move", "8/8/8/4P3/8/4k3/8/K7 w", 1, false},
        {"king below, two moves", "8/8/8/4P3/8/4k3/8/K7 w", 3, true},
    };
    for (const RaceCase& c : cases) {
        TestBoard t(c.fen);
        t.board.m_shPliesLeft = c.pliesLeft;
        EXPECT_EQ(CanNoWhitePawnPromoteInTime(t.board), c.expected) << c.name;
    }
}

struct PatternCase {
    const char* name;
    const char* fen;
    bool expected;
};

TEST(KingAndPawn, DrawnEndings) {
    const PatternCase drawn[] = {
        {"king in front of the pawn", "8/8/8/4k3/4P3/8/8/K7 w", true},
        {"king on the eighth rank two squares ahead", "4k3/8/4P3/8/8/8/8/K7 w", false},
        {"rook pawn with the king in front", "7k/8/8/8/8/8/7P/K7 w", true},
        {"rook pawn, the king two files away", "4k3/8/8/8/8/8/7P/K7 w", false},
        {"the king far from the square in front", "k7/8/8/8/4P3/8/8/K7 w", false},
        // The king beside the pawn (d4 or d5), g = f, the file beyond the pawn.
        {"king on the pawn's rank, White far from g", "8/8/8/8/3kP3/8/8/K7 w", true},
        {"king on the pawn's rank, White near the pawn's rank", "8/8/8/8/3kP3/5K2/8/8 w", false},
        {"king on the pawn's rank, White two ranks below", "8/8/8/8/3kP3/8/5K2/8 w", true},
        {"king on the pawn's rank, White next to r + 2", "8/5K2/8/8/3kP3/8/8/8 w", false},
        {"king beside the square in front, White far", "8/8/8/3k4/4P3/8/8/K7 b", true},
        {"king beside the square in front, White by r + 1", "8/8/8/3k4/4PK2/8/8/8 b", false},
        {"king beside the square in front, White well above", "5K2/8/8/3k4/4P3/8/8/8 b", true},
        {"king beside the square in front, White by r + 2", "8/5K2/8/3k4/4P3/8/8/8 b", false},
        {"White two ranks above the pawn, a file away", "8/8/5K2/3k4/4P3/8/8/8 b", false},
        {"White two ranks above the pawn, far from g", "8/8/3K4/8/3kP3/8/8/8 w", false},
    };
    for (const PatternCase& c : drawn) {
        TestBoard t(c.fen);
        EXPECT_EQ(IsKingAndPawnEndingDrawn(t.board), c.expected) << c.name;
    }
    const PatternCase bishop[] = {
        {"h-pawn, light bishop, king in the dark corner", "7k/8/8/8/8/8/7P/K2B4 w", true},
        {"h-pawn, dark bishop", "7k/8/8/8/8/8/7P/K1B5 w", false},
        {"not a rook pawn", "7k/8/8/8/8/8/6P1/K2B4 w", false},
        {"the king two files from the pawn", "8/8/4k3/8/8/8/7P/K2B4 w", false},
        {"the king nearer g7 than White's by more than one", "8/8/6k1/8/8/8/7P/K2B4 w", true},
        {"White's king as near g7", "8/4K3/6k1/8/8/8/7P/3B4 w", false},
        {"the king next to the corner, White's as near g7", "6k1/8/7K/8/8/8/7P/3B4 w", true},
        {"the king below the pawn", "8/8/8/7P/6k1/8/8/K2B4 w", false},
    };
    for (const PatternCase& c : bishop) {
        TestBoard t(c.fen);
        EXPECT_EQ(IsWrongBishopRookPawnDrawn(t.board), c.expected) << c.name;
    }
}

TEST(KingNeighbourhood, Tests) {
    TestBoard knight("8/8/8/4k1n1/8/8/8/K7 w");
    EXPECT_FALSE(HasBlackPieceNearBlackKing(knight.board, 0));  // the 3 x 3 box
    EXPECT_TRUE(HasBlackPieceNearBlackKing(knight.board, 1));   // the 5 x 5 box
    TestBoard pawns("8/8/4k3/3P4/4P3/8/8/K7 b");
    EXPECT_TRUE(IsWhitePawnNextToBlackKing(pawns.board));
    EXPECT_TRUE(HasProtectedWhitePawnNextToBlackKing(pawns.board));
    TestBoard lone("8/8/4k3/3P4/8/8/8/K7 b");
    EXPECT_FALSE(HasProtectedWhitePawnNextToBlackKing(lone.board));
}

TEST(KingNeighbourhood, ListedPawnFreeRun) {
    TestBoard t("4k3/8/8/8/8/8/P5p1/K7 w");
    TSmallSquareList& list = t.board.m_pSearchContext->m_SeaSnakeWhitePieceSquares;
    list.Clear();
    list.AddUnique(Sq("a2"));
    EXPECT_TRUE(HasListedPawnFreeRunNearFile(t.board, Sq("b5")));
    EXPECT_FALSE(HasListedPawnFreeRunNearFile(t.board, Sq("d5")));  // more than a file away
    // A black pawn beside the first square only attacks the pawn's own
    // square; the white king does not block the run.
    for (const char* fen : {"4k3/8/8/8/8/1p6/P7/K7 w", "4k3/8/8/K7/8/8/P7/8 w"}) {
        TestBoard run(fen);
        run.board.m_pSearchContext->m_SeaSnakeWhitePieceSquares.Clear();
        run.board.m_pSearchContext->m_SeaSnakeWhitePieceSquares.AddUnique(Sq("a2"));
        EXPECT_TRUE(HasListedPawnFreeRunNearFile(run.board, Sq("a5"))) << fen;
    }
    // The piece followed through the line: after a2-a4 it stands on a4.
    TChessboard* b = Play(t.board, "a2-a4");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(TraceSquareThroughMoveChain(*b, Sq("a2")), Sq("a4"));
    EXPECT_EQ(TraceSquareThroughMoveChain(*b, Sq("a4")), NO_SQUARE);
}

TEST(PawnStructure, Scans) {
    TestBoard ahead("4k3/8/5p2/4p3/8/3p4/4P3/K7 w");
    EXPECT_EQ(CountBlackPawnsAheadOnFileAndNeighbours(ahead.board, 4, 1), 2);  // e5, f6; d3 too close
    EXPECT_TRUE(HasBlackPawnOnFile(ahead.board, 3));
    EXPECT_FALSE(HasBlackPawnOnFile(ahead.board, 0));
    TestBoard opposed("4k3/1p6/8/P7/8/8/8/K7 w");
    EXPECT_TRUE(IsWhitePawnBlockedOrOpposed(opposed.board, 0, 4));
    TestBoard behind("4k3/8/8/P7/1p6/8/8/K7 w");
    EXPECT_FALSE(IsWhitePawnBlockedOrOpposed(behind.board, 0, 4));
    TestBoard high("8/8/8/4k3/8/8/3p4/K7 w");
    EXPECT_FALSE(IsBlackKingNearOwnAdvancedPawn(high.board));
    TestBoard near("8/8/8/8/4k3/8/3p4/K7 w");
    EXPECT_TRUE(IsBlackKingNearOwnAdvancedPawn(near.board));
    // Two steps from a second-rank pawn: Black covers it or White does not.
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } twoSteps[] = {
        {"White does not attack the pawn", "8/8/8/8/4k3/8/2p5/K7 w", true},
        {"White attacks it, Black does not cover it", "8/8/8/8/4k3/8/2p5/1K6 w", false},
        {"White attacks it, a black rook covers it", "2r5/8/8/8/4k3/8/2p5/1K6 w", true},
        {"a third-rank pawn two steps away does not count", "8/8/8/8/4k3/2p5/8/K7 w", false},
        {"the king next to the pawn, whoever attacks it", "8/8/8/8/8/3k4/2p5/1K6 w", true},
    };
    for (const auto& c : twoSteps) {
        TestBoard t(c.fen);
        EXPECT_EQ(IsBlackKingNearOwnAdvancedPawn(t.board), c.expected) << c.name;
    }
}

TEST(PawnStructure, WhiteKingStepReleasingABlackPawn) {
    TestBoard t("4k3/8/8/8/8/8/1pK5/8 w");
    EXPECT_TRUE(DoesWhiteKingStepReleaseBlackPawn(t.board, Sq("d3")));
    EXPECT_FALSE(DoesWhiteKingStepReleaseBlackPawn(t.board, Sq("c2")));  // its own square
    EXPECT_FALSE(DoesWhiteKingStepReleaseBlackPawn(t.board, Sq("c1")));
    EXPECT_EQ(t.board.WhiteKingSquare(), Sq("c2"));
    EXPECT_EQ(t.board.m_aBoard[Sq("d3")], 0);
    // The king may stand below the pawn; any other piece there skips it.
    TestBoard king("4k3/8/8/8/8/8/1p6/1K6 w");
    EXPECT_TRUE(DoesWhiteKingStepReleaseBlackPawn(king.board, Sq("d2")));
    TestBoard knight("4k3/8/8/8/8/8/1pK5/1N6 w");
    EXPECT_FALSE(DoesWhiteKingStepReleaseBlackPawn(knight.board, Sq("d3")));
    // Nothing held d1 before the step: nothing is released.
    TestBoard loose("4k3/8/8/8/8/8/3p4/7K w");
    EXPECT_FALSE(DoesWhiteKingStepReleaseBlackPawn(loose.board, Sq("g1")));
}

}  // namespace

namespace {

TEST(PromotionRaces, Table) {
    TestBoard b2("4k3/8/8/8/8/8/1P6/K7 w");
    EXPECT_FALSE(AreAllWhitePawnsOnOneRookFile(b2.board));
    TestBoard a2a5("4k3/8/8/P7/8/8/P7/K7 w");
    EXPECT_TRUE(AreAllWhitePawnsOnOneRookFile(a2a5.board));
    TestBoard none("4k3/8/8/8/8/8/8/K7 w");
    EXPECT_TRUE(AreAllWhitePawnsOnOneRookFile(none.board));

    TestBoard kingOnly("8/8/8/8/8/8/3k4/K7 w");
    EXPECT_FALSE(HasWhiteKingOrPawnNearFileLow(kingOnly.board, 3, 2));
    TestBoard pawn("4k3/8/8/8/8/8/2p5/K7 w");
    EXPECT_TRUE(HasWhiteKingOrPawnNearFileLow(pawn.board, 3, 2));

    // Black to move: the g2 pawn pinned along the second rank does not count.
    TestBoard pinned("8/8/8/8/8/8/R5pk/K7 b");
    EXPECT_FALSE(CanBlackPawnPromoteNow(pinned.board));
    TestBoard free("8/8/8/8/8/8/6pk/K7 b");
    EXPECT_TRUE(CanBlackPawnPromoteNow(free.board));

    // White to move: a pawn White takes, or whose promotion square White
    // takes or can guard safely with one move, does not count.
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } whiteToMove[] = {
        {"nothing stops b2-b1", "7k/8/8/8/8/8/1p6/7K w", true},
        {"Rb8 takes the pawn", "1R5k/8/8/8/8/8/1p6/7K w", false},
        {"Ba3 takes the pawn, nothing could guard b1", "7k/8/8/8/8/B7/1p6/7K w", false},
        {"Rd1 takes on b1", "7k/8/8/8/8/8/1p6/3R3K w", false},
        {"Re4 guards b1 from e1 or b4", "7k/8/8/8/4R3/8/1p5K/8 w", false},
        {"b1 occupied", "7k/8/8/8/8/8/1p6/1N5K w", false},
    };
    for (const auto& c : whiteToMove) {
        TestBoard t(c.fen);
        EXPECT_EQ(CanBlackPawnPromoteNow(t.board), c.expected) << c.name;
    }

    TestBoard low("4k3/8/8/8/P7/8/8/K7 w");
    EXPECT_FALSE(CanWhitePawnPromoteSafely(low.board, 0, 3));
    TestBoard seventh("4k3/P7/8/8/8/8/8/K7 w");
    EXPECT_TRUE(CanWhitePawnPromoteSafely(seventh.board, 0, 6));
    TestBoard covered("2r1k3/P7/8/8/8/8/8/K7 w");
    EXPECT_FALSE(CanWhitePawnPromoteSafely(covered.board, 0, 6));
}

// The routes of a white pawn on the 7th or 6th rank, in their order: push,
// capture left, capture right; from the 6th rank the double advance and the
// captures with the advance after them, and the g-pawn-and-king exception of
// the capture to the left.
TEST(PromotionRaces, WhitePawnPromotesSafely) {
    const struct {
        const char* name;
        const char* fen;
        const char* pawn;
        bool expected;
    } cases[] = {
        {"7th: push blocked, b7xa8", "rn2k3/1P6/8/8/8/8/8/K7 w", "b7", true},
        {"7th: push blocked, a8 covered by Bc6 once b7 has gone", "rn2k3/1P6/2b5/8/8/8/8/K7 w", "b7", false},
        {"7th: push blocked, b7xc8", "1nb1k3/1P6/8/8/8/8/8/K7 w", "b7", true},
        {"7th: the h-pawn has no capture to the right", "4k2n/7P/8/8/8/8/8/K7 w", "h7", false},
        {"7th: pinned along the rank", "4k3/rP5K/8/8/8/8/8/8 w", "b7", false},
        {"6th: double advance", "7k/8/P7/8/8/8/8/K7 w", "a6", true},
        {"6th: a8 covered by Rb8", "1r2k3/8/P7/8/8/8/8/K7 w", "a6", false},
        {"6th: b6xa7, then a8", "4k3/pn6/1P6/8/8/8/8/K7 w", "b6", true},
        {"6th: b6xc7, then c8", "4k3/1np5/1P6/8/8/8/8/K7 w", "b6", true},
        {"6th: f6xe7 beside Pg7 and Kg8, nothing behind g7", "6k1/4pnP1/5P2/8/8/8/8/K7 w", "f6", false},
        {"6th: the same with Rg1 behind g7", "6k1/4pnP1/5P2/8/8/8/8/K5R1 w", "f6", true},
        {"6th: f6xe7 with g8 empty", "8/4pnP1/5P1k/8/8/8/8/K7 w", "f6", true},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const uint8_t s = Sq(c.pawn);
        EXPECT_EQ(CanWhitePawnPromoteSafely(t.board, int8_t(s & 7), int8_t(s >> 3)), c.expected) << c.name;
    }
}

// A black pawn whose race the last move changed: the knight's step to d1
// shuts the rook g1 off b1, on the path of the pawn b3 that a4 covers.
TEST(PromotionRaces, BlackPawnRunning) {
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        const char* pawn;
        bool expected;
    } cases[] = {
        {"the knight blocks the rook's way to b1", "7k/8/8/8/p6K/1p2n3/8/6R1 b", "Ne3-d1", "b3", true},
        {"a king move changes nothing", "7k/8/8/8/p6K/1p2n3/8/6R1 b", "Kh8-h7", "b3", false},
        {"the pawn neither takeable nor covered", "7k/8/8/8/7K/1p2n3/8/6R1 b", "Ne3-d1", "b3", false},
        {"its path not empty", "7k/8/8/8/p6K/1p2n3/8/1N4R1 b", "Ne3-d1", "b3", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TChessboard* p = Play(t.board, c.move);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(IsBlackPawnRunning(*p, Sq(c.pawn)), c.expected) << c.name;
        TSmallSquareList listed{};
        listed.AddUnique(Sq("a4"));  // a pawn whose race did not change
        EXPECT_FALSE(HasListedRunningBlackPawn(*p, listed)) << c.name;
        listed.AddUnique(Sq(c.pawn));
        EXPECT_EQ(HasListedRunningBlackPawn(*p, listed), c.expected) << c.name;
    }
}

}  // namespace
