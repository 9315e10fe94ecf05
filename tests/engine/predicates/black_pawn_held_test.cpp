// The black pawn held test: what stops a pawn, which white pawn is
// recorded, the capture that frees it, and the rook on its promotion square.
#include <gtest/gtest.h>

#include "engine/predicates/black_pawn_held.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(BlackPawnHeld, Cases) {
    struct Case {
        const char* name;
        const char* fen;
        const char* pawn;
        int8_t rookTest;
        bool expected;
        const char* blocks;  // the block list after the call (it held "h8" before)
        const char* rook;    // nullptr: 0xFF
    };
    const char* rookFile = "kb6/pp6/8/8/8/1p6/8/K6R w";
    const Case cases[] = {
        {"nothing stops the pawn on h2", "k7/8/8/8/8/8/7p/K7 w", "h2", -1, false, "h8", nullptr},
        {"a white knight on the square ahead", "k7/8/8/8/8/8/7p/K6N w", "h2", -1, true, "h8", nullptr},
        {"the white king ahead does not stop it", "k7/8/8/8/8/8/7p/7K w", "h2", -1, false, "h8", nullptr},
        {"it takes an unpinned bishop first", "k7/8/8/8/8/8/7p/K5BN w", "h2", -1, false, "h8", nullptr},
        {"a white pawn ahead is recorded", "k7/8/8/8/3p4/3P4/8/K7 w", "d4", -1, true, "h8 d3", nullptr},
        {"white pawns ready on both sides: the left one", "k7/8/8/8/3p4/8/2P1P3/K7 w", "d4", -1, true, "h8 c2",
         nullptr},
        {"no rook test: the pawn promotes", rookFile, "b3", -1, false, "h8", nullptr},
        {"the rook settles on the promotion square", rookFile, "b3", 57, true, "h8", "h1"},
        {"the rook settles, Black has no other move", "7k/5K1P/6P1/8/8/8/1p6/7R w", "b2", 57, true, "h8", "h1"},
        {"any negative rook-test square turns the test off", "7k/5K1P/6P1/8/8/8/1p6/7R w", "b2", -100, false, "h8",
         nullptr},
        {"an imagined pawn on an empty square", "k7/8/8/8/8/8/8/K6N w", "h2", -1, true, "h8", nullptr},
        // Pinned on the file, the pawn cannot take d2 and walks on to the rook.
        {"a pinned pawn passes the bishop it cannot take", "4k3/8/8/8/8/4p3/3B4/K3R3 w", "e3", -1, true, "h8",
         nullptr},
        {"the same pawn unpinned takes it", "4k3/8/8/8/8/4p3/3B4/K7 w", "e3", -1, false, "h8", nullptr},
        // The guard b2 is recorded instead of c3, and nothing stops the pawn.
        {"a white pawn a white pawn guards: its guard recorded", "k7/8/8/8/3p4/2P5/1P6/K7 w", "d4", -1, false,
         "h8 b2", nullptr},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TSmallSquareList keys{}, blocks{};
        blocks.AddUnique(Sq("h8"));
        uint8_t rook = 0;
        const bool held = Unchanged(t.board, [&] {
            return IsBlackPawnHeld(t.board, F(c.pawn), R(c.pawn), keys, blocks, rook, c.rookTest, false);
        }, c.name);
        EXPECT_EQ(held, c.expected) << c.name;
        EXPECT_EQ(ListedSquares(blocks), c.blocks) << c.name;
        EXPECT_EQ(rook, c.rook ? Sq(c.rook) : NO_SQUARE) << c.name;
    }
}

TEST(BlackPawnHeld, KeyedWhitePawnIsNotTrusted) {
    // The pawn d4 could take c3; unguarded and useless to take, the white
    // pawn holds it, unless the caller has committed that pawn elsewhere.
    const char* fen = "k7/8/8/8/3p4/2P5/8/K7 w";
    TestBoard t(fen);
    TSmallSquareList keys{}, blocks{};
    uint8_t rook = 0;
    EXPECT_TRUE(IsBlackPawnHeld(t.board, F("d4"), R("d4"), keys, blocks, rook, -1, false));
    EXPECT_EQ(ListedSquares(blocks), "c3");
    keys.AddUnique(Sq("c3"));
    blocks.Clear();
    EXPECT_FALSE(IsBlackPawnHeld(t.board, F("d4"), R("d4"), keys, blocks, rook, -1, false));
}

}  // namespace

namespace {

TEST(BlackPawnHeld, FirstStepFlagPassesThePawnsBesideIt) {
    // d4 could take c3 on its first step; with the flag that pawn does not
    // count and nothing else stops d4.
    TestBoard t("k7/8/8/8/3p4/2P5/8/K7 w");
    for (const bool firstStep : {false, true}) {
        TSmallSquareList keys{}, blocks{};
        uint8_t rook = 0;
        EXPECT_EQ(IsBlackPawnHeld(t.board, F("d4"), R("d4"), keys, blocks, rook, -1, firstStep), !firstStep)
            << (firstStep ? "first-step flag" : "no flag");
    }
    // From d5 the pawn meets c3 on its second step: the flag leaves it in.
    TestBoard later("k7/8/8/3p4/8/2P5/8/K7 w");
    TSmallSquareList keys{}, blocks{};
    uint8_t rook = 0;
    EXPECT_TRUE(IsBlackPawnHeld(later.board, F("d5"), R("d5"), keys, blocks, rook, -1, true));
    EXPECT_EQ(ListedSquares(blocks), "c3");
}

}  // namespace
