// The material test: every row of its table, and the exhaustive short mate
// searches behind it.
#include <gtest/gtest.h>

#include <utility>

#include "engine/predicates/chessboard.h"
#include "board/fen_case_name.h"
#include "engine/bookkeeping/material_test.h"
#include "engine/support/test_boards.h"

namespace {

struct MaterialCase {
    const char* fen;
    uint8_t expected;  // 0 no mate possible, 255 undecided, 1 a short mate found
    const char* row;
};

// One position per row of the table, in its order (first match wins).
const MaterialCase kMaterialCases[] = {
    {"4k3/8/8/8/8/8/q7/4K3 w", 0, "bare white king"},
    {"4k3/8/8/8/8/8/8/3BK3 w", 0, "T=2: king and bishop"},
    {"4k3/8/8/8/8/8/8/3NK3 w", 0, "T=2: king and knight"},
    {"4k3/8/8/8/8/8/8/3RK3 w", 255, "T=2: king and rook"},
    {"4k3/8/8/8/8/8/8/3QK3 w", 255, "T=2: king and queen"},
    {"4k3/8/8/8/8/8/4P3/4K3 w", 255, "T=2: king and pawn"},
    {"k7/3N4/1K2N3/8/8/8/8/8 w", 1, "T=3: two knights, mate in one on the board"},
    {"k7/8/1K6/8/8/8/3NN3/8 w", 0, "T=3: two knights, no mate in one"},
    {"4k3/8/8/8/8/8/8/2BNK3 w", 255, "T=3: two other men against the bare king"},
    {"4k3/7p/8/8/8/8/8/3RK3 w", 255, "T=3: rook against one black man"},
    {"4k3/7p/8/8/8/8/8/3NK3 w", 255, "T=3: knight against a pawn"},
    {"4k3/7q/8/8/8/8/8/3BK3 w", 0, "T=3: bishop against a queen"},
    {"4k3/7q/8/8/8/8/8/3NK3 w", 0, "T=3: knight against a queen"},
    {"7k/5K1p/8/8/8/4B3/8/8 w", 1, "T=3: bishop against a pawn, mate in one"},
    {"4k3/7p/8/8/8/8/8/3BK3 w", 0, "T=3: bishop against a pawn, no mate in one"},
    {"4k3/6pp/8/8/8/8/8/3RK3 w", 255, "T=4: one white man, not a minor"},
    {"8/8/4k3/3rn3/8/8/8/3BK3 w", 0, "T=4: minor against two figures, king off the edge"},
    {"6rk/6n1/6K1/4N3/8/8/8/8 w", 1, "T=4: minor against two figures, king on the edge, mate"},
    {"4k3/6pp/8/8/8/8/8/3NK3 w", 255, "T=4: knight against pawns"},
    {"4k3/6pn/8/8/8/8/8/3BK3 w", 255, "T=4: bishop against pawn and minor"},
    {"4k3/6pr/8/8/8/8/8/3BK3 w", 0, "T=4: bishop against pawn and rook, no short mate"},
    {"4k3/7p/8/8/8/8/8/2BBK3 w", 255, "T=4: three white men"},
    {"4k3/7q/8/8/8/8/8/2NNK3 w", 0, "T=4: two knights against a queen, no mate in one"},
    {"4k3/7r/8/8/8/8/8/2NNK3 w", 0, "T=4: two knights against a rook, no short mate"},
    {"4k3/7p/8/8/8/8/8/2NNK3 w", 255, "T=4: two knights against a pawn"},
    {"4k3/6rq/8/8/8/8/8/2NNK3 w", 0, "T=5: two knights against heavy pieces only"},
    {"4k3/6pp/8/8/8/8/8/2NNK3 w", 255, "T=5: two knights against pawns"},
    {"r3k3/8/8/8/8/8/PPP5/R3K3 w", 255, "anything else"},
};

class MaterialTable : public testing::TestWithParam<MaterialCase> {};

TEST_P(MaterialTable, DecidesAsTheTableSays) {
    const MaterialCase& c = GetParam();
    TestBoard t(c.fen, 9);
    const TChessboard before = t.board;
    const uint8_t got = IsMatePossibleWithMaterial(t.board);
    if (c.expected == 1) EXPECT_NE(got, 0) << c.row;
    else EXPECT_EQ(got, c.expected) << c.row;
    EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0) << "the position is left as it was";
}

