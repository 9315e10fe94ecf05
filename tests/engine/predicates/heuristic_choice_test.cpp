// Scans and predicates of the heuristic choice: line mobility, material,
// pressure on the black king, the SH_DONTLETFIGUREUNBLOCK list upkeep and
// square choice, and the small position tests; their edge cases.
#include <gtest/gtest.h>

#include <vector>

#include "engine/predicates/blocked_figure_choice.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/heuristics/heuristic_choice_tests.h"
#include "engine/predicates/line_mobility.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/winning_captures.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"

namespace {

TEST(LineMobility, CountsAndFinders) {
    TestBoard rook("7k/8/3p4/8/3R4/8/8/K7 w");
    EXPECT_EQ(CountOrthogonalMobilityForWhite(rook.board, Sq("d4")), 12) << "2 up to the black pawn, 10 elsewhere";
    EXPECT_EQ(CountOrthogonalMobilityForBlack(rook.board, Sq("d4")), 11) << "its own pawn not counted";
    EXPECT_EQ(CountDiagonalMobilityForWhite(rook.board, Sq("d4")), 12);

    TestBoard diagonal("k7/8/8/8/3B4/8/1p6/7K w");
    EXPECT_EQ(FindWhitePieceOnDiagonals(diagonal.board, Sq("a1")), Sq("d4")) << "the black pawn is passed over";
    TestBoard bare("k7/8/8/8/8/8/8/K7 w");
    EXPECT_EQ(FindWhiteQueenOrRookSquare(bare.board), NO_SQUARE);
    TestBoard heavy("k7/8/8/8/8/8/8/K1R1Q3 w");
    EXPECT_EQ(FindWhiteQueenOrRookSquare(heavy.board), Sq("e1")) << "the queen first";
    heavy.board.m_bPieceSquaresTracked = false;
    EXPECT_EQ(FindWhiteQueenOrRookSquare(heavy.board), Sq("e1")) << "the queen first, by the scan";
    TestBoard rookOnly("k7/8/8/8/8/8/8/K1R5 w");
    EXPECT_EQ(FindWhiteQueenOrRookSquare(rookOnly.board), Sq("c1"));
    rookOnly.board.m_bPieceSquaresTracked = false;
    EXPECT_EQ(FindWhiteQueenOrRookSquare(rookOnly.board), Sq("c1"));

    // A bishop's reach counts the first man of the other colour at the end.
    TestBoard bishop("7k/8/8/8/3b4/8/5P2/K7 w");
    EXPECT_EQ(CountDiagonalMobilityForBlack(bishop.board, Sq("d4")), 11) << "a1 and f2 counted, h8 not";
    EXPECT_EQ(CountDiagonalMobilityForWhite(bishop.board, Sq("d4")), 10) << "h8 counted, a1 and f2 not";

    TestBoard material("k7/8/8/8/8/8/8/KRRQQ3 w");
    EXPECT_EQ(WhiteFigureMaterial(material.board), 28);
    EXPECT_EQ(BlackFigureMaterial(material.board), 0);
    uint8_t figures, pawns, whiteFigures, whitePawns;
    TestBoard mixed("k7/p7/8/8/8/8/PP6/KB6 w");
    CountFiguresAndPawns(mixed.board, figures, pawns, whiteFigures, whitePawns);
    EXPECT_EQ(figures, 3);
    EXPECT_EQ(pawns, 3);
    EXPECT_EQ(whiteFigures, 2);
    EXPECT_EQ(whitePawns, 2);
}

TEST(LineMobility, BlackPieceEnPrise) {
    struct Case {
        const char* name;
        const char* fen;
        const char* expected;  // "" none
    };
    const Case cases[] = {
        {"a rook attacked by a knight", "k7/8/8/8/3r4/8/2N5/K7 w", "d4"},
        {"a knight attacked once, its king beside it", "8/8/3k4/3n4/8/8/8/K2R4 w", ""},
        {"the same attacked twice", "8/8/3k4/3n4/8/8/B7/K2R4 w", "d5"},
        {"a defended knight attacked by a rook", "8/8/2pk4/3n4/8/8/8/K2R4 w", ""},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return FindBlackPieceEnPrise(t.board); }), *c.expected ? Sq(c.expected) : NO_SQUARE)
            << c.name;
    }
    TestBoard queen("k7/8/8/8/3q4/8/1B6/K7 w");
    EXPECT_EQ(FindBlackPieceEnPrise(queen.board), Sq("d4"));
    queen.board.m_nHeuristics |= SH_SWEEPINGWHITEROOK;
    EXPECT_EQ(FindBlackPieceEnPrise(queen.board), NO_SQUARE) << "only rooks count under the sweeping rook";
}

