// Blockade and trap tests, square control near the black king and the
// material probes: their edge cases, and the best capture value against
// the legal captures.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/predicates/blockade_tests.h"
#include "engine/predicates/material_probes.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/square_control.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(BlockadeTests, ListedFiguresAndWalledInKnights) {
    TestBoard t("k7/8/8/8/8/8/2r5/K7 w");
    EXPECT_EQ(SumDlfuFigureValuesGuardingSquare(t.board, Sq("b2")), 0) << "the heuristic is off";
    ListFigures(t.board, {"c2"});
    EXPECT_EQ(SumDlfuFigureValuesGuardingSquare(t.board, Sq("b2")), 5);
    EXPECT_EQ(SumDlfuFigureValuesGuardingSquare(t.board, Sq("c3")), 5);
    EXPECT_EQ(SumDlfuFigureValuesGuardingSquare(t.board, Sq("b3")), 0) << "next to it but not attacked";
    EXPECT_EQ(SumDlfuFigureValuesGuardingSquare(t.board, Sq("c5")), 0) << "attacked but not next to it";

    const struct {
        const char* name;
        const char* fen;
        int expected;
    } cases[] = {
        {"a knight whose jump squares hold blocked white pawns", "k7/8/8/8/1p6/1Pp5/2P5/N6K w", 1},
        {"one of them free to advance", "k7/8/8/8/1p6/1P6/2P5/N6K w", 0},
        {"one of them free to take", "k7/8/8/8/ppp5/1Pp5/2P5/N6K w", 0},
        {"a bishop walled in by blocked pawns", "k7/8/8/8/8/p1p5/P1P5/1B5K w", 1},
    };
    for (const auto& c : cases) {
        TestBoard b(c.fen);
        EXPECT_EQ(CountBlockedWhiteFigures(b.board), c.expected) << c.name;
    }

    const NamedCase secondRank[] = {
        {"a black pawn under a white knight, protected", "k7/8/8/8/8/p7/1p6/1N5K w", true},
        {"the protector pinned off its line", "8/8/8/k7/8/2p5/1p6/1N2B2K w", false},
        {"no white figure in front", "k7/8/8/8/8/p7/1p6/7K w", false},
        {"protected from the h-file side", "k7/8/8/8/8/2p5/1p6/1N5K w", true},
    };
    ExpectTable(secondRank, [](TChessboard& b, const NamedCase&) { return HasBlackPawnBlockedByWhiteFigureOnSecondRank(b); });
}

// Two distinct black pawns ahead of a white pawn: one near enough on a
// neighbouring file, one far enough up toward the b-file (the pawn on the
// a-file) or the g-file; spare white men (beyond two) widen the reach.
TEST(BlockadeTests, BlackPawnPairAheadOfSquare) {
    const SquareCase cases[] = {
        {"b3 beside, b4 above the a-pawn", "k7/8/8/8/1p6/1p6/P7/K7 w", "a2", true},
        {"one pawn is no pair", "k7/8/8/8/1p6/8/P7/K7 w", "a2", false},
        {"the second pawn a file off the b-file", "k7/8/8/2p5/8/1p6/P7/K7 w", "a2", false},
        {"spare white men reach it", "k7/8/8/2p5/8/1p6/P7/KNBR4 w", "a2", true},
        {"the first pawn two files off", "k7/8/8/8/2p5/2p5/P7/K7 w", "a2", false},
        {"away from the a-file the g-file counts", "k7/8/8/8/6p1/3p4/4P3/K7 w", "e2", true},
        {"away from the a-file the b-file does not", "k7/8/8/8/1p6/3p4/4P3/K7 w", "e2", false},
        {"pawns level with the square are not ahead", "k7/8/8/8/8/8/Pp6/7K w", "a2", false},
    };
    for (const SquareCase& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(HasBlackPawnPairAheadOfSquare(t.board, Sq(c.square)), c.expected) << c.name;
    }
}

