// Counts around the black king, single-piece counts, the mobile black
// figure, black pieces with a safe move, the checking knight tour and the
// forcing-line filters: their edge cases.
#include <gtest/gtest.h>

#include <utility>

#include "engine/support/brute_mate.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/forcing_line_filters.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/safe_black_moves.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/predicates/knight_tour_repetition.h"

namespace {

struct CountCase {
    const char* name;
    const char* fen;
    int expected;
};

template <size_t N, class Count>
void ExpectCounts(const CountCase (&cases)[N], Count&& count) {
    for (const CountCase& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(int(Unchanged(t.board, [&] { return count(t.board); })), c.expected) << c.name;
    }
}

TEST(KingZoneCounts, Boxes) {
    const CountCase nearKing[] = {
        {"king in the corner: a1..c3 only", "7K/8/8/8/3N4/8/2B5/k7 w", 1},
        {"the white king counts, pawns do not", "8/8/8/8/8/2K5/1P6/k7 w", 1},
    };
    ExpectCounts(nearKing, [](TChessboard& b) { return CountWhiteNonPawnsNearBlackKing(b); });
    const CountCase withinThree[] = {{"d4 is three steps from a1", "7K/8/8/8/3N4/8/2B5/k7 w", 2}};
    ExpectCounts(withinThree, [](TChessboard& b) { return CountWhiteNonPawnsWithinThreeOfBlackKing(b); });
    const CountCase around[] = {{"radius one", "7K/8/8/8/8/2B5/1N6/k7 w", 1}};
    ExpectCounts(around, [](TChessboard& b) { return CountWhiteNonPawnsAroundBlackKing(b); });
    const CountCase blackFigures[] = {
        {"only the king and pawns", "7K/8/8/8/8/8/pp6/k7 w", 0},
        {"a knight and a rook, the king not counted", "7K/8/8/8/8/2r5/1n6/k7 w", 2},
    };
    ExpectCounts(blackFigures, [](TChessboard& b) { return CountBlackNonPawnsNearBlackKing(b); });
    const CountCase pawns[] = {
        {"king on the eighth rank: the 6th and 7th ranks only", "4k3/6P1/2P5/1P6/8/8/8/K7 w", 2},
        {"files two beside the king", "8/8/4k3/8/1P1P1P1P/8/8/K7 w", 2},
    };
    ExpectCounts(pawns, [](TChessboard& b) { return CountWhitePawnsNearBlackKing(b); });
    const CountCase secondRank[] = {{"black pawns on a2..h2", "k7/8/8/8/8/8/pp1p4/7K w", 3}};
    ExpectCounts(secondRank, [](TChessboard& b) { return CountBlackPawnsOnSecondRank(b); });
}

TEST(KingZoneCounts, PiecesReachingTheZone) {
    const CountCase pieces[] = {
        {"a rook taking on two squares next to the king counts once", "7k/8/8/8/8/8/6R1/K7 w", 1},
        {"the white king within two steps", "7k/8/5K2/8/8/8/6R1/8 w", 2},
        {"a pawn does not count", "7k/8/6P1/8/8/8/8/K7 w", 0},
    };
    ExpectCounts(pieces, [](TChessboard& b) { return CountWhitePiecesReachingBlackKingZone(b); });
    const CountCase figures[] = {
        {"a rook taking on two squares next to the king counts once", "7k/8/8/8/8/8/6R1/K7 w", 1},
        {"the white king does not count", "7k/8/5K2/8/8/8/6R1/8 w", 1},
        {"a pawn does not count", "7k/8/6P1/8/8/8/8/K7 w", 0},
        {"a rook reaching three squares next to the king", "8/2k5/8/8/8/8/1R6/K7 w", 1},
        {"the same rook pinned to its king", "7b/2k5/8/8/8/8/1R6/K7 w", 0},
    };
    ExpectCounts(figures, [](TChessboard& b) { return CountWhiteFiguresReachingBlackKingZone(b); });
    TestBoard t("7k/R7/5KP1/8/8/8/8/8 w");
    TSmallSquareList list{};
    EXPECT_EQ(ListWhitePiecesReachingBlackKingZone(t.board, &list), 3);
    EXPECT_EQ(list.m_aSquares[0], Sq("f6")) << "the king first";
    EXPECT_TRUE(list.Contains(Sq("g6"))) << "the list keeps pawns";
    EXPECT_EQ(CountWhiteFiguresReachingBlackKingZone(t.board), 1) << "neither king nor pawn";

    TestBoard black("8/6pk/8/8/8/8/8/K7 w");
    TSmallSquareList defenders{};
    defenders.AddUnique(Sq("a1"));
    EXPECT_EQ(ListBlackDefendersOfBlackKingZone(black.board, defenders), 2) << "kept and appended";
    EXPECT_EQ(defenders.m_aSquares[0], Sq("a1"));
    TSmallSquareList figureDefenders{};
    EXPECT_EQ(ListBlackFigureDefendersOfBlackKingZone(black.board, figureDefenders), 0);
}

TEST(KingZoneCounts, RookReach) {
    // The square's own content is not read: empty squares serve as well.
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        int expected;
    };
    const Case cases[] = {
        {"on the king's rank next to it", "8/8/8/5k2/8/8/8/K7 w", "e5", 2},
        {"down the next file into the zone", "8/8/8/5k2/8/8/8/K5R1 w", "g1", 1},
        {"the next file blocked two ranks away", "8/8/8/5k2/8/6p1/8/K5R1 w", "g1", 0},
        {"up the king's own file", "8/8/8/5k2/8/8/8/K7 w", "f1", 1},
        {"along the rank next to the king's", "8/8/8/8/5k2/R7/8/K7 w", "a3", 1},
        {"that rank blocked", "8/8/8/8/5k2/R1p5/8/K7 w", "a3", 0},
        {"far from the king's ranks and files", "8/8/8/8/5k2/8/8/K7 w", "a8", 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(GetRookReachToBlackKingZone(t.board, Sq(c.square)), c.expected) << c.name;
    }
}

TEST(KingZoneCounts, NotRecordedBlocked) {
    TestBoard t("k7/8/8/8/8/2rn4/1b6/7K w");
    EXPECT_EQ(CountBlackFiguresNotRecordedBlocked(t.board), 3);
    t.board.m_pSearchContext->m_byBlockedFigureCount = 2;
    EXPECT_EQ(CountBlackFiguresNotRecordedBlocked(t.board), 1);
}

TEST(PieceCounts, SmallScans) {
    TestBoard stale("k7/8/8/8/8/8/8/K7 w");
    stale.board.m_aPieceCounts[PC_WP] = 1;
    EXPECT_EQ(FindLastWhitePawnSquare(stale.board), NO_SQUARE) << "a stale pawn count";
    TestBoard pawns("7k/1P6/7P/8/8/8/8/K7 w");
    EXPECT_EQ(FindLastWhitePawnSquare(pawns.board), Sq("b7"));
    pawns.board.m_aPieceCounts[PC_WP] = 0;
    EXPECT_EQ(FindLastWhitePawnSquare(pawns.board), NO_SQUARE) << "a pawn count of 0 answers at once";

    TestBoard knight("n7/2p5/1p6/8/8/8/8/K6k w");
    EXPECT_TRUE(AreKnightSquaresAllBlack(knight.board, 0, 7, false));
    TestBoard kingNear("n7/2k5/1p6/8/8/8/8/K7 w");
    EXPECT_FALSE(AreKnightSquaresAllBlack(kingNear.board, 0, 7, false));
    EXPECT_TRUE(AreKnightSquaresAllBlack(kingNear.board, 0, 7, true));
    TestBoard whiteNear("n7/2p5/1N6/8/8/8/8/K6k w");
    EXPECT_FALSE(AreKnightSquaresAllBlack(whiteNear.board, 0, 7, true)) << "a white man on a knight square";

    TestBoard rook("7k/8/8/8/8/8/p7/rN5K w");
    EXPECT_EQ(CountOpenOrthogonalNeighbours(rook.board, Sq("a1")), 1);
    EXPECT_EQ(CountOpenDiagonalNeighbours(rook.board, Sq("a1")), 1);
    TestBoard empty("7k/8/8/8/8/8/8/K7 w");
    EXPECT_EQ(CountOpenOrthogonalNeighbours(empty.board, Sq("d4")), 4) << "an empty square: every neighbour";
}

TEST(MobileBlackFigure, PassesAndPins) {
    // The knight checking before White's pass counts though it is pinned.
    TestBoard check("4k3/8/8/4n3/8/3K4/8/4R3 w");
    EXPECT_TRUE(Unchanged(check.board, [&] { return HasLegallyMobileBlackFigure(check.board); }));
    // A checking pawn counts as well (it attacks the white king); the
    // figure count leaves it out.
    TestBoard pawnCheck("k7/8/8/8/8/8/1p6/K7 w");
    EXPECT_EQ(CountBlackPiecesWithSafeMove(pawnCheck.board), 2);
    EXPECT_EQ(CountBlackFiguresWithSafeMove(pawnCheck.board), 0);
    TestBoard pinned("4k3/8/8/4n3/8/2K5/8/4R3 b");
    EXPECT_FALSE(HasLegallyMobileBlackFigure(pinned.board));
    TestBoard pawnsOnly("4k3/4p3/8/8/8/8/8/K7 w");
    EXPECT_FALSE(HasLegallyMobileBlackFigure(pawnsOnly.board)) << "after the white pass";
}

TEST(SafeBlackMoves, CountsAndTheList) {
    // After a white pass out of check the pinned checker counts untested;
    // the king has safe steps too.
    TestBoard check("4k3/8/8/4n3/8/3K4/8/4R3 w");
    EXPECT_EQ(Unchanged(check.board, [&] { return CountBlackPiecesWithSafeMove(check.board); }), 2);
    TestBoard pinned("4k3/8/8/4n3/8/2K5/8/4R3 b");
    EXPECT_EQ(CountBlackPiecesWithSafeMove(pinned.board), 1) << "only the king";
    EXPECT_EQ(CountBlackFiguresWithSafeMove(pinned.board), 0);

    TestBoard free("4k3/8/8/8/8/2K5/8/1r6 b");
    EXPECT_EQ(CountBlackFiguresWithSafeMove(free.board), 1);
    free.board.m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    ListFigures(free.board, {"b1"});
    EXPECT_EQ(CountBlackFiguresWithSafeMove(free.board), 0) << "held by the list";
    free.board.m_pSearchContext->m_DLFUExtraSquares.AddUnique(Sq("b1"));
    EXPECT_EQ(CountBlackFiguresWithSafeMove(free.board), 1) << "an extra square of the root analysis";
}

TEST(CheckingKnightTour, CaptureMakesTheCycle) {
    struct Case {
        const char* name;
        const char* fen;
        const char* line;
        int16_t pairs;
        bool expected;
    };
    const Case cases[] = {
        {"a knight check took a pawn, all else back", "6k1/5N2/7p/8/8/R7/8/K7 w", "Nf7:h6 Kg8-h8 Nh6-f7 Kh8-g8", 2,
         true},
        {"one pair asked: the walk goes on to the match", "6k1/5N2/7p/8/8/R7/8/K7 w", "Nf7:h6 Kg8-h8 Nh6-f7 Kh8-g8", 1,
         true},
        {"the line is two pairs long", "6k1/5N2/7p/8/8/R7/8/K7 w", "Nf7:h6 Kg8-h8 Nh6-f7 Kh8-g8", 3, false},
        {"no capture in the cycle", "6k1/5N2/8/8/8/R7/8/K7 w", "Nf7-h6 Kg8-h8 Nh6-f7 Kh8-g8", 2, false},
        {"the black king stands elsewhere", "6k1/5N2/7p/8/8/R7/8/K7 w", "Nf7:h6 Kg8-h8 Nh6-f7 Kh8-g7", 2, false},
        {"the knight's moves gave no check", "k7/8/8/8/7R/5p2/8/K5N1 w", "Ng1:f3 Ka8-b8 Nf3-g1 Kb8-a8", 2, false},
        {"queen checks and a capture, but no knight move", "7k/8/4Q3/4p3/8/8/8/KN6 w",
         "Qe6:e5 Kh8-g8 Qe5-e6 Kg8-h8", 2, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard* p = PlayLineText(t.board, c.line);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(IsCheckingKnightTourRepetition(*p, c.pairs), c.expected) << c.name;
    }
}

// White's moves after which Black stays bound: one legal reply left, or a
// quiet move that threatens mate in one; a king step that threatens nothing
// and leaves the king three flights is dropped.
TEST(ForcingLineFilters, KeepsBlackBound) {
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        bool kept;
    } rows[] = {
        {"one legal reply left", "7k/8/5K2/8/8/8/8/6R1 w", "g1-g2", true},
        {"a quiet mate-in-one threat", "6k1/8/6K1/8/8/8/8/R7 w", "a1-a7", true},
        {"a king step threatening nothing", "6k1/8/6K1/8/8/8/8/R7 w", "g6-f6", false},
        // Rxh2 sets up a mate in two (Kb6 and Rh8) but none in one: kept
        // only by the short threat, which a capture earns with a rook on
        // the board, at most four black figures and the rook safe on h2.
        {"a capture threatening a mate in two", "k7/8/2K5/8/8/8/7p/nnnn3R w", "h1-h2", true},
        {"the same with five black figures", "k7/8/2K5/8/8/8/7p/nnnnn2R w", "h1-h2", false},
        {"the same with the rook retaken", "k7/8/2K5/8/8/6p1/7p/7R w", "h1-h2", false},
        // Qxe8 wins a knight and threatens a mate in two, but Qxa7 was there
        // to take: only a mate-in-one threat would keep it.
        {"a minor piece taken while the queen could be", "1Q2n3/q7/8/4b3/1K6/7k/4Q3/8 w", "b8-e8", false},
        // Bxh3 threatens nothing, but ahead in material White leaves the
        // king the one flight the knight paid for, hangs nothing, and Black
        // still has Ka7. The same flight after a quiet bishop move is one
        // too many.
        {"a capture that leaves the king only the flight it paid for", "k7/2K4p/8/8/8/7n/PP6/5B2 w", "f1-h3", true},
        {"the same flight after a quiet move", "k7/2K4p/8/8/8/7n/PP6/5B2 w", "f1-d3", false},
    };
    for (const auto& r : rows) {
        TestBoard t(r.fen);
        TMove out[256];
        const uint8_t n = Unchanged(t.board, [&] { return FilterWhiteMovesKeepingBlackBound(t.board, out); });
        const std::string kept = " " + MovesAsText(out, n) + " ";
        EXPECT_EQ(kept.find(std::string(" ") + r.move + " ") != std::string::npos, r.kept) << r.name << ": " << kept;
    }
}

// Black's single defence is searched by the half-moves left after the reply:
// none with one, a mate in two with two or three, never deeper than a mate
// in three.
TEST(ForcingLineFilters, SingleDefenceSearchesByTheHalfMovesLeft) {
    // Kf7, Rc4 against Kh7: Kh8 meets Rh4 mate; Kh6 holds off a mate in one,
    // not a mate in two.
    for (const auto& [plies, expected] : {std::pair{uint16_t(2), 1}, {uint16_t(4), 0}}) {
        TestBoard t("8/5K1k/8/8/2R5/8/8/8 b", 2);
        t.board.m_shPliesLeft = plies;
        TMove defence{};
        EXPECT_EQ(FindSingleBlackReplyWithoutMate(t.board, defence), expected) << plies;
        if (expected) {
            EXPECT_EQ(MovesAsText(&defence, 1), "h7-h6");
        }
    }
    // Rd6, Kf6 against Kf8: after Ke8 the short probe finds the mate; after
    // Kg8 White mates in three only with a quiet second move, which the probe
    // (a mate in two, or in three through a check) does not see. However
    // many half-moves are left the search stays that probe: Kg8 defends.
    for (const uint16_t plies : {uint16_t(6), uint16_t(10), uint16_t(16)}) {
        TestBoard t("5k2/8/3R1K2/8/8/8/8/8 b", 2);
        t.board.m_shPliesLeft = plies;
        TMove defence{};
        EXPECT_EQ(FindSingleBlackReplyWithoutMate(t.board, defence), 1) << plies;
        EXPECT_EQ(MovesAsText(&defence, 1), "f8-g8") << plies;
    }
    TestBoard t("5k2/8/3R1K2/8/8/8/8/8 b", 10);
    TChessboard* g8 = Play(t.board, "Kf8-g8");
    ASSERT_NE(g8, nullptr);
    EXPECT_TRUE(BruteWhiteMates(*g8, 5)) << "a deeper search would find a mate";
}

TEST(ForcingLineFilters, EdgeCases) {
    TestBoard rook("7k/8/8/8/8/8/1R6/K7 w");
    TMove out[256];
    const uint8_t n = Unchanged(rook.board, [&] { return FilterWhiteMovesKeepingBlackBound(rook.board, out); });
    const std::string kept = MovesAsText(out, n);
    EXPECT_NE(kept.find("b2-b8"), std::string::npos) << "a check stays without a threat test";
    EXPECT_NE(kept.find("b2-h2"), std::string::npos);
    EXPECT_EQ(kept.find("a1-a2"), std::string::npos) << "a quiet king move leaves Black free";

    TestBoard twoMoves("7k/6pp/8/8/8/8/8/K7 b");
    TMove reply{};
    EXPECT_EQ(FindSingleBlackReplyAgainstMateInOne(twoMoves.board, reply), 0) << "every legal move defends";
    TestBoard oneEvasion("R6k/8/5K2/8/8/8/8/8 b");
    EXPECT_EQ(FindSingleBlackReplyAgainstMateInOne(oneEvasion.board, reply), 1);
    EXPECT_EQ(MovesAsText(&reply, 1), "h8-h7");
    // A king move out of check defends even when White then mates in one
    // (Qe7 checks; after Kg6 White mates in one).
    TestBoard kingMove("8/4Q2k/8/5N2/8/1Q5P/1Q5K/8 b");
    EXPECT_EQ(FindSingleBlackReplyAgainstMateInOne(kingMove.board, reply), 1);
    EXPECT_EQ(MovesAsText(&reply, 1), "h7-g6");

    TestBoard knight("7k/5Npp/8/8/8/8/8/K7 b");
    EXPECT_EQ(Unchanged(knight.board, [&] { return FindSingleBlackReplyWithoutMate(knight.board, reply); }), 1);
    EXPECT_EQ(MovesAsText(&reply, 1), "h8-g8");
}

// The safe-move counts: the pieces' count stops at two, the figures' count
// goes on; a figure on a listed square counts only through a valid slot
// whose square is an extra square of the root analysis.
TEST(SafeBlackMoves, CapAndListedFigures) {
    TestBoard three("k7/8/8/8/8/8/8/nnn4K b");
    EXPECT_EQ(CountBlackPiecesWithSafeMove(three.board), 2);
    EXPECT_EQ(CountBlackFiguresWithSafeMove(three.board), 3);
    struct Row {
        const char* about;
        uint8_t valid;
        bool extra;
        uint8_t count;
    } rows[] = {
        {"a valid slot with an extra square", 1, true, 1},
        {"a valid slot without", 1, false, 0},
        {"the slot beyond the valid ones", 0, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        TestBoard t("k7/8/8/8/3n4/8/8/7K b");
        TChessboard& b = t.board;
        b.m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK;
        std::fill(b.m_aDLFUBoardSquares, b.m_aDLFUBoardSquares + 8, uint8_t(0xFF));
        b.m_aDLFUBoardSquares[0] = 27;  // d4
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_byDLFUCount = row.valid;
        ctx.m_aDLFUSquares[0] = 20;  // e3
        ctx.m_DLFUExtraSquares.Clear();
        if (row.extra) ctx.m_DLFUExtraSquares.AddUnique(20);
        EXPECT_EQ(CountBlackFiguresWithSafeMove(b), row.count);
    }
}

// A rook's file walk toward the king's rank gives 1 at the first square
// within one rank, occupied or not.
TEST(KingZoneCounts, RookReachStopsAtTheZoneBeforeTheBlocker) {
    TestBoard t("8/8/8/4k3/5p2/8/8/K7 w");  // black king e5, a black pawn on f4
    EXPECT_EQ(GetRookReachToBlackKingZone(t.board, 13), 1);  // f2
}

}  // namespace