TEST(LineMobility, HeavyPieceAndOwnNeighbours) {
    const NamedCase twoLines[] = {
        {"a rook two files away, its file open to the king's rank", "8/8/8/4k3/8/8/8/K1R5 w", true},
        {"the same file shut", "8/8/8/4k3/2p5/8/8/K1R5 w", false},
        {"a queen two ranks away on the king's file", "8/8/8/4k3/4p3/4Q3/8/K7 w", true},
        {"a rook two ranks away, its rank open to the king's file", "8/8/8/4k3/8/R7/8/K7 w", true},
        {"the same rank shut", "8/8/8/4k3/8/R1p5/8/K7 w", false},
        {"a black rook does not count", "8/8/8/4k3/8/r7/8/K7 w", false},
        // Two files and two ranks away: only the file is asked, and c4 shuts it.
        {"two files away with the file shut, the rank open", "8/8/8/4k3/2p5/2R5/8/K7 w", false},
    };
    ExpectTable(twoLines, [](TChessboard& b, const NamedCase&) { return HasWhiteHeavyPieceTwoLinesFromBlackKing(b); });
    const NamedCase neighbours[] = {
        {"a king in the corner with a pawn beside it", "k7/p7/8/8/8/8/P7/K7 w", false},
        {"the same on the edge off the corner", "8/k7/p7/8/8/8/P7/K7 w", true},
        {"two black men beside the king", "8/k7/pp6/8/8/8/P7/K7 w", false},
        {"White has a rook", "8/k7/p7/8/8/8/P7/KR6 w", false},
        {"White has two minor pieces", "8/k7/p7/8/8/8/P7/KBN5 w", false},
        {"White has no pawn", "8/k7/p7/8/8/8/8/KB6 w", false},
    };
    ExpectTable(neighbours, [](TChessboard& b, const NamedCase&) { return HasBlackKingFewOwnNeighbours(b); });
}

TEST(KingPressure, Scores) {
    TestBoard king("8/8/8/8/4k3/8/4K3/8 w");
    EXPECT_EQ(ScoreWhitePressureOnBlackKing(king.board), 5);
    // The queen scores its rank and file (b1-g1 6, a2-a8 7) and its
    // diagonal (c3 and d4 next to the king 2 each, the others 1: 9); the
    // white king four steps away 3.
    TestBoard queen("8/8/8/8/8/3k4/8/Q6K w");
    EXPECT_EQ(ScoreWhitePressureOnBlackKing(queen.board), 13 + 9 + 3);
    // A white pawn in the box around the black king adds one (the king 4).
    TestBoard pawn("8/8/8/8/4k3/8/3P4/7K w");
    EXPECT_EQ(ScoreWhitePressureOnBlackKing(pawn.board), 4 + 1);
    // b5, c5 1 each, d5 2 (next to the king), e5 1 (the king, no adjacency
    // point); a4-a2 3, the white king on a1 nothing; a6-a8 3.
    TestBoard rook("8/8/8/R3k3/8/8/8/K7 b");
    EXPECT_EQ(ScoreWhiteOrthogonalLines(rook.board, 0, 4), 11);
    TestBoard knight("8/8/8/8/8/2k5/8/N6K w");
    EXPECT_EQ(ScoreWhitePressureOnBlackKing(knight.board), 4 + 7 - 5) << "two targets, each 2; the king 5 steps away";
    // Black's own rook: a black man next to its king adds 1 and ends the walk.
    TestBoard black("8/8/8/8/8/8/3pk3/3r3K w");
    EXPECT_EQ(ScoreBlackOrthogonalLines(black.board, 3, 0), 3 + 6 + 1);
    // b2 1, c3 2 (next to the king), d4 the king 1 and the walk ends.
    TestBoard diagonal("8/8/8/8/3k4/8/8/B6K w");
    EXPECT_EQ(ScoreWhiteDiagonalLines(diagonal.board, 0, 0), 4);
    // d4 and f4 next to the king 2 each, h8 a white man 1: 5 + 3 + 4 + 3.
    TestBoard blackDiagonal("7K/8/8/4b3/4k3/8/8/8 w");
    EXPECT_EQ(ScoreBlackDiagonalLines(blackDiagonal.board, 4, 4), 15);
}