TEST(BlockadeTests, TrappedWhiteQueen) {
    struct Case {
        const char* name;
        const char* fen;
        bool expected;
    };
    const Case cases[] = {
        {"attacked by a pawn with a free square to go", "k7/8/8/8/2p5/3Q4/8/K7 w", false},
        {"attacked, its own men on every square", "k7/8/8/8/8/1n6/PP6/QB5K w", true},
        {"not attacked", "k7/8/8/8/8/3Q4/8/K7 w", false},
        {"double check with the queen attacked", "k7/8/8/8/q7/8/1Q6/Kr6 w", true},
        {"the one free square beside the black king, uncovered", "8/8/8/8/8/knP5/P7/QB5K w", true},
        {"the one free square beside the black king, covered", "8/8/8/8/8/knP5/P7/QB1N3K w", false},
        // In check: the queen off the checker's lines falls; on them it
        // takes the checker unless Black wins the exchange there.
        {"in check from a knight, the queen attacked elsewhere", "6k1/8/8/2p5/3Q4/1n6/8/K7 w", true},
        {"the checker undefended", "r2Q4/8/7k/8/8/8/8/K7 w", false},
        {"on the checker's rank with a man between", "r1nQ4/4b3/7k/8/8/8/8/K7 w", true},
        {"only the defended checker attacks the queen, no second white attacker", "r2Q4/1b6/7k/8/8/8/8/K7 w",
         true},
        {"the same with a second white attacker of the checker", "r2Q4/1b6/1N5k/8/8/8/8/K7 w", false},
        {"the same with a second black attacker of the queen", "r2Q4/1b6/1N2n2k/8/8/8/8/K7 w", true},
        {"another man attacks the queen, the checker defended as often as attacked", "r6k/8/1nQ5/4n3/8/8/8/K7 w",
         true},
        {"the same with the checker attacked twice", "r6k/2N5/1nQ5/4n3/8/8/8/K7 w", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        uint8_t out = 7;
        EXPECT_EQ(Unchanged(t.board, [&] { return IsWhiteQueenTrapped(t.board, &out); }) != 0, c.expected) << c.name;
        // The count of the queen's attackers is written only when the
        // checker is the one attacker and wins the queen.
        EXPECT_EQ(out, std::string(c.name).rfind("only the defended checker", 0) == 0 ? 1 : 0) << c.name;
    }
    TestBoard two("k7/8/8/8/2p5/3Q3Q/8/K7 w");
    two.board.m_bPieceSquaresTracked = false;
    uint8_t out = 7;
    EXPECT_EQ(IsWhiteQueenTrapped(two.board, &out), 0) << "two queens, no tracking";
    EXPECT_EQ(out, 0);
}

// The lines a rook's or queen's cover keeps from one neighbour of the
// square it guards. Rook: d4, back to d3; e4 and d5 hold black men, so only
// the line towards c4 and b4 is asked. Queen: a4, back to b4; a3, b3 and b5
// hold black men, so only the a-file upwards is asked.
TEST(SquareControl, FreeLinesFromSquare) {
    struct Case {
        const char* name;
        const char* fen;
        bool queen;
        const char* square;
        int8_t df, dr;
        uint8_t expected;
    };
    const Case cases[] = {
        {"rook: a corner square, the lines off the board never count", "7k/8/8/8/8/8/8/7K w", false, "a1", 1, 0, 1},
        {"rook: both squares free", "7k/8/8/3n4/4p3/8/8/7K w", false, "d4", 0, -1, 1},
        {"rook: a black man on the second square", "7k/8/8/3n4/1p2p3/8/8/7K w", false, "d4", 0, -1, 0},
        {"rook: a white man on the second square", "7k/8/8/3n4/1B2p3/8/8/7K w", false, "d4", 0, -1, 1},
        {"rook: a white knight first counts, whatever lies beyond", "7k/8/8/3n4/1pN1p3/8/8/2R4K w", false, "d4", 0, -1,
         1},
        {"rook: a white bishop first that White holds", "7k/8/8/3n4/2B1p3/8/8/2R4K w", false, "d4", 0, -1, 0},
        {"rook: the same bishop a black knight can take", "7k/8/8/3n4/2B1p3/8/1n6/2R4K w", false, "d4", 0, -1, 1},
        {"rook: and a white pawn that covers it", "7k/8/8/3n4/2B1p3/1P6/1n6/2R4K w", false, "d4", 0, -1, 0},
        {"rook: the direction back is left out, its opposite asked", "7k/8/8/3p4/8/3p4/8/7K w", false, "d4", -1, 0, 1},
        {"queen: the line counts at its first square White does not attack", "7k/4R3/4R3/1p6/8/pp6/8/7K w", true, "a4",
         1, 0, 1},
        {"queen: every square of the line attacked", "4R3/4R3/4R3/1p5k/8/pp6/8/7K w", true, "a4", 1, 0, 0},
        {"queen: the queen itself on the line", "7k/Q3R3/4R3/1p6/8/pp6/8/7K w", true, "a4", 1, 0, 1},
        {"queen: another white man ends the line", "7k/4R3/B3R3/1p6/8/pp6/8/7K w", true, "a4", 1, 0, 0},
        {"queen: a black man attacks where the queen is the cheapest taker", "1n5k/4R3/4Q3/1p6/8/pp6/6B1/7K w", true,
         "a4", 1, 0, 1},
        {"queen: the same where a rook is", "1n5k/4R3/4R3/1p6/8/pp6/6B1/7K w", true, "a4", 1, 0, 0},
        {"queen: a white man first that a white pawn covers", "7k/1n6/8/Bp6/1P6/pp6/8/7K w", true, "a4", 1, 0, 0},
        {"queen: a white man first that White holds", "7k/2B5/8/Bp6/8/pp6/8/7K w", true, "a4", 1, 0, 0},
        {"queen: the same man a black knight can take", "7k/1nB5/8/Bp6/8/pp6/8/7K w", true, "a4", 1, 0, 1},
        {"queen: a corner square, the two lines on the board", "7k/8/8/8/8/8/8/6K1 w", true, "a1", 1, 1, 2},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        const uint8_t got = Unchanged(b, [&] {
            return c.queen ? CountQueenFreeLinesFromSquare(b, Sq(c.square), c.df, c.dr)
                           : CountRookFreeLinesFromSquare(b, Sq(c.square), c.df, c.dr);
        }, c.name);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(SquareControl, HeldSquaresAndRookLines) {
    TestBoard t("k7/2Q5/8/8/8/8/8/7K w");
    EXPECT_EQ(Unchanged(t.board, [&] { return CountQueenGuardedSquaresAroundSquare(t.board, Sq("a8")); }), 3);
    EXPECT_EQ(Unchanged(t.board, [&] { return CountRookHeldSquaresAroundSquare(t.board, Sq("a8")); }), 2)
        << "never a diagonal neighbour";
    // A neighbour holding the queen (the rook: a knight) counts at once,
    // with the king lifted from the centre square.
    TestBoard queen("k7/1Q6/2K5/8/8/8/8/8 b");
    EXPECT_EQ(Unchanged(queen.board, [&] { return CountQueenGuardedSquaresAroundSquare(queen.board, Sq("a8")); }), 3);
    TestBoard knight("k7/N7/1K6/8/8/8/8/8 w");
    EXPECT_EQ(Unchanged(knight.board, [&] { return CountRookHeldSquaresAroundSquare(knight.board, Sq("a8")); }), 2);
    // a2 is not attacked and its side lines are shut (b1, b2, b3): the
    // queen's rule goes on to the line beyond it, open up the a-file.
    TestBoard file("7k/8/8/8/8/1p6/1p6/qn2K3 w");
    EXPECT_EQ(Unchanged(file.board, [&] { return CountQueenGuardedSquaresAroundSquare(file.board, Sq("a1")); }), 1);
    // An undefended white knight on a2 that Black cannot take does not shut
    // the line either.
    TestBoard knightOnFile("7k/8/8/8/8/1n6/Np6/qn2K3 w");
    EXPECT_EQ(Unchanged(knightOnFile.board, [&] { return CountQueenGuardedSquaresAroundSquare(knightOnFile.board, Sq("a1")); }), 1);
    // The same with a3 taken by a black man: nothing beyond a2.
    TestBoard shut("7k/8/8/8/p7/pp6/1p6/qn2K3 w");
    EXPECT_EQ(Unchanged(shut.board, [&] { return CountQueenGuardedSquaresAroundSquare(shut.board, Sq("a1")); }), 0);

    const NamedCase rooks[] = {
        {"rook next to the king on its rank, Black takes it", "3Rk3/8/8/8/8/8/8/K7 b", false},
        {"the same rook defended", "3Rk3/8/8/B7/8/8/8/K7 b", true},
        {"the next file open to the rank beyond the king, that square held", "8/8/3p4/4k3/8/8/8/K2R4 w", true},
        {"the next file shut before the king's rank", "8/8/3p4/4k3/3p4/8/8/K2R4 w", false},
        {"the next rank open to the file beyond the king", "8/8/8/8/4k3/R7/8/K7 w", true},
        {"the king on the edge: the walk ends on the king's own rank", "4k3/8/8/8/8/8/8/K2R4 w", true},
        {"a rook diagonally next to the king that Black takes is passed over", "4k3/3R4/8/8/8/8/8/K7 b", false},
        {"the same rook with White to move", "4k3/3R4/8/8/8/8/8/K7 w", true},
        {"double check: the rook beside the king is covered through the king's square", "3Rk2R/8/8/8/8/8/8/K7 b",
         true},
    };
    ExpectTable(rooks, [](TChessboard& b, const NamedCase&) { return HasWhiteRookControllingBlackKingLines(b); });

    const NamedCase centre[] = {
        {"c6, d6, d5, c5 guard the four centre squares", "k7/8/2pp4/2pp4/8/8/8/K7 w", true},
        {"three of them and one of c4, c5, f4, f5", "k7/8/2p2p2/3p4/8/8/8/K7 w", false},
        {"three of them and two more", "k7/8/3pp3/4p3/8/8/8/K7 w", true},
        {"no black pawns", "k7/8/8/8/8/8/8/K7 w", false},
        {"three and two more, the king behind them", "3k4/8/3pp3/4p3/8/8/8/K7 w", true},
        {"the same with d6 pinned on its file: its captures do not count", "3k4/8/3pp3/4p3/8/8/8/K2R4 w", false},
    };
    ExpectTable(centre, [](TChessboard& b, const NamedCase&) { return DoBlackPawnsGuardCentre(b); });
}

// The best capture value against the legal captures (White to move, not
// in check: the most valuable black figure some legal move takes).
TEST(MaterialProbesOracle, BestCaptureValueMeetsTheLegalCaptures) {
    ForEachOracleNode([](TChessboard& b) {
        if (!b.IsWhiteToMove() || b.m_chWhiteChecker >= 0) return;
        SCOPED_TRACE(NodeText(b));
        uint8_t best = 0;
        for (const TMove& m : LegalMoves(b)) {
            const uint8_t taken = b.m_aBoard[m.m_byTo];
            if ((taken & COLOUR_BLACK) && (taken & KIND_MASK) >= KIND_BISHOP)
                best = std::max(best, PieceValueByKind[taken & KIND_MASK]);
        }
        EXPECT_EQ(Unchanged(b, [&] { return GetBestWhiteCaptureValue(b); }), best);
    });
}

TEST(MaterialProbes, BestCaptureValue) {
    struct Case {
        const char* name;
        const char* fen;
        int expected;
    };
    const Case cases[] = {
        {"a queen only a pinned rook could take", "k7/2q5/8/4b3/8/2R5/8/K7 w", 0},
        {"in check from a knight a bishop takes; a defended rook beside the king", "k7/8/8/8/8/1np5/1r6/K2B4 w", 3},
        {"in check from a pawn taken en passant", "k7/8/5p2/3Pp3/5K2/8/8/8 w - e6", 1},
        {"only pawns to take", "k7/8/8/8/8/1p6/P7/K7 w", 0},
        {"double check: the bishop may not take a checker", "k3r3/8/8/8/8/3n4/8/1B2K3 w", 0},
        {"single check: the bishop takes the checker", "k7/8/8/8/8/3n4/8/1B2K3 w", 3},
        {"a checker nobody takes: the free man beside the king", "k3r3/8/8/8/8/8/8/3nK3 w", 3},
        {"the same checker taken by a bishop", "k3r3/8/8/8/B7/8/8/3nK3 w", 5},
        {"en passant that bares the king to a bishop", "k7/2b5/8/3Pp3/5K2/8/8/8 w - e6", 0},
        {"en passant by the pawn on the right", "k7/8/5p2/4pP2/3K4/8/8/8 w - e6", 1},
        {"Black to move, White in check elsewhere: only the king takes", "r6k/8/8/8/3q4/8/1B6/K7 b", 0},
        {"Black to move, White not in check: the bishop takes", "7k/8/8/8/3q4/8/1B6/K7 b", 9},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(GetBestWhiteCaptureValue(t.board), c.expected) << c.name;
    }
    TestBoard black("k7/8/8/8/8/8/1Q6/K7 b");
    EXPECT_EQ(GetBestBlackCaptureValue(black.board), 0);
    TestBoard takes("k7/1Q6/8/8/8/8/8/K7 b");
    EXPECT_EQ(GetBestBlackCaptureValue(takes.board), 9) << "in check, the king takes the checker";
}

bool RejectAll(TChessboard*) { return false; }

TEST(MaterialProbes, GainSearch) {
    TestBoard promotion("k7/6P1/8/8/8/8/8/K7 w");
    EXPECT_TRUE(SearchWhiteMaterialGainWithTest(promotion.board, 1, 0)) << "a queen promotion gains 9 - 2";
    EXPECT_TRUE(SearchWhiteMaterialGainWithTest(promotion.board, 1, -5)) << "7 - 5 reaches two points";
    EXPECT_FALSE(SearchWhiteMaterialGainWithTest(promotion.board, 1, -6)) << "7 - 6 does not";
    auto& test = promotion.board.m_pSearchContext->m_pfnPositionTest;
    test = &RejectAll;
    EXPECT_FALSE(SearchWhiteMaterialGainWithTest(promotion.board, 1, 0)) << "the position test refuses";
    test = nullptr;

    // Black takes a white pawn on the seventh rank: the balance falls by 2.
    TestBoard seventh("7k/6P1/8/8/8/8/R7/K7 b");
    EXPECT_FALSE(SearchWhiteMaterialGainWithTest(seventh.board, 2, 3));
    EXPECT_TRUE(SearchWhiteMaterialGainWithTest(seventh.board, 2, 4));

    // Black's best reply capture counts against the gain.
    TestBoard recaptured("k7/8/4n3/8/3r4/8/8/3Q3K w");
    EXPECT_FALSE(SearchWhiteMaterialGainWithTest(recaptured.board, 1, 0)) << "the knight takes the queen back";
    TestBoard free("k7/8/8/8/3r4/8/8/3Q3K w");
    EXPECT_TRUE(SearchWhiteMaterialGainWithTest(free.board, 1, 0));

    // Black's rook takes White's last man: the make-move rules that reply an
    // escape, which ends the branch whatever the other replies allow.
    TestBoard escape("R7/8/8/r7/8/2K5/8/k7 b");
    EXPECT_FALSE(SearchWhiteMaterialGainWithTest(escape.board, 2, 7));

    TestBoard stalemate("7k/5Q2/6K1/8/8/8/8/8 b");
    EXPECT_FALSE(SearchWhiteMaterialGainWithTest(stalemate.board, 2, 0));
    TestBoard mate("7k/6Q1/6K1/8/8/8/8/8 b");
    EXPECT_TRUE(SearchWhiteMaterialGainWithTest(mate.board, 2, 0));
}

// A test that accepts only positions at least three half-moves below the
// start: the gain must be carried through Black's reply to White's next move.
int16_t gAcceptFrom = 0;
bool AcceptDeepOnly(TChessboard* b) { return b->m_shPliesLeft <= gAcceptFrom; }

TEST(MaterialProbes, GainSearchGoesDeeper) {
    TestBoard t("k7/8/8/8/3r4/8/8/3Q3K w");
    gAcceptFrom = int16_t(t.board.m_shPliesLeft - 3);
    t.board.m_pSearchContext->m_pfnPositionTest = &AcceptDeepOnly;
    EXPECT_FALSE(SearchWhiteMaterialGainWithTest(t.board, 1, 0));
    EXPECT_TRUE(SearchWhiteMaterialGainWithTest(t.board, 3, 0));
    t.board.m_pSearchContext->m_pfnPositionTest = nullptr;
}

}  // namespace
