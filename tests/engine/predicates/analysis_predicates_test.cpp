// Position predicates of the white-move analysis: reach lists with their
// pin rule, black mobility, the black-king region and the kings' finders,
// the line geometry and the class of White's last move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/analysis/candidate_test_predicates.h"
#include "engine/predicates/last_white_move_class.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/run/search_context.h"
#include "engine/analysis/square_lines.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

std::string Squares(const TSmallSquareList& list) {
    std::string s;
    for (int i = 0; i < list.m_byCount; ++i) {
        const uint8_t q = list.m_aSquares[i];
        s += (s.empty() ? "" : " ") + std::string{char('a' + (q & 7)), char('1' + (q >> 3))};
    }
    return s;
}
std::string Entries(const uint8_t* list, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
        const uint8_t q = list[i] & 0x3F;
        s += (s.empty() ? "" : " ") + std::string{char('a' + (q & 7)), char('1' + (q >> 3))};
        if (list[i] & 0x80) s += "+x";
        if (list[i] & 0x40) s += "+p";
    }
    return s;
}

TEST(SquareLines, CommonNeighboursAndPromotionKinds) {
    const struct { const char *a, *b, *expected; } cases[] = {
        {"e4", "g4", "f5 f4 f3"}, {"a1", "c1", "b2 b1"}, {"e4", "g6", "f5"}, {"e4", "f6", "e5 f5"}, {"e4", "g5", "f4 f5"},
        {"e4", "e5", "d4 f4 d5 f5"}};
    for (const auto& c : cases) {
        TSmallSquareList out;
        ListCommonNeighbourSquares(Sq(c.a), Sq(c.b), out);
        EXPECT_EQ(Squares(out), c.expected) << c.a << " " << c.b;
    }
    TSmallSquareList kinds;
    ListAlternativePromotionKinds(KIND_QUEEN, kinds);
    ASSERT_EQ(kinds.m_byCount, 3);
    EXPECT_EQ(kinds.m_aSquares[0], KIND_BISHOP);
    EXPECT_EQ(kinds.m_aSquares[1], KIND_ROOK);
    EXPECT_EQ(kinds.m_aSquares[2], KIND_KNIGHT);
    ListAlternativePromotionKinds(0, kinds);
    EXPECT_EQ(kinds.m_byCount, 0);

    TMove moves[] = {{Sq("a1"), Sq("a2"), 0, 0}, {Sq("d1"), Sq("d4"), 0, 0}, {Sq("d1"), Sq("e5"), 0, 0},
                     {Sq("d1"), Sq("c3"), 0, 0}, {Sq("d1"), Sq("d6"), 0, 0}, {Sq("b1"), Sq("d4"), 0, 0}};
    EXPECT_EQ(RemoveMovesNearSquare(moves, 6, Sq("d1"), Sq("d4")), 3);
    EXPECT_EQ(MoveOrder(moves, 3), "a1-a2 d1-d6 b1-d4");
}

