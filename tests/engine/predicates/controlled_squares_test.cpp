// The squares a piece controls (pins, line ends, every kind of piece) and
// the singly guarded squares two pieces share.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/predicates/controlled_squares.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

std::string SquareNames(const TSquareList& list) {
    std::vector<std::string> names;
    for (unsigned i = 0; i < list.m_byCount; ++i)
        names.push_back(std::string{char('a' + FileOf(list.m_aSquares[i])), char('1' + RankOf(list.m_aSquares[i]))});
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& n : names) text += (text.empty() ? "" : " ") + n;
    return text;
}

TEST(ControlledSquares, ByPiece) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        const char* expected;  // sorted square names
    };
    const Case cases[] = {
        {"a rook's lines end on the first man of either colour", "k7/8/3p4/8/1N1R4/8/8/7K w", "d4",
         "b4 c4 d1 d2 d3 d5 d6 e4 f4 g4 h4"},
        {"a rook pinned on a diagonal controls nothing", "k7/8/8/8/3b4/8/1R6/K7 w", "b2", ""},
        {"a rook pinned on its file keeps the file", "k7/4r3/8/8/8/4R3/8/4K3 w", "e3", "e1 e2 e4 e5 e6 e7"},
        {"a queen walks the rook lines and the diagonals", "k7/8/8/8/8/8/8/Q6K w", "a1",
         "a2 a3 a4 a5 a6 a7 a8 b1 b2 c1 c3 d1 d4 e1 e5 f1 f6 g1 g7 h1 h8"},
        {"a knight frozen by a pin controls nothing", "k7/8/8/8/8/2b5/1N6/K7 w", "b2", ""},
        {"a knight on the edge", "k7/8/8/8/8/8/8/N6K w", "a1", "b3 c2"},
        {"a king controls occupied neighbours as well", "k7/8/8/8/8/8/PP6/K7 w", "a1", "a2 b1 b2"},
        {"a black pawn controls downwards", "k7/8/8/8/3p4/8/8/7K b", "d4", "c3 e3"},
        {"a pawn pinned on its file controls nothing", "k3q3/8/8/8/8/8/4P3/4K3 w", "e2", ""},
        {"a pawn pinned on a diagonal takes along the pin only", "k7/8/8/8/8/2b5/3P4/4K3 w", "d2", "c3"},
        {"an empty square controls nothing", "k7/8/8/8/8/8/8/7K w", "d4", ""},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TSquareList list;
        list.m_byCount = 5;  // cleared by the call
        ListSquaresControlledByPiece(t.board, Sq(c.square), list);
        EXPECT_EQ(SquareNames(list), c.expected) << c.name;
    }
}

TEST(ControlledSquares, SinglyGuardedSharedSquares) {
    // The white rook a1 and the black knight c3 share a2 a4 b1 d1; the
    // bishop c2 adds a second guard on all but a2.
    const char* shared = "7k/8/8/8/8/2n4K/2B5/R7 w";
    TestBoard t(shared);
    std::map<int8_t, TSmallSquareList> map;
    TSmallSquareList list{};
    EXPECT_EQ(MapSinglyGuardedSharedSquares(t.board, Sq("a1"), list, map), 0) << "an empty list";
    EXPECT_TRUE(map.empty());

    list.AddUnique(Sq("c3"));
    EXPECT_EQ(Unchanged(t.board, [&] { return MapSinglyGuardedSharedSquares(t.board, Sq("a1"), list, map); }), 1);
    ASSERT_EQ(map.size(), 1u);
    const TSmallSquareList& entry = map[int8_t(Sq("c3"))];
    ASSERT_EQ(entry.m_byCount, 1);
    EXPECT_EQ(entry.m_aSquares[0], Sq("a2"));

    // A listed piece that controls the first piece's square clears the map.
    TestBoard mutual("7k/8/8/8/8/1B6/8/3R3K w");
    TSmallSquareList bishop{};
    bishop.AddUnique(Sq("b3"));
    EXPECT_EQ(MapSinglyGuardedSharedSquares(mutual.board, Sq("d1"), bishop, map), 1);
    EXPECT_TRUE(map.empty());

    // Nothing shared: 0 and the map untouched.
    TestBoard apart("7k/8/8/8/8/8/8/R5NK w");
    TSmallSquareList knight{};
    knight.AddUnique(Sq("g1"));
    map[5].AddUnique(Sq("e4"));
    EXPECT_EQ(MapSinglyGuardedSharedSquares(apart.board, Sq("a1"), knight, map), 0);
    EXPECT_EQ(map.size(), 1u);
}

}  // namespace