TEST(DontLetFigureUnblockList, RemoveAndKeep) {
    TestBoard t("k7/8/2n5/1r6/1b6/8/8/K7 w");
    ListFigures(t.board, {"b5", "b4", "c6"});
    TSearchContext& c = *t.board.m_pSearchContext;
    RemoveDontLetFigureUnblockSquare(t.board, 2);
    EXPECT_EQ(c.m_byDLFUCount, 2) << "the last entry: nothing moves";
    EXPECT_EQ(c.m_aDLFUSquares[1], Sq("b4"));
    uint8_t own = 2;
    RemoveDontLetFigureUnblockSquare(t.board, 0, &own);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(c.m_byDLFUCount, 2) << "the caller's count was lowered";
    EXPECT_EQ(c.m_aDLFUSquares[0], Sq("b4"));
    EXPECT_EQ(t.board.m_aDLFUBoardSquares[0], Sq("b4"));

    // A full list: the last entry moves down in all three arrays.
    TestBoard full("7K/8/8/8/nnnnnnnn/8/8/k7 w");
    ListFigures(full.board, {"a4", "b4", "c4", "d4", "e4", "f4", "g4", "h4"});
    TSearchContext& fc = *full.board.m_pSearchContext;
    for (uint8_t i = 0; i < 8; ++i) fc.m_aDLFUOriginSquares[i] = uint8_t(40 + i);  // root squares of a line
    RemoveDontLetFigureUnblockSquare(full.board, 6);
    EXPECT_EQ(fc.m_byDLFUCount, 7);
    EXPECT_EQ(fc.m_aDLFUSquares[6], Sq("h4"));
    EXPECT_EQ(fc.m_aDLFUOriginSquares[6], 47);
    EXPECT_EQ(full.board.m_aDLFUBoardSquares[6], Sq("h4"));

    TestBoard keep("k7/8/2n5/1r6/1b6/8/8/K7 w");
    ListFigures(keep.board, {"b5", "c6", "b4"});
    KeepOnlyDontLetFigureUnblockSquare(keep.board, Sq("b4"));
    EXPECT_EQ(keep.board.m_pSearchContext->m_byDLFUCount, 1);
    EXPECT_EQ(keep.board.m_aDLFUBoardSquares[0], Sq("b4"));
    for (int i = 1; i < 8; ++i) EXPECT_EQ(keep.board.m_aDLFUBoardSquares[i], NO_SQUARE) << i;

    EXPECT_TRUE(IsSquareNextToDontLetFigureUnblockSquare(keep.board, Sq("c3")));
    EXPECT_FALSE(IsSquareNextToDontLetFigureUnblockSquare(keep.board, Sq("d3")));
    keep.board.m_nHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
    EXPECT_FALSE(IsSquareNextToDontLetFigureUnblockSquare(keep.board, Sq("b4"))) << "the heuristic is off";
}