INSTANTIATE_TEST_SUITE_P(Rows, MaterialTable, testing::ValuesIn(kMaterialCases), FenCaseName<MaterialCase>);

TEST(MaterialTest, ShortMateAtEveryDepth) {
    // Bishop against pawn and rook, Bd4 mates: the mate-in-one test at 1
    // half-move, the mate-in-two search at 3 and on a copy beyond.
    for (uint16_t plies : {1, 3, 9}) {
        TestBoard t("7k/5K1p/8/8/8/4B3/8/r7 w", plies);
        ASSERT_EQ(t.board.m_shPliesLeft, plies);
        EXPECT_NE(IsMatePossibleWithMaterial(t.board), 0) << plies;
    }
}

TEST(MaterialTest, NoHalfMoveLeftDecidesNothing) {
    // Rows that would run a mate test answer 255 rather than "no mate".
    for (const char* fen : {"k7/8/1K6/8/8/8/3NN3/8 w", "7k/5K1p/8/8/8/4B3/8/r7 w"}) {
        TestBoard t(fen, 1);
        t.board.m_shPliesLeft = 0;
        EXPECT_EQ(IsMatePossibleWithMaterial(t.board), 255) << fen;
    }
}

TEST(MaterialTest, TwoHalfMovesFindAMateInOneAndRefuseNoOther) {
    // Bd4+ Rg7 Bxg7 mates in two, not in one: with two half-moves left the
    // search cannot hold it, so the material decides nothing (never 0).
    const char* inTwo = "6rk/5K1p/8/8/8/4B3/8/8 w";
    for (const auto& [plies, expected] : {std::pair{uint16_t(2), 255}, {uint16_t(3), 1}, {uint16_t(9), 1}}) {
        TestBoard t(inTwo, 3);
        t.board.m_shPliesLeft = plies;
        EXPECT_EQ(IsMatePossibleWithMaterial(t.board), expected) << plies;
    }
    // A mate in one fits in two half-moves.
    TestBoard one("7k/5K1p/8/8/8/4B3/8/r7 w", 3);
    one.board.m_shPliesLeft = 2;
    EXPECT_EQ(IsMatePossibleWithMaterial(one.board), 1);
}

TEST(MaterialTest, MateInOneRecordsTheMatingMove) {
    TestBoard t("k7/3N4/1K2N3/8/8/8/8/8 w", 1);
    ASSERT_TRUE(IsMateInOneForMaterialTest(t.board));
    const TMove m = t.board.m_pSearchContext->m_MateInOneMove;
    EXPECT_EQ(m.m_byFrom, Sq("e6"));
    EXPECT_EQ(m.m_byTo, Sq("c7"));
}

TEST(MaterialTest, MateInTwoNeedsEveryReplyMatedAndNoStalemate) {
    // Rook and king against a king in the corner: mate in two, not in one.
    TestBoard two("7k/8/5K2/8/8/8/8/6R1 w", 3);
    EXPECT_FALSE(IsMateInOneForMaterialTest(two.board));
    EXPECT_TRUE(IsMateInTwoForMaterialTest(two.board));
    // Queen c7 would stalemate: no mate in two counts it.
    TestBoard stalemate("k7/8/1Q6/8/8/8/8/7K w", 3);
    EXPECT_FALSE(IsMateInTwoForMaterialTest(stalemate.board));
}

TEST(MaterialTest, OneColourPlayGivesBlackAPassThatMustBeMatedToo) {
    // Mode 3 without a black bishop to remove and with empty wall and region
    // lists restricts nothing: the pass is the only change to the search.
    const struct {
        const char* fen;
        bool plain, withPass;
    } cases[] = {
        // Kc6 Rh3 against Kb8 mates in two only while Black must move.
        {"1k6/8/2K5/8/8/7R/8/8 w", true, false},
        // After Kf6-f7 a pass leaves Rg1-h1 mate: the pass is mated as well.
        {"7k/8/5K2/8/8/8/8/6R1 w", true, true},
    };
    for (const auto& c : cases) {
        TestBoard plain(c.fen, 3);
        EXPECT_EQ(IsMateInTwoForMaterialTest(plain.board), c.plain) << c.fen;
        TestBoard pass(c.fen, 3);
        pass.board.m_byOneColorPlay = 3;
        EXPECT_EQ(IsMateInTwoForMaterialTest(pass.board), c.withPass) << c.fen;
    }
}

}  // namespace
