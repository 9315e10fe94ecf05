// Black figure moves answered by mate: the level reached, the white squares
// recorded, the key list put back on failure; and the rook exits test.
#include <gtest/gtest.h>

#include "engine/predicates/black_figure_moves.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(BlackFigureMoves, Cases) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        bool expected;
        uint8_t level;     // the result byte afterwards (0 before)
        const char* keys;  // the key list afterwards (it held "a8" before)
        const char* captures;  // sweeping-rook mates taking the moved piece
        uint16_t plies = 9;
    };
    const Case cases[] = {
        {"a pinned knight: no move made, the pinning rook recorded", "4k3/4n3/8/8/8/8/8/K3R3 b", "e7", true, 0,
         "a8 e1", ""},
        // The sweeping rook's mate neither refutes nor raises the level.
        {"the rook's only move allows Rxf8 mate", "4n1rk/6pp/8/8/8/8/8/K4R2 b", "g8", true, 0, "a8", "f8"},
        {"a knight with moves that nothing punishes", "k7/8/8/8/8/8/8/K5n1 b", "g1", false, 0, "a8", ""},
        {"one move mated, another not: the key list is put back", "3r2k1/5ppp/8/8/8/8/8/R5K1 b", "d8", false, 0,
         "a8", nullptr},
        // Rg7 comes first and nothing punishes it; Rf8 later still gives
        // Rxf8 mate, which the capture list keeps though the answer is no.
        {"a refuted move does not hide a later sweeping mate", "6rk/7p/7B/8/8/8/8/K4R2 b", "g8", false, 0, "a8",
         "f8"},
        {"White to move passes first", "4n1rk/6pp/8/8/8/8/8/K4R2 w", "g8", true, 0, "a8", "f8"},
        // Nb3 or Nc2, then Kg6 and Re8 mate: a mate in two after each move,
        // none in one; the king's square is recorded.
        {"every move met by a mate in two", "7k/4R3/5K2/8/8/8/8/n7 b", "a1", true, 1, "a8 f6", "", 4},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, c.plies);
        TSmallSquareList keys{}, captures{}, pawns{};
        keys.AddUnique(Sq("a8"));
        uint8_t level = 0;
        const bool answer = Unchanged(t.board, [&] {
            return TestBlackFigureMoves(t.board, Sq(c.square), 9, keys, captures, pawns, level);
        }, c.name);
        EXPECT_EQ(answer, c.expected) << c.name;
        EXPECT_EQ(level, c.level) << c.name;
        EXPECT_EQ(ListedSquares(keys), c.keys) << c.name;
        if (c.captures) {
            EXPECT_EQ(ListedSquares(captures), c.captures) << c.name;
        }
    }
}

TEST(BlackFigureMoves, RookExits) {
    struct Case {
        const char* name;
        const char* fen;
        const char* rook;
        uint8_t expected;
    };
    const Case cases[] = {
        {"every neighbour holds a black man: no test runs", "k7/8/8/8/2p5/1prp4/2p5/K7 b", "c3", 1},
        {"a free neighbour and the rook gets out", "k7/8/8/8/8/2r5/8/K7 b", "c3", 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TSmallSquareList list{}, reserved{}, guards{};
        TSquareList further{};
        EXPECT_EQ(TestBlackRookExits(t.board, F(c.rook), R(c.rook), list, reserved, guards, further), c.expected)
            << c.name;
        EXPECT_TRUE(list.Contains(Sq(c.rook))) << c.name;
    }
}

}  // namespace