TEST(DontLetFigureUnblockList, StillBlocked) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        bool expected;
    };
    const Case cases[] = {
        {"the king shuts the rook's last square; the knight's jumps held", "n4k1r/2p4p/1p6/8/8/8/8/K7 b", "Kf8-g8", true},
        {"one jump square of the knight open", "n4k1r/2p4p/8/8/8/8/8/K7 b", "Kf8-g8", false},
        {"the king lands next to the rook only diagonally", "n4k1r/2p4p/1p6/8/8/8/8/K7 b", "Kf8-g7", false},
        {"the listed rook itself moved", "n4k1r/2p5/1p6/8/8/8/8/K7 b", "Rh8-h7", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        ListFigures(t.board, {"a8", "h8"});
        TChessboard* p = Play(t.board, c.move);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(AreListedBlackFiguresStillBlocked(*p), c.expected) << c.name;
    }
    // A listed bishop: the last move must land diagonally next to it.
    const Case bishop[] = {
        {"the king shuts the bishop's last diagonal square", "b1k5/8/8/8/8/8/8/7K b", "Kc8-b7", true},
        {"the king lands next to it on the rank", "b1k5/1p6/8/8/8/8/8/7K b", "Kc8-b8", false},
    };
    for (const Case& c : bishop) {
        TestBoard t(c.fen);
        ListFigures(t.board, {"a8"});
        TChessboard* p = Play(t.board, c.move);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(AreListedBlackFiguresStillBlocked(*p), c.expected) << c.name;
    }
    // The rook is still shut in, but the listed knight was taken on the way.
    TestBoard taken("n4k1r/2p4p/1p6/8/4B3/8/8/K7 b");
    ListFigures(taken.board, {"a8", "h8"});
    TChessboard* after = PlayLine(taken.board, {"Kf8-e8", "Be4:a8", "Ke8-f8", "Ka1-a2", "Kf8-g8"});
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(AreListedBlackFiguresStillBlocked(*after)) << "a listed figure taken";
    TestBoard none("b1k5/8/8/8/8/8/8/7K b");
    TChessboard* p = Play(none.board, "Kc8-b7");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(AreListedBlackFiguresStillBlocked(*p)) << "an empty list";
}

TEST(DontLetFigureUnblockChoice, SquaresAndSummary) {
    TestBoard none("k7/pp6/8/8/8/8/8/K6R w");
    uint8_t out[8];
    EXPECT_EQ(ChooseDontLetFigureUnblockSquares(none.board, out, false), 0) << "no black figures";
    TSearchContext& c = *none.board.m_pSearchContext;
    EXPECT_TRUE(c.m_bDLFUListAtRoot);
    EXPECT_EQ(c.m_byBlockedFigureCount, 0);
    EXPECT_EQ(c.m_byUnblockedBlackFigures, 0);

    // A rook shut in by its own men, no free queen and no rook with a safe move.
    TestBoard rook("rn5k/p7/8/8/8/8/8/K5R1 w");
    const uint8_t n = ChooseDontLetFigureUnblockSquares(rook.board, out, false);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(out[0], Sq("a8"));
    EXPECT_EQ(rook.board.m_pSearchContext->m_byBlockedFigureCount, 1);
    EXPECT_EQ(rook.board.m_pSearchContext->m_byBlockedBlackRooks, 1);

    // A bishop whose one diagonal neighbour holds a white pawn that another
    // white pawn guards from below: that way is shut, and the bishop listed.
    TestBoard walled("b6k/1P6/2P5/8/8/8/8/K7 w");
    ASSERT_EQ(ChooseDontLetFigureUnblockSquares(walled.board, out, false), 1);
    EXPECT_EQ(out[0], Sq("a8"));
    TestBoard takes("b6k/1P6/8/8/8/8/8/K7 w");
    EXPECT_EQ(ChooseDontLetFigureUnblockSquares(takes.board, out, false), 0) << "the bishop takes the lone pawn";

    // After an illegal black move: 0, and the list stays as it was.
    TestBoard after("rn5k/p7/8/8/8/8/8/K5R1 b");
    ListFigures(after.board, {"b8"});
    const uint8_t countBefore = after.board.m_pSearchContext->m_byDLFUCount;
    EXPECT_EQ(ChooseDontLetFigureUnblockSquaresAfterBlackMove(after.board, ParsedMove("Kh8-g8", false)), 0);
    EXPECT_EQ(after.board.m_pSearchContext->m_byDLFUCount, countBefore);
    EXPECT_EQ(after.board.m_pSearchContext->m_aDLFUSquares[0], Sq("b8"));
}

