// Counts around the kings that the heuristic choice combines.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/predicates/king_zone_patterns.h"
#include "engine/bookkeeping/material_verdicts.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// Checks the counts and list operations around both kings on small positions. A table pairs each
// position with a callable and the number it should return, and a helper adapts the two functions
// that fill a list so that they fit the same table. A separate test asks whether Black can capture
// a piece on a listed square. The last one fills the figure list by hand, in the search context
// and on the board together, then removes a pair of squares and reads back both the list and its
// heuristic bit.
struct CountCase {
    const char* name;
    const char* fen;
    std::function<int(const TChessboard&)> count;
    int expected;
};

// Returns only the length of the list. The a1 entry is planted on purpose: if the function under
// test did not clear the list, the knight and rook row would give 3 instead of 2.
int ZoneList(const TChessboard& b, bool lines) {
    TSmallSquareList list{};
    list.AddUnique(Sq("a1"));  // cleared first
    return (lines ? ListWhiteLinePiecesAttackingBlackKingZone(b, list) : ListWhitePiecesAttackingBlackKingZone(b, list))
        .m_byCount;
}

TEST(KingZonePatterns, Counts) {
    // Two rows traced: with the king on h8 the two-step squares are f8, f7, f6, g6 and h6, and a
    // rook on f1 leaves only g6 and h6. With the king on e5 the rooks see d4, e4, f4, f5 and f6;
    // f4 and f5 are each seen twice but counted once, and d5 lies hidden behind the king.
    const CountCase cases[] = {
        {"pawns below, king on the 5th counts from the 2nd rank", "8/8/8/3k4/8/8/2P1P3/7K w",
         [](const TChessboard& b) { return CountWhitePawnsBelowBlackKing(b); }, 2},
        {"pawns below, king on the 8th: 6th and 7th ranks only", "3k4/1P6/4P3/3P4/8/8/8/7K w",
         [](const TChessboard& b) { return CountWhitePawnsBelowBlackKing(b); }, 2},
        {"black pawns beside a king on h8", "7k/6pp/5p2/8/8/8/8/K7 w",
         [](const TChessboard& b) { return CountBlackPawnsNextToBlackKing(b); }, 2},
        {"black pawns near a king on h8: files f to h, ranks 6 to 8", "7k/6pp/4pp2/8/8/8/8/K7 w",
         [](const TChessboard& b) { return CountBlackPawnsNearBlackKing(b); }, 3},
        {"black pawns near a king in the middle: the 5x5 box, not the h7 or a2 pawn", "8/1p5p/2p1p3/3k4/8/1p3p2/p7/K7 w",
         [](const TChessboard& b) { return CountBlackPawnsNearBlackKing(b); }, 5},
        {"free squares two steps from a king on h8", "7k/8/8/8/8/8/8/K7 w",
         [](const TChessboard& b) { return CountFreeSquaresTwoStepsFromBlackKing(b); }, 5},
        {"two steps: White covers the f-file", "7k/8/8/8/8/8/8/K4R2 w",
         [](const TChessboard& b) { return CountFreeSquaresTwoStepsFromBlackKing(b); }, 2},
        {"c7 blocked, nothing to take", "2n4k/2P5/8/8/8/8/8/K7 w",
         [](const TChessboard& b) { return CountWhitePawnsReadyToPromote(b); }, 0},
        {"c7 blocked, a black rook on d8 to take", "2nr3k/2P5/8/8/8/8/8/K7 w",
         [](const TChessboard& b) { return CountWhitePawnsReadyToPromote(b); }, 1},
        {"two black rooks near the white king, one counted once", "k7/8/8/8/8/8/r7/1r5K w",
         [](const TChessboard& b) { return CountBlackRooksNearWhiteKing(b); }, 2},
        {"two rooks see one neighbour once; the king hides the rook behind", "8/8/8/4k2R/R7/8/8/5R1K b",
         [](const TChessboard& b) { return CountBlackKingNeighboursOnWhiteRookLines(b); }, 5},
        {"zone attackers leave pawns out", "7k/8/5P1N/8/8/8/8/K5R1 w", [](const TChessboard& b) { return ZoneList(b, false); }, 2},
        {"line attackers keep bishops, rooks and queens", "7k/8/5P1N/8/8/8/8/K5R1 w",
         [](const TChessboard& b) { return ZoneList(b, true); }, 1},
    };
    for (const CountCase& c : cases) {
        TestBoard t(c.fen, 9);
        EXPECT_EQ(c.count(t.board), c.expected) << c.name;
    }
}

