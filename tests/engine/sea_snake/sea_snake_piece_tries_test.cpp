// The tries of the sea-snake analysis that put a black piece on another
// square and ask whether White then mates at once: a piece that checks the
// white king from there must be answered first.
#include <gtest/gtest.h>

#include "engine/sea_snake/sea_snake_analysis.h"
#include "engine/sea_snake/detail/sea_snake_services.h"
#include "engine/support/test_boards.h"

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
    ASSERT_TRUE(AnalyseSeaSnakeBishop(t.board, 3, 4, walk, busy, second, figures));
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

// The queen d5 steps next to itself. On e4 she checks Kb1, so the smothered
// Nf7 is no answer and she can go on from e4 (e3 is not held by White):
// she is free. On c6 Nf7 mates: the step keeps her tied.
TEST(SeaSnakeQueenStep, ACheckFromTheStepIsAnsweredBeforeTheMateTest) {
    const struct {
        const char* to;
        bool tied;
    } rows[] = {{"e4", false}, {"c6", true}};
    for (const auto& r : rows) {
        TestBoard t("6rk/6pp/8/3qN3/8/8/8/1K6 w", 1);
        TSmallSquareList list{}, busy{}, second{};
        TSquareList figures{};
        list.AddUnique(Sq("d5"));
        EXPECT_EQ(core::detail::CanListedBlackQueenMoveAgain(t.board, Sq("d5"), Sq(r.to), list, busy, second, figures),
                  r.tied)
            << r.to;
        EXPECT_EQ(t.board.m_aBoard[Sq("d5")], BLACK_QUEEN);
        EXPECT_LT(t.board.m_chWhiteChecker, 0);
    }
}

}  // namespace