// With the forcing-line extension, a list of figures next to the black
// king takes every other black figure (but the piece of Black's one
// defence); a list with a figure away from the king stays as it is.
TEST(DontLetFigureUnblockChoice, ForcingLineExtension) {
    const struct {
        const char* name;
        const char* fen;
        uint8_t plain, extended;
    } rows[] = {
        {"the rook shut in beside its king", "krn5/pp6/8/8/8/8/8/K5R1 w", 1, 2},
        {"the rook away from its king", "rn5k/p7/8/8/8/8/8/K5R1 w", 1, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        uint8_t out[8];
        TestBoard plain(r.fen);
        EXPECT_EQ(ChooseDontLetFigureUnblockSquares(plain.board, out, false), r.plain);
        TestBoard extended(r.fen);
        EXPECT_EQ(ChooseDontLetFigureUnblockSquares(extended.board, out, true), r.extended);
    }
}

TEST(DontLetFigureUnblockChoice, ExtraSquaresClearedOnEveryCall) {
    TestBoard t("k7/pr6/8/8/8/8/P7/KQ6 w");
    TSearchContext& c = *t.board.m_pSearchContext;
    c.m_DLFUExtraSquares.AddUnique(Sq("b7"));
    c.m_bDLFUExtraWithMobilePawn = true;
    const uint8_t none[1] = {NO_SQUARE};
    ChooseDontLetFigureUnblockExtraSquares(t.board, none, 0);
    EXPECT_EQ(c.m_DLFUExtraSquares.m_byCount, 0) << "a lone queen with pawns ends the call at its gate";
    EXPECT_FALSE(c.m_bDLFUExtraWithMobilePawn);
}

TEST(DontLetFigureUnblockChoice, SupportingTests) {
    TestBoard hemmed("r1b4k/p7/8/8/8/8/8/K7 w");
    EXPECT_TRUE(IsBlackRookHemmedIn(hemmed.board, 0, 7)) << "b8 empty, a black man beyond it";
    TestBoard open("r6k/8/8/8/8/8/8/K7 w");
    EXPECT_FALSE(IsBlackRookHemmedIn(open.board, 0, 7)) << "two empty neighbours";
    TestBoard white("rN5k/p7/8/8/8/8/8/K7 w");
    EXPECT_FALSE(IsBlackRookHemmedIn(white.board, 0, 7)) << "a white man beside it";

    bool blocked[64] = {};
    blocked[Sq("c3")] = true;
    TestBoard map("k7/8/8/8/8/2b5/8/K7 w");
    EXPECT_TRUE(IsSquareNextToBlockedFigure(map.board, F("d4"), R("d4"), blocked));
    EXPECT_FALSE(IsSquareNextToBlockedFigure(map.board, F("d3"), R("d3"), blocked)) << "a bishop steps diagonally";

    TestBoard pawns("k7/8/8/3P4/8/8/8/K7 w");
    EXPECT_TRUE(IsPawnBetweenSquares(pawns.board, 3, 0, 3, 7));
    EXPECT_FALSE(IsPawnBetweenSquares(pawns.board, 3, 0, 3, 4)) << "the end squares are not between";

    TSquareList targets{};
    TestBoard knight("k7/8/8/8/8/8/8/n5K1 w");
    Unchanged(knight.board, [&] {
        ListBlackPieceTargetSquares(knight.board, targets, Sq("a1"));
        return 0;
    });
    EXPECT_EQ(targets.m_byCount, 2) << "after a white pass: b3 and c2";
}

// A black figure that stands between the key white figure and the black
// king on that figure's kind of line: a knight or rook on a bishop's
// diagonal, a knight or bishop on a rook's file or rank.
TEST(DontLetFigureUnblockChoice, FigureBlockingTheKeyWhiteFigure) {
    const struct {
        const char* name;
        const char* fen;
        bool keyIsRook;
        const char *key, *square;
        bool heuristic, expected;
    } rows[] = {
        {"knight on the bishop's diagonal", "7k/8/8/8/3n4/8/8/B5K1 w", false, "a1", "d4", true, true},
        {"rook on the bishop's diagonal", "7k/8/8/8/3r4/8/8/B5K1 w", false, "a1", "d4", true, true},
        {"a bishop never blocks a bishop", "7k/8/8/8/3b4/8/8/B5K1 w", false, "a1", "d4", true, false},
        {"the setting off", "7k/8/8/8/3n4/8/8/B5K1 w", false, "a1", "d4", false, false},
        {"beyond the king, not between", "8/6n1/8/4k3/8/8/8/B5K1 w", false, "a1", "g7", true, false},
        {"bishop on the rook's rank", "R2b3k/8/8/8/8/8/8/6K1 w", true, "a8", "d8", true, true},
        {"knight on the rook's rank", "R2n3k/8/8/8/8/8/8/6K1 w", true, "a8", "d8", true, true},
        {"a rook never blocks a rook", "R2r3k/8/8/8/8/8/8/6K1 w", true, "a8", "d8", true, false},
        {"a knight on a diagonal does not block a rook", "7k/8/8/8/3n4/8/8/R5K1 w", true, "a1", "d4", true, false},
    };
    for (const auto& r : rows) {
        TestBoard t(r.fen);
        t.board.m_nHeuristics = r.heuristic ? uint32_t(SH_KEYWHITEFIGURE) : 0u;
        t.board.m_pSearchContext->m_bKeyWhiteFigureIsRook = r.keyIsRook;
        t.board.m_pSearchContext->m_byKeyWhiteFigureSquare = Sq(r.key);
        EXPECT_EQ(DoesBlackFigureBlockKeyWhiteFigureLine(t.board, F(r.square), R(r.square)), r.expected) << r.name;
    }
}

// A white move after which no black defence escapes: Rh8 mates or every
// reply is met; with one half-move left there is no line to force.
TEST(DontLetFigureUnblockChoice, ForcingLineMove) {
    for (const uint16_t plies : {uint16_t(1), uint16_t(3)}) {
        TestBoard t("k7/8/1K6/8/8/8/8/7R w", plies);
        t.board.m_shPliesLeft = plies;
        t.board.m_shPliesTotal = plies;
        TMove out{};
        EXPECT_EQ(FindWhiteForcingLineMove(t.board, out), plies > 1) << plies;
    }
}

// Can a black figure move to a square Black guards (not one a white pawn
// takes on)? The king needs a neighbour another black piece guards and
// White does not attack.
TEST(DontLetFigureUnblockChoice, BlackFigureReachesAGuardedSquare) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        bool expected;
    } rows[] = {
        {"Ra8-g8 next to the king", "r6k/8/8/8/8/8/8/K7 w", "a8", true},
        {"nothing the rook reaches is guarded", "r7/8/8/8/4k3/8/8/K7 w", "a8", false},
        {"g8 guarded but a white pawn on f7 takes there", "r6k/5P2/8/8/8/8/8/K7 w", "a8", false},
        {"Ne5-f7 next to the king", "6k1/8/8/4n3/8/8/8/K7 w", "e5", true},
        {"the king with a rook guarding g7 and g8", "7k/8/8/8/8/8/8/K5r1 w", "h8", true},
        {"the king alone", "7k/8/8/8/8/8/8/K7 w", "h8", false},
    };
    for (const auto& r : rows) {
        TestBoard t(r.fen);
        EXPECT_EQ(CanBlackFigureReachGuardedSquare(t.board, Sq(r.square)), r.expected) << r.name;
    }
}

