// The single-queen mating squares and their packed list.
#include <gtest/gtest.h>

#include <vector>

#include "engine/predicates/single_queen_mating_squares.h"
#include "engine/support/test_boards.h"

namespace {

// Asks for single squares whether White's lone queen could mate a king standing there, then checks
// how a list of such squares is packed into one 32-bit value. The last check runs the search for
// squares and the packing together on the first table's main position.
TEST(SingleQueenMatingSquares, Square) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        {"corner behind two pawns: the queen on f8", "7k/6pp/8/8/8/8/8/K2Q4 w", "h8", true},
        {"one flight beside it: the queen on e8", "7k/6pp/8/8/8/8/8/K2Q4 w", "g8", true},
        {"open on every side", "7k/6pp/8/8/8/8/8/K2Q4 w", "d4", false},
        {"a black rook takes on f8", "r6k/6pp/8/8/8/8/8/K2Q4 w", "h8", false},
        {"a black piece stands there", "7k/6pp/8/8/8/8/8/K2Q4 w", "g7", false},
        {"covered by the white king", "7k/6pp/8/8/8/8/8/K2Q4 w", "b2", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(IsSingleQueenMatingSquare(t.board, FileOf(s), RankOf(s)), c.expected) << c.name;
    }
}

TEST(SingleQueenMatingSquares, Packing) {
    const struct {
        const char* name;
        std::vector<const char*> squares;
        // The values read as a start of 0xFF with one byte shifted in from below per square,
        // corners last: a1 and d4 give 0xFF, 0xFF1B, 0xFF1B00. A fourth square pushes the 0xFF
        // out; with five, the corner a1 is dropped.
        uint32_t expected;
    } cases[] = {
        {"none", {}, 0xFFu},
        {"one square", {"d4"}, 0xFF1Bu},
        {"corners go last", {"a1", "d4"}, 0xFF1B00u},
        {"three leave 255 on top", {"b2", "c3", "a1"}, 0xFF120900u},
        {"four fill the value", {"a1", "b2", "d4", "c3"}, 0x1B120900u},
        {"the first four after sorting are kept", {"a1", "b2", "d4", "c3", "e5"}, 0x1B241209u},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> squares;
        for (const char* s : c.squares) squares.push_back(Sq(s));
        EXPECT_EQ(PackSingleQueenSquareList(squares.data(), unsigned(squares.size())), c.expected) << c.name;
    }
    // The position's own squares are found and packed.
    TestBoard t("7k/6pp/8/8/8/8/8/K2Q4 w");
    // 0xFF is the packed form of an empty list, so any other value means at least one square was
    // found.
    EXPECT_NE(PackSingleQueenMatingSquares(t.board), 0xFFu);
}

}  // namespace
