// The small predicates the candidate appenders call: the single defence and
// the king's approach steps, the near-king capture filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/mate/candidate_predicates.h"
#include "engine/predicates/white_captures.h"
#include "engine/support/search_test_support.h"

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
        EXPECT_EQ(candidate_predicates::HasSingleBlackDefence(pos.Board(), &defence), c.single) << c.fen;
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
    const uint8_t n = candidate_predicates::AppendKingApproachMoves(pos.Board(), list, 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(MoveText(list[0]), "d4e4");
    // A listed move is not added again.
    EXPECT_EQ(candidate_predicates::AppendKingApproachMoves(pos.Board(), list, n), n);
}

TEST(CapturesNearBlackKing, KeepsFiguresInsideTheAppendersWindow) {
    // Black Ke8: the rook on h5 (three files, three ranks away) and the
    // bishop on c6 (two and two) are near; the knight on b5 (three files),
    // the queen on a8 (four files) and the pawn on d7 are not.
    TestPosition pos("q3k3/3p4/2b5/1n1Q3r/8/8/8/R5K1 w", 5);
    TMove list[64];
    const uint8_t all = GenerateAllWhitePieceCaptures(pos.Board(), list);
    ASSERT_EQ(all, 5);
    const uint8_t n = candidate_predicates::FilterCapturesNearBlackKing(pos.Board(), list, all);
    std::vector<std::string> kept;
    for (uint8_t i = 0; i < n; ++i) kept.push_back(MoveText(list[i]));
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<std::string>{"d5c6", "d5h5"}));
}

}  // namespace