TEST(HeuristicChoiceTests, PatternFrozenAndFlags) {
    TestBoard q("6k1/8/8/8/8/2Q5/8/K1r5 w");
    uint8_t pattern[72];
    std::fill(pattern, pattern + 8, NO_SQUARE);
    pattern[0] = Sq("c3");
    pattern[1] = Sq("d4");
    pattern[4] = Sq("c1");
    std::copy(q.board.m_aBoard, q.board.m_aBoard + 64, pattern + 8);
    EXPECT_TRUE(MatchesQueenRookPattern(q.board, pattern));
    TestBoard listed("6k1/8/8/8/3Q4/8/8/K1r5 w");
    EXPECT_TRUE(MatchesQueenRookPattern(listed.board, pattern)) << "the queen on another listed square";
    TestBoard moved("6k1/8/8/8/8/8/3Q4/K1r5 w");
    EXPECT_FALSE(MatchesQueenRookPattern(moved.board, pattern)) << "the queen on an unlisted square";
    // The squares would match (c1 is a listed rook square, d4 a listed
    // queen square), but the material does not.
    TestBoard noRook("6k1/8/8/8/8/2Q5/8/K7 w");
    EXPECT_FALSE(MatchesQueenRookPattern(noRook.board, pattern)) << "Black without a rook";
    TestBoard twoQueens("6k1/8/8/8/3Q4/2Q5/8/K1r5 w");
    EXPECT_FALSE(MatchesQueenRookPattern(twoQueens.board, pattern)) << "two white queens";

    TestBoard frozen("8/8/8/8/8/4k3/4p3/K7 w");
    EXPECT_FALSE(IsBlackPieceFrozen(frozen.board, Sq("e2"))) << "the square below is empty";
    TestBoard onKing("8/8/8/8/8/8/4p3/K3k3 w");
    EXPECT_TRUE(IsBlackPieceFrozen(onKing.board, Sq("e2"))) << "a pawn standing on its king";
    TestBoard capture("8/8/8/8/8/8/4p3/K2Bk3 w");
    EXPECT_FALSE(IsBlackPieceFrozen(capture.board, Sq("e2"))) << "it can take the bishop";

    TestBoard wrong("k7/8/8/8/8/8/7P/K4B2 w");
    UpdateWrongBishopFlag(wrong.board);
    EXPECT_TRUE(wrong.board.m_shBoardFlags & BF_WRONG_BISHOP) << "light bishop, h-pawn: h8 is dark";
    TestBoard right("7k/8/8/8/8/8/P7/K4B2 w");
    right.board.m_shBoardFlags |= BF_WRONG_BISHOP;
    UpdateWrongBishopFlag(right.board);
    EXPECT_FALSE(right.board.m_shBoardFlags & BF_WRONG_BISHOP) << "a-pawn: a8 is light";

    // Attacked black figures: mode set counts defenders, mode clear asks
    // for a figure beside the white king whether Black guards it.
    const struct {
        const char* name;
        const char* fen;
        bool counted, plain;
    } attacked[] = {
        {"an undefended knight a rook attacks", "4k3/8/8/3n4/8/8/8/K2R4 w", true, true},
        {"nothing attacked", "4k3/8/8/3n4/8/8/8/K7 w", false, false},
        {"the knight defended by a pawn", "4k3/8/4p3/3n4/8/8/8/K2R4 w", false, true},
        {"defended by its king, attacked once", "4k3/3n4/8/8/8/8/8/K2R4 w", false, true},
        {"defended by its king, attacked twice", "4k3/3n4/8/1B6/8/8/8/K2R4 w", true, true},
        {"beside the white king, Black guards it", "4k3/8/8/8/8/2p5/1n6/K7 w", false, false},
        {"beside the white king, a rook takes it too", "1R2k3/8/8/8/8/2p5/1n6/K7 w", false, true},
    };
    for (const auto& c : attacked) {
        TestBoard t(c.fen);
        EXPECT_EQ(HasAttackedBlackFigure(t.board, true), c.counted) << c.name;
        EXPECT_EQ(HasAttackedBlackFigure(t.board, false), c.plain) << c.name;
    }

    TestBoard full("k7/pppppppp/8/8/8/8/8/K7 w");
    ListFigures(full.board, {"a7", "b7", "c7", "d7", "e7", "f7", "g7", "h7"});
    EXPECT_EQ(AddBlackPawnsToDontLetFigureUnblockList(full.board), 0) << "the list is full";
    TestBoard figures("k7/p7/8/3n4/8/8/1r6/K7 w");
    EXPECT_EQ(AddBlackFiguresToDontLetFigureUnblockList(figures.board), 2) << "the rook and the knight, not the pawn";
    EXPECT_EQ(figures.board.m_pSearchContext->m_byDLFUCount, 2);
}

