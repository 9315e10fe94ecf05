// The black bishop's walk of the sea-snake analysis: a square counts for the
// bishop unless White, with the bishop there, mates at once. A bishop that
// checks the white king from the square must be answered first.
#include <gtest/gtest.h>

#include "test_boards.h"

namespace {

// Ne5-f7 mates (smothered) unless the bishop covers f7. From e4 it does not,
// but it checks Kb1, so Nf7 is no answer there and the square counts; from
// g2 and c6 it neither covers f7 nor checks, and White mates.
TEST(SeaSnakeBishopWalk, ACheckFromTheSquareIsAnsweredBeforeTheMateTest) {
    TestBoard t("6rk/6pp/8/3bN3/8/8/8/1K6 w", 1);
    ASSERT_EQ(t.board.m_shPliesLeft, 1);
    ASSERT_LT(t.board.m_chWhiteChecker, 0);
    TSmallSquareList walk{}, busy{}, second{};
    TSquareList figures{};
    ASSERT_TRUE(t.board.AnalyseSeaSnakeBishop(3, 4, walk, busy, second, figures));
    const struct {
        const char* square;
        bool kept;
    } rows[] = {
        {"d5", true},   // its own square
        {"b3", true},   // still covers f7
        {"c4", false},  // the knight guards it
        {"e4", true},   // checks b1: Nf7 is not playable
        {"f3", false},  // the knight guards it
        {"g2", false},  // Nf7 mates
        {"c6", false},  // Nf7 mates
        {"e6", true},   // covers f7
    };
    for (const auto& r : rows) EXPECT_EQ(walk.Contains(Sq(r.square)), r.kept) << r.square;
    // The tries leave the position as it was.
    EXPECT_EQ(t.board.m_aBoard[Sq("d5")], BLACK_BISHOP);
    EXPECT_LT(t.board.m_chWhiteChecker, 0);
}

}  // namespace
