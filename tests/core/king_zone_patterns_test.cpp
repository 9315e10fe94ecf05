// Counts around the kings that the heuristic choice combines.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "predicate_test_util.h"
#include "test_boards.h"

namespace {

struct CountCase {
    const char* name;
    const char* fen;
    std::function<int(const TChessboard&)> count;
    int expected;
};

// Returns how many pieces the chosen routine lists. The a1 entry put in beforehand makes a missing
// clear visible: with a knight and a rook attacking, the count would be 3 instead of 2.
int ZoneList(const TChessboard& b, bool lines) {
    TSmallSquareList list{};
    list.AddUnique(Sq("a1"));  // cleared first
    return (lines ? b.ListWhiteLinePiecesAttackingBlackKingZone(list) : b.ListWhitePiecesAttackingBlackKingZone(list))
        .m_byCount;
}

TEST(KingZonePatterns, Counts) {
    // The five squares two steps from h8 are f8, f7, f6, g6 and h6; a rook on f1 covers the first
    // three and leaves 2. In the rook-line row the king is on e5: the a4 rook sees d4, e4 and f4,
    // the f1 rook f4, f5 and f6, the h5 rook f5. That makes five different squares, and d5 is
    // missing because the king itself stands in the way.
    const CountCase cases[] = {
        {"pawns below, king on the 5th counts from the 2nd rank", "8/8/8/3k4/8/8/2P1P3/7K w",
         [](const TChessboard& b) { return b.CountWhitePawnsBelowBlackKing(); }, 2},
        {"pawns below, king on the 8th: 6th and 7th ranks only", "3k4/1P6/4P3/3P4/8/8/8/7K w",
         [](const TChessboard& b) { return b.CountWhitePawnsBelowBlackKing(); }, 2},
        {"black pawns beside a king on h8", "7k/6pp/5p2/8/8/8/8/K7 w",
         [](const TChessboard& b) { return b.CountBlackPawnsNextToBlackKing(); }, 2},
        {"free squares two steps from a king on h8", "7k/8/8/8/8/8/8/K7 w",
         [](const TChessboard& b) { return b.CountFreeSquaresTwoStepsFromBlackKing(); }, 5},
        {"two steps: White covers the f-file", "7k/8/8/8/8/8/8/K4R2 w",
         [](const TChessboard& b) { return b.CountFreeSquaresTwoStepsFromBlackKing(); }, 2},
        {"c7 blocked, nothing to take", "2n4k/2P5/8/8/8/8/8/K7 w",
         [](const TChessboard& b) { return b.CountWhitePawnsReadyToPromote(); }, 0},
        {"c7 blocked, a black rook on d8 to take", "2nr3k/2P5/8/8/8/8/8/K7 w",
         [](const TChessboard& b) { return b.CountWhitePawnsReadyToPromote(); }, 1},
        {"two black rooks near the white king, one counted once", "k7/8/8/8/8/8/r7/1r5K w",
         [](const TChessboard& b) { return b.CountBlackRooksNearWhiteKing(); }, 2},
        {"two rooks see one neighbour once; the king hides the rook behind", "8/8/8/4k2R/R7/8/8/5R1K b",
         [](const TChessboard& b) { return b.CountBlackKingNeighboursOnWhiteRookLines(); }, 5},
        {"zone attackers leave pawns out", "7k/8/5P1N/8/8/8/8/K5R1 w", [](const TChessboard& b) { return ZoneList(b, false); }, 2},
        {"line attackers keep bishops, rooks and queens", "7k/8/5P1N/8/8/8/8/K5R1 w",
         [](const TChessboard& b) { return ZoneList(b, true); }, 1},
    };
    for (const CountCase& c : cases) {
        TestBoard t(c.fen, 9);
        EXPECT_EQ(c.count(t.board), c.expected) << c.name;
    }
}

// The boards differ only in the rook. From h1 it does not reach g7, so the king on h8 may take the
// queen; from g1 it guards g7 up the file, and the same capture would be illegal.
TEST(KingZonePatterns, BlackCapturesAListedPiece) {
    // The checking queen next to the king: free to take, or covered.
    TestBoard t("7k/6Q1/8/8/8/8/8/K6R b", 9);
    TSmallSquareList list{};
    list.AddUnique(Sq("g7"));
    EXPECT_TRUE(t.board.CanBlackCaptureListedPiece(list));
    TestBoard covered("7k/6Q1/8/8/8/8/8/K5R1 b", 9);
    EXPECT_FALSE(covered.board.CanBlackCaptureListedPiece(list));
}

}  // namespace