// Black's king walled in: five or more frozen neighbours, and one side of
// the 3 x 3 square holding as many frozen squares as there are open ones.
TEST(HeuristicChoiceTests, KingWalledInByFrozenPieces) {
    const struct {
        const char* name;
        const char* fen;
        std::vector<const char*> recorded;
        bool expected;
    } cases[] = {
        {"the d-file and e4, e6 frozen: three open, the d-file three", "8/8/3nn3/3nk3/3nn3/8/8/K7 w",
         {"d4", "d5", "d6", "e4", "e6"}, true},
        {"five frozen spread over the sides", "8/8/3nn3/4kn2/3nn3/8/8/K7 w", {"d4", "d6", "e4", "e6", "f5"}, false},
        {"four frozen", "8/8/3n4/3nk3/3nn3/8/8/K7 w", {"d4", "d5", "d6", "e4"}, false},
        {"all eight frozen", "8/8/3nnn2/3nkn2/3nnn2/8/8/K7 w", {"d4", "d5", "d6", "e4", "e6", "f4", "f5", "f6"}, false},
        {"on the edge", "8/8/8/8/8/8/nn6/kn5K w", {"a2", "b2", "b1"}, false},
        {"on the edge, every neighbour frozen", "8/8/8/8/8/8/3nnn2/K2nkn2 w", {"d1", "f1", "d2", "e2", "f2"}, false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TSearchContext& ctx = *t.board.m_pSearchContext;
        ctx.m_byBlockedFigureCount = 0;
        for (const char* s : c.recorded) ctx.m_aBlockedFigureSquares[ctx.m_byBlockedFigureCount++] = Sq(s);
        EXPECT_EQ(IsBlackKingWalledInByFrozenPieces(t.board), c.expected) << c.name;
    }
}

TEST(HeuristicChoiceTests, EscapeMaterialAndPawns) {
    TestBoard rook("k7/8/8/8/3p4/2p1p3/2P4K/3r4 b");
    TChessboard* p = Play(rook.board, "Rd1-d3");
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(TestMovedBlackFigureEscape(*p, p->m_LastMove)) << "onto a square a white pawn takes";
    // A rook that has moved: shut in unless a line gives it a square to go
    // to (empty, not taken by a pawn, unattacked or held twice), the line
    // back to its old square not counted.
    const MoveCase escapes[] = {
        {"a2 free", "7k/8/8/8/8/p7/8/1rb4K b", "Rb1-a1", true},
        {"one open line up the a-file", "7k/8/8/8/p7/8/8/1rb4K b", "Rb1-a1", true},
        {"two open lines", "7k/8/8/8/8/8/8/3r3K b", "Rd1-d4", false},
        {"a2 attacked by Nc3, a3 its own pawn", "7k/8/8/8/8/p1N5/8/1rb4K b", "Rb1-a1", false},
        {"a2 attacked, but held by the rook and Bb3", "7k/8/8/8/8/pbN5/8/1rb4K b", "Rb1-a1", true},
        {"onto the pawn-guarded square taking a knight", "k7/8/8/8/3p4/2pNp3/2P4K/3r4 b", "Rd1:d3", true},
        {"the square it came from is no way out", "7k/8/8/8/p7/3B4/r7/2b4K b", "Ra2-a1", false},
    };
    ExpectTableAfterMove(escapes, [](TChessboard& b) { return TestMovedBlackFigureEscape(b, b.m_LastMove); });

    const NamedCase low[] = {
        {"a single white figure", "k7/8/8/8/8/8/8/KR6 w", true},
        {"two bishops", "k7/8/8/8/8/8/P7/KBB5 w", true},
        {"queen and rook with pawns", "k7/p7/8/8/8/8/P7/KRQ5 w", false},
    };
    ExpectTable(low, [](TChessboard& b, const NamedCase&) { return IsLowWhiteMaterialCase(b); });
    const NamedCase backed[] = {
        {"a blocked pawn with a rook behind", "k7/8/8/8/8/3r4/3p4/K2N4 w", true},
        {"a black pawn beside it", "k7/8/8/8/8/3r4/2pp4/K2N4 w", false},
    };
    ExpectTable(backed, [](TChessboard& b, const NamedCase&) { return HasBlockedBlackPawnBackedByHeavyPiece(b); });
}

}  // namespace