TEST(KingZonePatterns, BlackCapturesAListedPiece) {
    // The checking queen next to the king: free to take, or covered.
    TestBoard t("7k/6Q1/8/8/8/8/8/K6R b", 9);
    TSmallSquareList list{};
    list.AddUnique(Sq("g7"));
    // The rook on h1 checks along the h-file, but taking on g7 steps off that file, so the capture
    // is legal. On the second board the rook stands on g1 and guards the queen.
    EXPECT_TRUE(CanBlackCaptureListedPiece(t.board, list));
    TestBoard covered("7k/6Q1/8/8/8/8/8/K5R1 b", 9);
    EXPECT_FALSE(CanBlackCaptureListedPiece(covered.board, list));
}

// The list entries on the pair's squares go; an emptied list clears the
// heuristic; a null pair means the sea-snake squares only under SH_SEASNAKE.
TEST(KingZonePatterns, RemoveListedSquaresAtPair) {
    struct Case {
        const char* name;
        // Two-character squares parted by exactly one space, because the filling loop advances
        // three characters at a time.
        std::string listed;  // board squares of the entries
        bool seaSnake;
        bool nullPair;
        std::string kept;
        bool bitLeft;
    } cases[] = {
        {"two consecutive entries on the pair", "c3 d4 e5", false, false, "e5", true},
        {"a single entry removed clears the bit", "d4", false, false, "", false},
        {"null pair without the sea snake", "c3 d4", false, true, "c3 d4", true},
        {"null pair takes the sea-snake squares", "c3 d4 e5", true, true, "e5", true},
    };
    for (const Case& c : cases) {
        TestBoard t("k7/8/8/8/8/8/8/7K w", 9);
        TSearchContext& ctx = *t.board.m_pSearchContext;
        // The count doubles as the write index below, so it has to start at zero.
        ctx.m_byDLFUCount = 0;
        for (size_t at = 0; at < c.listed.size(); at += 3) {
            const uint8_t s = Sq(c.listed.substr(at, 2).c_str());
            // Three parallel arrays, two in the context and one on the board, get the same square
            // at the same index. The count goes up only in the last write; raising it earlier
            // would put the entries out of step.
            ctx.m_aDLFUSquares[ctx.m_byDLFUCount] = ctx.m_aDLFUOriginSquares[ctx.m_byDLFUCount] = s;
            t.board.m_aDLFUBoardSquares[ctx.m_byDLFUCount++] = s;
        }
        t.board.m_nHeuristics = uint32_t(SH_DONTLETFIGUREUNBLOCK) | (c.seaSnake ? uint32_t(SH_SEASNAKE) : 0u);
        // Filled in every row, even without the flag, so the row with a null pair and no sea snake
        // shows that the flag decides and not missing squares.
        ctx.m_aSeaSnakeSquares[0] = Sq("c3");
        ctx.m_aSeaSnakeSquares[1] = Sq("d4");
        const uint8_t pair[2] = {Sq("c3"), Sq("d4")};
        // With c3 and d4 next to each other in the list, removing the first shifts the second into
        // its place, so a walk that moved on after each removal would miss it.
        RemoveDontLetFigureUnblockSquaresAt(t.board, c.nullPair ? nullptr : pair);
        std::string kept;
        for (int i = 0; i < ctx.m_byDLFUCount; ++i) {
            if (!kept.empty()) kept += ' ';
            // A square is rank times 8 plus file, both from zero: e5 is 36, where 36 & 7 = 4 gives
            // 'e' and 36 >> 3 = 4 gives '5'. The entries come from the board's array but their
            // number from the context, so the two must agree.
            kept += std::string{char('a' + (t.board.m_aDLFUBoardSquares[i] & 7)), char('1' + (t.board.m_aDLFUBoardSquares[i] >> 3))};
        }
        EXPECT_EQ(kept, c.kept) << c.name;
        EXPECT_EQ((t.board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0, c.bitLeft) << c.name;
    }
}

}  // namespace
