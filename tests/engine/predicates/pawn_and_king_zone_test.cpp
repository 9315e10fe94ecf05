// The best capture value, the pawn tests and the lines and patterns around
// the black king: one table per routine family.
#include <gtest/gtest.h>

#include "engine/predicates/best_capture.h"
#include "engine/predicates/black_king_zone.h"
#include "engine/predicates/pawn_paths.h"
#include "engine/run/search_context.h"
#include "engine/support/predicate_test_util.h"

namespace {

// The expected value is that of the one best gain, not a sum: a rook and a knight en prise give 5,
// and a queen en prise beside a safe promotion gives 9, the same as either alone. The rows with
// Black to move show that the routine looks for the gains of the side to move.
TEST(BestCapture, Table) {
    struct Case {
        const char* name;
        const char* fen;
        int expected;
    };
    const Case cases[] = {
        {"a queen en prise and a safe promotion", "4k3/1P6/8/3q4/4P3/8/8/4K3 w", 9},
        {"rook and knight en prise", "4k3/8/8/3r1n2/4P3/8/8/4K3 w", 5},
        {"pawn pinned on a diagonal: no push, the pinner is taken", "3bk3/2P5/8/K7/8/8/8/8 w", 3},
        {"pawn on its king's file pushes", "4k3/2P5/8/8/8/8/8/2K5 w", 9},
        {"promotion square held only by the king, covered by White", "8/kP6/8/8/8/8/8/1R2K3 w", 9},
        {"the same square uncovered", "8/kP6/8/8/8/8/8/4K3 w", 0},
        {"capture-promotion guarded once, a second pawn retakes", "1r2k3/P1P5/8/8/8/8/8/4K3 w", 9},
        {"nothing", "4k3/8/8/8/8/8/8/4K3 w", 0},
        {"Black in double check: no promotion", "4k3/8/3N4/8/8/8/1p6/4R1K1 b", 0},
        {"Black promotes safely", "4k3/8/8/8/8/8/1p6/4K3 b", 9},
        {"Black takes a rook", "4k3/8/8/8/8/8/3r4/R2QK3 b", 9},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(int(Unchanged(t.board, [&] { return GetBestCaptureValue(t.board); }, c.name)), c.expected) << c.name;
    }
}

// One table serves four routines, with the test letter choosing which one runs. Yes-or-no answers
// are stored as 1 or 0 beside the counts and squares, and in the 'r' rows 255 means that no pawn
// runs. "Behind" a black pawn means on a higher rank: the bishop on c4 stands diagonally behind
// the pawn on d3 and defends it.
TEST(PawnPaths, Table) {
    struct Case {
        const char* name;
        const char* fen;
        char test;  // m mobile count, c pawn check, r running pawn, d figure-defended move
        int expected;
    };
    const Case cases[] = {
        {"b7 pushes whatever stands beside b8", "n1n1k3/1P6/8/8/8/8/8/4K3 w", 'm', 1},
        {"a pawn whose only target is the king", "3nk3/3P4/8/8/8/8/8/4K3 b", 'm', 0},
        {"a pawn on its king's file", "4k3/8/8/8/8/8/4P3/4K3 w", 'm', 1},
        {"a pawn pinned on its king's file still pushes", "4r2k/8/8/8/8/8/4P3/4K3 w", 'm', 1},
        {"a pawn pinned on a diagonal", "4k3/8/8/b7/8/8/3P4/4K3 w", 'm', 0},
        {"a pinned pawn that takes its pinner", "4k3/8/8/8/8/2b5/3P4/4K3 w", 'm', 1},
        {"king on the third rank: no pawn check", "8/8/8/8/8/4k3/3P4/K7 w", 'c', 0},
        {"a push that checks", "8/8/8/4k3/8/3P4/8/K7 w", 'c', 1},
        {"a push from the second rank that checks", "8/8/8/8/4k3/8/3P4/K7 w", 'c', 1},
        {"a double step that checks", "8/8/8/4k3/8/8/3P4/K7 w", 'c', 1},
        {"the double step blocked on the third rank", "8/8/8/4k3/8/3n4/3P4/K7 w", 'c', 0},
        {"no double step to the fifth rank", "8/8/4k3/8/8/8/3P4/K7 w", 'c', 0},
        {"a push pinned along the rank", "8/8/8/4k3/8/K2P3r/8/8 w", 'c', 0},
        {"a capture that checks", "8/8/8/4k3/3n4/4P3/8/K7 w", 'c', 1},
        {"a capture from two files off", "8/8/8/4k3/5n2/6P1/8/K7 w", 'c', 1},
        {"a queen in front of a pawn", "4k3/8/8/8/p7/Q7/7p/4K3 w", 'r', 255},
        {"a runner far from the white king", "4k3/8/8/8/8/p7/8/7K w", 'r', Sq("a3")},
        {"the white king within reach", "4k3/8/8/8/8/p7/8/2K5 w", 'r', 255},
        {"Black covers the runner's next square", "4k3/8/8/8/8/p7/1r6/7K w", 'r', 255},
        {"a higher pawn is not looked at once one runs", "4k3/8/8/8/1p6/p1P5/8/7K w", 'r', Sq("a3")},
        {"a white pawn diagonally in front", "4k3/8/8/8/p6p/1P6/8/K7 w", 'r', 255},
        {"a white pawn diagonally in front, toward the a-file", "K3k3/8/8/8/1p5p/P7/8/8 w", 'r', 255},
        {"a white pawn behind, not diagonal: the next pawn runs", "4k3/8/8/8/p6p/8/1P6/K7 w", 'r', Sq("h4")},
        {"a pawn a figure stands behind, free to push", "4k3/8/8/8/2b5/3p4/8/4K3 w", 'd', 1},
        {"the same pawn blocked", "4k3/8/8/8/2b5/3p4/3N4/4K3 w", 'd', 0},
        {"blocked, a white man diagonally in front", "4k3/8/8/8/2b5/3p4/3NN3/4K3 w", 'd', 1},
        {"free to push, only a pawn behind it", "4k3/8/8/8/2p5/3p4/8/4K3 w", 'd', 0},
        {"its own king in front counts as free", "8/8/8/8/2b5/3p4/3k4/K7 w", 'd', 1},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        int got = 0;
        // The 'd' rows have no label of their own and take the default branch, so a new letter
        // without its own case would silently run that routine.
        switch (c.test) {
        case 'm': got = CountMobileWhitePawns(t.board); break;
        case 'c': got = CanWhitePawnGiveCheck(t.board); break;
        case 'r': got = FindRunningBlackPawn(t.board); break;
        default: got = HasFigureDefendedBlackPawnMove(t.board); break;
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The boards come in near pairs, where one added man turns the answer, so a failure points at the
// rule that changed.
TEST(PawnPaths, BlackPawnWays) {
    TestBoard t("4k3/8/8/8/3p4/3P4/8/4K3 w");
    EXPECT_TRUE(IsBlackPawnPathBlocked(t.board, Sq("d4"), true)) << "facing a white pawn, nothing to take";
    EXPECT_FALSE(IsBlackPawnPathBlocked(t.board, Sq("d5"), true)) << "the flag set on an empty square";
    EXPECT_FALSE(IsBlackPawnPathBlocked(t.board, Sq("a1"), false)) << "arrived";
    // The pawn on d4 is again stopped by d3, but e3 now holds a knight it can take, after which e2
    // and e1 are free. In the next board the knight can also be taken, on c3, but the white pawn
    // on c4 stands beside d4 on that side, and the answer turns round.
    TestBoard take("4k3/8/8/8/3p4/3PN3/8/K7 w");
    EXPECT_FALSE(IsBlackPawnPathBlocked(take.board, Sq("d4"), true)) << "takes the knight and runs on";
    // A white man beside the pawn on the side of the capture closes that way.
    TestBoard beside("4k3/8/8/8/2Pp4/2NP4/8/K7 w");
    EXPECT_TRUE(IsBlackPawnPathBlocked(beside.board, Sq("d4"), true)) << "the knight c3 with a pawn on c4";
    TestBoard free("4k3/8/8/8/3p4/8/8/K7 w");
    EXPECT_TRUE(IsBlackPawnPathFreeAndUnguarded(free.board, Sq("d4")));
    // The rook on d1 looks up the file at the squares the pawn must cross. Asked from d1 itself,
    // the same board answers true, because no square is left to cross.
    TestBoard guarded("4k3/8/8/8/3p4/8/8/K2R4 w");
    EXPECT_FALSE(IsBlackPawnPathFreeAndUnguarded(guarded.board, Sq("d4")));
    EXPECT_TRUE(IsBlackPawnPathFreeAndUnguarded(guarded.board, Sq("d1"))) << "the first rank";

    TestBoard blockers("4k3/8/8/8/3p4/3P4/8/4K3 w");
    TSmallSquareList out{};
    // The routine only fills the list, so the lambda returns a dummy 0 to give the wrapper a
    // result to pass on.
    Unchanged(blockers.board, [&] {
        ListUndefendedBlackPawnBlockers(blockers.board, out);
        return 0;
    });
    // An ASSERT, because the next line reads the first entry, which means nothing when the list is
    // empty.
    ASSERT_EQ(out.m_byCount, 1);
    EXPECT_EQ(out.m_aSquares[0], Sq("d4"));
    TestBoard defended("4k3/8/8/4p3/3p4/3P4/8/4K3 w");
    // The pawn on e5 defends d4, so nothing is listed. The list still holds d4 from the call
    // before, so a count of 0 also shows that the routine starts the list afresh instead of adding
    // to it.
    ListUndefendedBlackPawnBlockers(defended.board, out);
    EXPECT_EQ(out.m_byCount, 0);
    // The question is put with the blocker still on d4; the routine must answer as if that square
    // were empty.
    EXPECT_TRUE(WouldWhitePawnRunFreeWithoutBlocker(blockers.board, Sq("d3"), Sq("d4")));
    TestBoard twoAhead("4k3/8/8/3p4/8/3P4/8/4K3 w");
    ListUndefendedBlackPawnBlockers(twoAhead.board, out);
    ASSERT_EQ(out.m_byCount, 1) << "the white pawn two squares below, the square between empty";
    EXPECT_EQ(out.m_aSquares[0], Sq("d5"));
}

// A square screens when it lies between the king and a white line piece with nothing between that
// piece and the square. The rook on e1 reaches e4 in the first row, but the knight on e2 cuts it
// off in the second.
TEST(BlackKingZone, ScreeningAndKeyDiagonal) {
    struct Case {
        const char* fen;
        const char* square;
        bool expected;
    };
    const Case cases[] = {
        {"4k3/8/8/8/4n3/8/8/4R2K w", "e4", true},
        {"4k3/8/8/8/4n3/8/4N3/4R2K w", "e4", false},  // a knight behind it
        {"4k3/8/8/8/8/1n6/R7/7K w", "b5", false},     // a rook on a diagonal
        {"4k3/8/8/8/8/8/8/4R2K w", "e8", false},      // the king's own square
        {"4k3/8/8/1B6/8/8/8/7K w", "c6", true},       // an empty square screens too
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(IsSquareScreeningBlackKing(t.board, Sq(c.square)), c.expected) << c.fen << " " << c.square;
    }
    TestBoard t("4k3/8/8/8/8/8/8/4K3 w");
    // The pair gives the two ends of the diagonal. With the file in the low three bits, a1 is 0,
    // d4 is 27 and h8 is 63, all multiples of 9 apart; d6 is 43 and is not. The end square itself
    // counts as on the diagonal.
    const uint8_t pair[2] = {Sq("a1"), Sq("h8")};
    EXPECT_TRUE(IsSquareOnKeyDiagonal(t.board, Sq("a1"), pair));
    EXPECT_TRUE(IsSquareOnKeyDiagonal(t.board, Sq("d4"), pair));
    EXPECT_FALSE(IsSquareOnKeyDiagonal(t.board, Sq("d6"), pair));
    // h1 is 7 and a3 is 16, so their difference of 9 looks like one diagonal step although the
    // squares are on opposite edges. The expectation pins this answer down, so adding an edge test
    // to the routine would change it.
    const uint8_t wrap[2] = {Sq("h1"), Sq("a3")};  // 7 apart across the edge
    EXPECT_TRUE(IsSquareOnKeyDiagonal(t.board, Sq("a3"), wrap)) << "the wrap is not noticed";
}

// From b4 the queen reaches e7 through c5 and d6, and the rook on h7 guards it along the rank. The
// next rows each take away one condition: a knight on f5 that can take on e7, then no rook at all.
// In the last row the bishop b4 and the rook h1 both check, so only a king move is possible.
TEST(BlackKingZone, QueenNextToTheKing) {
    struct Case {
        const char* name;
        const char* fen;
        bool expected;
    };
    const Case cases[] = {
        {"no square next to the king in reach", "4k3/8/8/8/8/8/8/Q3K1R1 w", false},
        {"the queen lands on e7, guarded by the rook", "4k3/7R/8/8/1Q6/8/8/5K2 w", true},
        {"a black man takes there", "4k3/7R/8/5n2/1Q6/8/8/5K2 w", false},
        {"no other white man guards e7", "4k3/8/8/8/1Q6/8/8/5K2 w", false},
        {"double check", "4k3/8/8/8/1b6/8/1Q6/4K2r w", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        // The routine wants the queen's square, so the board is scanned for the first white queen.
        // The fallback 0 would mean a1, so each row needs a queen on the board.
        const uint8_t queen = [&] {
            for (int s = 0; s < 64; ++s)
                if (t.board.m_aBoard[s] == WHITE_QUEEN) return uint8_t(s);
            return uint8_t(0);
        }();
        EXPECT_EQ(Unchanged(t.board, [&] { return CanQueenReachGuardedSquareNextToBlackKing(t.board, queen); }), c.expected)
            << c.name;
    }
}

TEST(BlackKingZone, Patterns) {
    struct Case {
        const char* fen;
        bool expected;
    };
    // The first row is the full pattern on the h-file and the last its mirror on the a-file. The
    // two between break one condition each: a knight on g8, or the white king on e3 and thus too
    // far from g6, which it touches from f5.
    const Case nets[] = {
        {"8/5QPk/8/5K2/8/8/8/8 b", true},
        {"6n1/5QPk/8/5K2/8/8/8/8 b", false},  // g8 taken
        {"8/5QPk/8/8/8/4K3/8/8 b", false},    // the king three steps from g6
        {"8/kPQ5/8/1K6/8/8/8/8 b", true},
    };
    for (const Case& c : nets) {
        TestBoard t(c.fen);
        EXPECT_EQ(IsQueenPawnMateNetInCorner(t.board), c.expected) << c.fen;
    }
    // The answers in the table are 0 for the first rank, 1 for the a-file side, 2 for the eighth
    // rank and 255 for no side. The a-file side includes the b-file, as b4 also gives 1. Squares
    // near two edges belong to neither: b2, g7 and the corner h8 all give 255.
    struct SideCase {
        const char* fen;
        int expected;
    };
    const SideCase sides[] = {
        {"8/8/8/8/8/8/1k6/7K w", 255}, {"8/6k1/8/8/8/8/8/K7 w", 255}, {"8/8/8/8/1k6/8/8/7K w", 1},
        {"8/8/8/8/k7/8/8/7K w", 1},    {"3k4/8/8/8/8/8/8/7K w", 2},   {"7k/8/8/8/8/8/8/K7 w", 255},
        {"8/8/8/8/8/8/8/3k3K w", 0},   {"8/8/8/8/8/8/8/K2k4 w", 0},   {"8/8/8/3k4/8/8/8/7K w", 255},
    };
    for (const SideCase& c : sides) {
        TestBoard t(c.fen);
        EXPECT_EQ(int(GetBlackKingEdgeSide(t.board)), c.expected) << c.fen;
    }
}

// Four checks in a row by the same queen are needed. The routine gets only the last board and must
// look back through the moves that led to it, so the positions are reached by playing a line and
// not set up from a FEN.
TEST(BlackKingZone, PerpetualCheck) {
    TestBoard t("4k3/8/8/3q4/8/8/8/K7 b");
    TChessboard* three = PlayLine(t.board, {"Qd5-d1", "Ka1-a2", "Qd1-c2", "Ka2-a3", "Qc2-c3"});
    ASSERT_NE(three, nullptr);
    EXPECT_FALSE(IsBlackQueenGivingPerpetualCheck(*three)) << "three checks";
    // Played on from the third check, not from a new board, so the earlier three stay in the
    // history and Qc4 becomes the fourth.
    TChessboard* four = PlayLine(*three, {"Ka3-a4", "Qc3-c4"});
    ASSERT_NE(four, nullptr);
    EXPECT_TRUE(IsBlackQueenGivingPerpetualCheck(*four));

    // The first of four checks stands in the line's first position, which
    // has nothing recorded before it: too short.
    TestBoard inCheck("4k3/8/8/8/8/8/8/K2q4 w");
    TChessboard* fromCheck = PlayLine(inCheck.board, {"Ka1-a2", "Qd1-c2", "Ka2-a3", "Qc2-c3", "Ka3-a4", "Qc3-c4"});
    ASSERT_NE(fromCheck, nullptr);
    EXPECT_FALSE(IsBlackQueenGivingPerpetualCheck(*fromCheck)) << "the first check has no move before it";

    // Two queens taking turns: each check comes from the other queen.
    TestBoard two("3qk3/7q/8/8/8/8/8/K7 b");
    // Four checks again, on d1, h2, d3 and h4, but the queens alternate, so each has given only
    // two.
    TChessboard* turns =
        PlayLine(two.board, {"Qd8-d1", "Ka1-a2", "Qh7-h2", "Ka2-a3", "Qd1-d3", "Ka3-a4", "Qh2-h4"});
    ASSERT_NE(turns, nullptr);
    EXPECT_FALSE(IsBlackQueenGivingPerpetualCheck(*turns)) << "no single queen follows the king";
}

TEST(BlackKingZone, ZoneScoreAndKingSteps) {
    TestBoard t("4k3/R7/8/8/8/8/8/4K3 w");
    // One safe check (Ra8; Re7 hangs to the king); two steps out: c7 and g7
    // (+1 each); next to the king: d7, e7, f7 (+2 each).
    EXPECT_EQ(Unchanged(t.board, [&] { return int(ScoreBlackKingZone(t.board)); }), 9);

    // The king on d2 defends the knight on c3. After the step to e1 it no longer does, and the
    // rook on h3 has a clear rank to c3, which gives the 3.
    TestBoard step("4K3/8/8/8/8/2n4R/3k4/8 b");
    EXPECT_EQ(Unchanged(step.board, [&] { return int(TryBlackKingMoveTo(step.board, F("e1"), R("e1"))); }), 3)
        << "the knight on c3 hangs once the king has left d2";
    EXPECT_EQ(TryBlackKingMoveTo(step.board, F("e3"), R("e3")), 0) << "an inner target";
    // The knight on c3 covers d1, so this edge square gives 0 where e1 gave 3.
    EXPECT_EQ(TryBlackKingMoveTo(step.board, F("d1"), R("d1")), 0) << "a target Black covers";
}

}  // namespace