TEST(ReachLists, PinRuleAndXRayMarks) {
    const struct { const char *fen, *target, *white, *black; } cases[] = {
        // A pawn with a bishop and a queen behind it: both as x-ray entries.
        {"4k3/8/8/8/3P4/2B5/1Q6/4K3 w", "e5", "d4 c3+x b2+x", ""},
        // A rook with a queen behind it on the file; a black piece between
        // them ends the ray.
        {"4k3/8/8/8/8/4R3/4Q3/K7 w", "e6", "e3 e2+x", ""},
        {"4k3/8/8/8/4R3/4p3/4Q3/K7 w", "e6", "e4", ""},
        // A bishop pinned on the file is left out; a rook pinned on the
        // file still counts along it.
        {"4r2k/8/8/8/8/4B3/8/4K3 w", "f4", "", ""},
        {"4r2k/8/8/8/8/4R3/8/4K3 w", "e5", "e3", "e8"},
        // A black rook pinned on a diagonal is marked.
        {"7k/6r1/8/8/8/2B5/8/K7 w", "g1", "", "g7+p"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        uint8_t list[20];
        const uint8_t n = ListWhiteAttackersOfSquareWithXRay(t.board, F(c.target), R(c.target), list);
        EXPECT_EQ(Entries(list, n), c.white) << c.fen;
        const uint8_t m = ListBlackNonKingPiecesReachingSquare(t.board, F(c.target), R(c.target), list);
        EXPECT_EQ(Entries(list, m), c.black) << c.fen;
    }
}

TEST(ReachLists, FirstWhitePieceReachingASquare) {
    const struct { const char *fen, *target; const char* found; } cases[] = {
        {"7k/8/8/8/4P3/8/8/K7 w", "d5", "e4"}, {"7k/8/8/8/4P3/8/8/K7 w", "f5", "e4"},
        {"7k/8/8/8/4P3/8/8/K7 w", "e5", ""},
        {"7k/8/8/3q4/8/8/8/K7 w", "b2", "a1"},  // the king next to it, defended or not
        {"4r2k/8/8/8/8/4B3/8/4K3 w", "f4", ""},  // pinned off the target's line
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        uint8_t out = NO_SQUARE;
        const bool found = FindWhitePieceReachingSquare(t.board, F(c.target), R(c.target), &out);
        EXPECT_EQ(found, c.found[0] != 0) << c.fen;
        if (found) {
            EXPECT_EQ(out, Sq(c.found)) << c.fen;
        }
    }
}

TEST(BlackMobility, FirstStepsAndFlightLimit) {
    // En passant only right after the double step.
    TestBoard ep("7k/8/8/8/3pP3/3P4/8/K7 b");
    ep.board.m_LastMove = TMove{Sq("e2"), Sq("e4"), 0, 0};
    EXPECT_TRUE(CanBlackPieceOnSquareMove(ep.board, F("d4"), R("d4")));
    ep.board.m_LastMove = TMove{Sq("a2"), Sq("a1"), 0, 0};
    EXPECT_FALSE(CanBlackPieceOnSquareMove(ep.board, F("d4"), R("d4")));
    TestBoard t("r6k/8/8/8/8/8/8/b6K b");
    EXPECT_TRUE(CanBlackPieceOnSquareMove(t.board, F("a8"), R("a8")));
    EXPECT_FALSE(CanBlackPieceOnSquareMove(t.board, F("e4"), R("e4")));  // empty
    EXPECT_FALSE(CanBlackPieceOnSquareMove(t.board, F("h1"), R("h1")));  // white
    TestBoard corner("7k/8/8/8/8/8/1p6/b6K b");
    EXPECT_FALSE(CanBlackPieceOnSquareMove(corner.board, F("a1"), R("a1")));

    // One free neighbour (g8 is covered by the rook on the g-file).
    TestBoard flights("7k/6R1/8/8/8/8/8/K7 b");
    EXPECT_TRUE(Unchanged(flights.board, [&] { return ExceedsBlackKingFlightLimit(flights.board, 0); }));
    EXPECT_FALSE(Unchanged(flights.board, [&] { return ExceedsBlackKingFlightLimit(flights.board, 1); }));
}

std::string SquareText(uint8_t s) {
    if (s > 63) return "none";
    return std::string{char('a' + (s & 7)), char('1' + (s >> 3))};
}

// The region starts with the king's own square only when it is not in check;
// the width after a move is the width of the position the move leads to.
TEST(KingRegion, RegionListAndWidthAfterMove) {
    TestBoard free("7k/8/8/8/8/8/8/K7 b");
    TSquareList region;
    Unchanged(free.board, [&] { return ListBlackKingRegion(free.board, region), 0; });
    ASSERT_GT(region.m_byCount, 0);
    EXPECT_EQ(region.m_aSquares[0], Sq("h8"));
    EXPECT_EQ(region.m_byCount, 60) << "every square but the white king's and its three neighbours";

    TestBoard checked("R6k/8/8/8/8/8/8/K7 b");
    Unchanged(checked.board, [&] { return ListBlackKingRegion(checked.board, region), 0; });
    EXPECT_FALSE(region.Contains(Sq("h8")));
    EXPECT_FALSE(region.Contains(Sq("g8")));
    EXPECT_TRUE(region.Contains(Sq("g7")));

    TestBoard strip("3k4/R7/K7/8/8/8/8/8 b");
    TestBoard moved("3k4/8/K7/8/8/8/8/R7 b");
    const uint8_t expected = GetBlackKingRegionWidth(moved.board);
    EXPECT_GT(expected, 1);
    EXPECT_EQ(Unchanged(strip.board, [&] { return GetBlackKingRegionWidthAfterMove(strip.board, Sq("a7"), Sq("a1")); }),
              expected);
    // A capture: the taken piece leaves the board.
    TestBoard take("3k4/R7/K7/8/8/8/8/r7 w");
    TestBoard taken("3k4/8/K7/8/8/8/8/R7 w");
    EXPECT_EQ(Unchanged(take.board, [&] { return GetBlackKingRegionWidthAfterMove(take.board, Sq("a7"), Sq("a1")); }),
              GetBlackKingRegionWidth(taken.board));
}

// Pawns first, then the lines in the order of the steps, then knights; a
// rook on a diagonal or a bishop on a line gives no check.
TEST(KingRegion, BlackCheckingPieceOrder) {
    const struct {
        const char* name;
        const char* fen;
        const char* expected;
    } cases[] = {
        {"pawn up-left before up-right", "7k/8/8/3p1p2/4K3/8/8/8 w", "d5"},
        {"pawn up-right", "7k/8/8/5p2/4K3/8/8/8 w", "f5"},
        {"a pawn before a rook", "4r2k/8/8/5p2/4K3/8/8/8 w", "f5"},
        {"down-left diagonal before the file", "4r2k/8/8/8/4K3/8/8/1b6 w", "b1"},
        {"the file before the up-right diagonal", "4r3/7b/8/8/4K3/8/8/k7 w", "e8"},
        {"a rook on a diagonal does not count", "k7/7r/8/8/4K3/8/5n2/8 w", "f2"},
        {"a bishop on a rank does not count", "k7/8/8/8/1b2K3/8/8/8 w", "none"},
        {"a queen on a diagonal", "k7/7q/8/8/4K3/8/8/8 w", "h7"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const uint8_t s = Unchanged(t.board, [&] { return FindBlackCheckingPiece(t.board); }, c.name);
        EXPECT_EQ(SquareText(s), c.expected)
            << c.name;
    }
    // Double check without a parent: the first checker of that order.
    TestBoard twice("4r2k/8/8/8/8/3n4/8/4K3 w");
    int8_t file = -1, rank = -1;
    EXPECT_EQ(GetWhiteKingChecker(twice.board, &file, &rank), BLACK_ROOK);
    EXPECT_EQ(SquareOf(uint8_t(file), uint8_t(rank)), Sq("e8"));
}

TEST(KingRegion, FirstBlackFigureByKind) {
    const struct {
        const char* fen;
        const char* expected;
    } cases[] = {
        {"7b/8/8/8/8/8/8/n3K2k w", "h8"},
        {"7n/8/8/8/8/8/8/r3K2k w", "h8"},
        {"7r/8/8/8/8/8/8/q3K2k w", "h8"},
        {"7q/8/8/8/8/8/8/4K2k w", "h8"},
        {"8/8/8/8/8/8/8/4K2k w", "none"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const uint8_t s = FindFirstBlackFigure(t.board);
        EXPECT_EQ(SquareText(s), c.expected)
            << c.fen;
    }
}

TEST(KingRegion, WidthDistanceAndFinders) {
    // A king that may walk only along the eighth rank (an undefended rook
    // would let it out through the rook's square).
    TestBoard strip("3k4/R7/K7/8/8/8/8/8 b");
    EXPECT_EQ(Unchanged(strip.board, [&] { return GetBlackKingRegionWidth(strip.board); }), 1);
    // Mated: no region at all.
    TestBoard mated("R6k/6pp/8/8/8/8/8/K7 b");
    EXPECT_EQ(GetBlackKingRegionWidth(mated.board), 0);

    TestBoard near("8/8/8/3k4/8/3K4/8/8 w");
    EXPECT_EQ(Unchanged(near.board, [&] { return GetWhiteKingApproachDistance(near.board); }), 0);
    TestBoard far("7k/8/8/8/8/8/8/K7 w");
    EXPECT_EQ(GetWhiteKingApproachDistance(far.board), 5);

    TestBoard figures("7k/8/8/8/8/8/1n6/b3K3 w");
    EXPECT_EQ(FindFirstBlackFigure(figures.board), Sq("a1")) << "bishops before knights";
    EXPECT_EQ(FindFirstWhiteFigure(figures.board), NO_SQUARE);
    EXPECT_EQ(CountBlackPiecesAroundSquare(figures.board, F("a2"), R("a2")), 2);

    TestBoard check("7k/8/8/8/8/8/5n2/7K w");
    EXPECT_EQ(FindBlackCheckingPiece(check.board), Sq("f2"));
    int8_t file = -1, rank = -1;
    EXPECT_EQ(GetWhiteKingChecker(check.board, &file, &rank), BLACK_KNIGHT);
    EXPECT_EQ(SquareOf(uint8_t(file), uint8_t(rank)), Sq("f2"));
}

TEST(LastWhiteMoveClass, Table) {
    const struct { const char* fen; const char* move; bool tie; int expected; const char* about; } cases[] = {
        {"4k3/8/8/2n5/8/8/8/3QK3 w", "Qd1-d3", true, 9, "a queen onto a knight's square"},
        {"4k3/8/8/8/8/8/8/R3K3 w", "Ra1-a7", true, 0, "nothing to fear"},
        {"4k3/3p4/8/8/8/8/8/R3K3 w", "Ra1-c6", true, 5, "a rook a pawn takes"},
        {"4k3/8/2p5/8/2B5/8/8/4K3 w", "Bc4-d5", true, 3, "a minor piece a pawn takes"},
        {"4k3/8/5n2/8/2B2N2/8/8/4K3 w", "Bc4-d5", false, 0, "even exchange of a bishop without the tie rule"},
        {"4k3/8/5n2/8/2B2N2/8/8/4K3 w", "Bc4-d5", true, 2, "the same with it"},
        {"3k4/8/8/8/8/1B6/8/4KN2 w", "Nf1-e3", true, 0, "no black piece takes it"},
        {"4k3/8/8/8/4N3/8/8/4R1K1 w", "Ne4-f6", true, 0, "double check"},
        {"7k/8/5N2/8/8/8/8/B3K3 w", "Nf6-h7", true, 3, "discovered check, the knight loose beside the king"},
        {"7k/8/5N2/8/8/8/R7/B3K3 w", "Nf6-h7", true, 2, "the same with a rook on the board"},
        {"4k3/8/8/8/3p4/8/4P3/4K3 w", "e2-e4", true, 1, "a double step a pawn takes en passant"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TChessboard* after = Play(t.board, c.move);
        ASSERT_NE(after, nullptr) << c.about;
        EXPECT_EQ(ClassifyLastWhiteMove(*after, c.tie), c.expected) << c.about;
        EXPECT_EQ(t.board.m_pSearchContext->m_byEnPriseSquare, NO_SQUARE) << c.about;
    }
}

// Position tests of the per-candidate loop.
TEST(CandidateLoopTests, FlightsWinsPawnsAndPaths) {
    {
        TestBoard loose("7k/6N1/8/8/8/8/8/K7 b"), guarded("7k/6N1/7B/8/8/8/8/K7 b");
        EXPECT_TRUE(Unchanged(loose.board, [&] { return CanBlackWinPieceWithin(loose.board, Sq("g7"), 1); }));
        EXPECT_FALSE(Unchanged(guarded.board, [&] { return CanBlackWinPieceWithin(guarded.board, Sq("g7"), 1); }));
    }
    {
        TestBoard t("7k/8/8/P7/8/8/8/K7 w");
        EXPECT_TRUE(Unchanged(t.board, [&] { return IsUnstoppablePawnBelowSquare(t.board, 0, 6); }));
        EXPECT_FALSE(IsUnstoppablePawnBelowSquare(t.board, 0, 1)) << "rank index 1 looks at nothing";
    }
    {
        TestBoard open("k7/8/8/8/8/8/8/K6R w"), closed("k7/8/8/8/8/8/8/KR6 w");
        EXPECT_TRUE(Unchanged(open.board, [&] { return HasBlackKingInnerFlight(open.board); }));
        EXPECT_FALSE(Unchanged(closed.board, [&] { return HasBlackKingInnerFlight(closed.board); })) << "only b7 is inner";
    }
    {
        TestBoard t("k7/8/4p3/8/3NP3/8/8/K7 w");
        TChessboard* after = Play(t.board, "Nd4-e6");
        ASSERT_NE(after, nullptr);
        EXPECT_TRUE(DidMoveFreeWhitePawnPath(*after)) << "the only pawn in front taken";
        TestBoard free("k7/8/8/8/3NP3/8/8/K7 w");
        TChessboard* quiet = Play(free.board, "Nd4-c6");
        ASSERT_NE(quiet, nullptr);
        EXPECT_FALSE(DidMoveFreeWhitePawnPath(*quiet)) << "the path was free before";
    }
}

// The walk map from the black king's square.
void FillMap(TChessboard& b, int8_t* map) {
    for (int i = 0; i < 64; ++i) map[i] = -1;
    map[b.BlackKingSquare()] = 0;
    TSquareList frontier;
    frontier.Clear();
    frontier.m_aSquares[frontier.m_byCount++] = b.BlackKingSquare();
    FillKingApproachMap(b, map, frontier);
}

TEST(KingApproachMap, DistancesBlocksGuardsAndColours) {
    int8_t map[64];
    {
        TestBoard t("8/8/8/8/3k4/8/8/K7 w");
        Unchanged(t.board, [&] { return FillMap(t.board, map), 0; });
        for (int s = 0; s < 64; ++s) EXPECT_EQ(map[s], std::max(std::abs((s & 7) - 3), std::abs((s >> 3) - 3))) << s;
    }
    {
        // White rooks on b7 and b8 block; a7 is guarded by the knight: it gets
        // its distance, but the walk goes no further from it.
        TestBoard guarded("kRn5/1R6/8/8/8/8/8/K7 w");
        FillMap(guarded.board, map);
        EXPECT_EQ(map[Sq("b8")], -1);
        EXPECT_EQ(map[Sq("a7")], 1);
        EXPECT_EQ(map[Sq("a6")], -1);
        TestBoard open("kR6/1R6/8/8/8/8/8/K7 w");
        FillMap(open.board, map);
        EXPECT_EQ(map[Sq("a6")], 2);
    }
    {
        // One-colour play on the light squares: the dark ones beyond the
        // black king's neighbours stay unreached.
        TestBoard t("7k/8/8/8/8/8/8/K7 w");
        t.board.m_byOneColorPlay = 1;
        FillMap(t.board, map);
        EXPECT_EQ(map[Sq("g7")], 1);
        EXPECT_EQ(map[Sq("f6")], -1);
        EXPECT_EQ(map[Sq("g6")], 2);
        EXPECT_EQ(map[Sq("f7")], 2);
    }
}

}  // namespace
