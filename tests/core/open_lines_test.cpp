// Queen-check, undefended-minor and open-line tests; the enclosed region of
// a black bishop.
#include <gtest/gtest.h>

#include <string>

#include "core/search_context.h"
#include "board_cases.h"
#include "test_boards.h"

namespace {

// The queen on e1 checks the king on e8, so with Black to move she is passed over and only the one
// on b1 can give true. The bishop on b5 adds a second check along c6 and d7, after which even the
// b1 queen is not asked.
TEST(OpenLines, TestEachWhiteQueen) {
    // The check test of each queen answers "a telling check" until the
    // predicates land, so the table shows which queens are asked.
    const BoardCase cases[] = {
        {"no white queen", "4k3/8/8/8/8/8/8/K3R3 w", false},
        {"White to move: the queen is asked", "4k3/8/8/8/8/8/8/K2Q4 w", true},
        {"Black to move: the checking queen is skipped", "4k3/8/8/8/8/8/8/K3Q3 b", false},
        {"Black to move: a queen that does not check is asked", "4k3/8/8/8/8/8/8/KQ2Q3 b", true},
        {"Black in double check: no queen is asked", "4k3/8/8/1B6/8/8/8/KQ2Q3 b", false},
    };
    ExpectEachBoard(cases, [](TChessboard& b) { return b.TestEachWhiteQueen(); });
}

// The walk from the given square ends at the first piece it meets, and only an undefended white
// bishop or knight there gives true. From d1 the knight on d2, guarded by the king on c1,
// therefore hides the loose bishop on d3, and a black knight on b4 hides the one on e4 from a4.
TEST(OpenLines, UndefendedWhiteMinorOnRankOrFile) {
    const SquareCase cases[] = {
        {"undefended bishop up the file", "k7/8/8/8/8/3B4/8/2K5 w", "d1", true},
        {"a defended knight in front hides the bishop", "k7/8/8/8/8/3B4/3N4/2K5 w", "d1", false},
        {"a rook as the first piece never counts", "k7/8/8/8/8/3B4/3R4/2K5 w", "d1", false},
        {"undefended knight along the rank", "k7/8/8/8/4N3/8/8/K7 w", "a4", true},
        {"knight defended by a pawn", "k7/8/8/8/4N3/3P4/8/K7 w", "a4", false},
        {"the square itself is not looked at", "k7/8/8/8/N7/8/8/K7 w", "a4", false},
        {"a black piece first ends the walk", "k7/8/8/8/1n2N3/8/8/K7 w", "a4", false},
    };
    ExpectEachSquare(cases, [](TChessboard& b, uint8_t s) { return b.HasUndefendedWhiteMinorOnRankOrFile(s); });
}

// Only the squares strictly between the ends have to be empty: b2 to f6 needs c3, d4 and e5, while
// c3 to d4 needs none. The last row shows whose king is used for an empty square: from d4 the
// diagonal to the white king on a1 is open, yet the pawn on d7 in front of the black king makes
// the answer false.
TEST(OpenLines, PieceOnOpenLinesToKingAndSquare) {
    const struct {
        const char* name;
        const char* fen;
        const char *p, *t;
        bool expected;
    } cases[] = {
        {"t next to p: only the king's line counts", "k7/8/8/8/8/2B5/8/K7 w", "c3", "d4", true},
        {"the line to the own king is blocked", "k7/8/8/8/8/2B5/1P6/K7 w", "c3", "d4", false},
        {"p next to its king: only the line to t is walked", "k7/8/8/8/8/8/1B6/K7 w", "b2", "f6", true},
        {"the line to t is blocked", "k7/8/8/4p3/8/8/1B6/K7 w", "b2", "f6", false},
        {"p and t share no line", "k7/8/8/8/8/8/1B6/K7 w", "b2", "c4", false},
        {"p shares no line with its king", "k7/8/8/8/8/8/2B5/K7 w", "c2", "c5", false},
        {"an empty square is taken as Black's", "3k4/8/8/8/8/8/8/K7 w", "d4", "g4", true},
        {"black king's line blocked", "3k4/3p4/8/8/8/8/8/K7 w", "d4", "g4", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(t.board.IsPieceOnOpenLinesToKingAndSquare(Sq(c.p), Sq(c.t)), c.expected) << c.name;
    }
}

// A region counts as enclosed when each way out ends at a black pawn that can neither advance nor
// capture. With the bishop on h8, the g7 pawn is held by the white pawn on g6; put a white knight
// on h6 and that pawn has a capture, so the answer turns false. The lists are compared as whole
// strings, so order matters too: g7 touches f8 itself but comes after the blockers found beyond
// e7.
TEST(EnclosedBishop, RegionTable) {
    const struct {
        const char* name;
        const char* fen;
        const char* bishop;
        bool expected;
        const char *region, *blockers;
    } cases[] = {
        {"one blocked pawn", "7b/6p1/6P1/8/8/7k/8/K7 w", "h8", true, "h8", "g7"},
        // d6 is reached from e7 and from c7, b6 from c7 and a7.
        {"a region of six squares, pawns met twice listed once", "5b2/6p1/1p1p1pP1/1P1P1P2/8/7k/8/K7 w", "f8",
         true, "f8 e7 d8 c7 b8 a7", "d6 b6 f6 g7"},
        {"a white piece on a diagonal neighbour", "7b/6N1/8/8/8/7k/8/K7 w", "h8", false, "h8", ""},
        {"the blocked pawn could take a white knight", "7b/6p1/6PN/8/8/7k/8/K7 w", "h8", false, "h8", ""},
        {"a pawn that is not blocked", "7b/6p1/8/8/8/7k/8/K7 w", "h8", false, "h8", ""},
        {"an empty neighbour with a piece beside it", "7b/5Pp1/8/8/8/7k/8/K7 w", "h8", false, "h8", ""},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // The path length passed below is 0, so the array needs no initial values.
        uint8_t path[64];
        TSmallSquareList blockers{};
        TSquareList region{};
        const uint8_t s = Sq(c.bishop);
        EXPECT_EQ(TChessboard::CollectEnclosedBishopRegion(t.board.m_aBoard, s & 7, s >> 3, path, 0, blockers, region),
                  c.expected)
            << c.name;
        // What the lists hold after a false answer is not pinned by this test.
        if (!c.expected) continue;
        EXPECT_EQ(SquareNames(region), c.region) << c.name;
        EXPECT_EQ(SquareNames(blockers), c.blockers) << c.name;
    }
}

TEST(EnclosedBishop, NeighboursOnThePathAreNotEntered) {
    // Entered from b2 (on the path), a1 has no other diagonal neighbour.
    TestBoard t("8/8/8/8/8/7k/1P6/b6K w");
    // The white pawn on b2 would open the region if it were examined, as the white knight on g7
    // does in the table above. The true answer and the empty blocker list show that a square
    // already on the path is passed over.
    uint8_t path[64] = {Sq("b2")};
    TSmallSquareList blockers{};
    TSquareList region{};
    EXPECT_TRUE(TChessboard::CollectEnclosedBishopRegion(t.board.m_aBoard, 0, 0, path, 1, blockers, region));
    EXPECT_EQ(region.m_byCount, 1);
    EXPECT_EQ(blockers.m_byCount, 0);
}

TEST(EnclosedBishop, AnOpenBoardIsOneRegionOfItsColour) {
    // Every square of the bishop's colour is reached (each once: an open
    // board would take forever if every path were walked) and nothing
    // closes the region.
    TestBoard t("7b/8/8/8/8/8/8/k1K5 w");
    uint8_t path[64];
    TSmallSquareList blockers{};
    TSquareList region{};
    // Both kings stand on squares of the bishop's colour and would disturb the walk. Clearing the
    // array alone is enough, because the static routine is given only the squares and none of the
    // board's other fields.
    t.board.m_aBoard[Sq("a1")] = t.board.m_aBoard[Sq("c1")] = NO_PIECE;  // the kings off the board
    EXPECT_TRUE(TChessboard::CollectEnclosedBishopRegion(t.board.m_aBoard, 7, 7, path, 0, blockers, region));
    // Half of the 64 squares, the starting square included.
    EXPECT_EQ(region.m_byCount, 32);
    EXPECT_EQ(blockers.m_byCount, 0);
}

}  // namespace
