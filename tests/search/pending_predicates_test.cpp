// The small predicates the candidate appenders call: the single defence and
// the king's approach steps.
#include <gtest/gtest.h>

#include "search/pending_predicates.h"
#include "search_test_support.h"

namespace {

TEST(SingleBlackDefence, CountsRepliesThatHoldOffAQuickMate) {
    const struct {
        const char* fen;
        uint16_t plies;
        bool single;
        const char* defence;
    } cases[] = {
        {"7k/8/6K1/8/8/8/8/8 b", 4, true, "h8g8"},  // the one legal reply holds
        {"k7/8/1K6/8/8/8/8/7R b", 4, false, ""},   // Kb8 Rh8#: no defence at all
        {"8/8/8/3k4/8/8/8/K7 b", 4, false, ""},    // many replies hold
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, c.plies);
        TMove defence{0, 0, 0, 0};
        EXPECT_EQ(pending::HasSingleBlackDefence(pos.Board(), &defence), c.single) << c.fen;
        if (c.single) {
            EXPECT_EQ(MoveText(defence), c.defence) << c.fen;
        }
    }
}

TEST(KingApproachMoves, StepsToTwoSquaresAwayThatBlackDoesNotCover) {
    // White Kd4 against Kf6, a black rook on h5 covering the fifth rank: of
    // the steps two squares away from f6 (e4, d5) the rook takes d5.
    TestPosition pos("8/8/5k2/7r/3K4/8/8/8 w", 5);
    TMove list[16];
    const uint8_t n = pending::AppendKingApproachMoves(pos.Board(), list, 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(MoveText(list[0]), "d4e4");
    // A listed move is not added again.
    EXPECT_EQ(pending::AppendKingApproachMoves(pos.Board(), list, n), n);
}

}  // namespace
