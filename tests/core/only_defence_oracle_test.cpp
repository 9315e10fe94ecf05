// The only-defence family claims that Black is mated wherever it answers 2
// (and the all-replies test wherever it answers true): checked against a
// brute-force search on random positions with Black to move.
#include <gtest/gtest.h>

#include <string>

#include "brute_mate.h"
#include "position_oracle.h"
#include "test_boards.h"

namespace {

TEST(OnlyDefenceOracle, ClaimedMatesAreMates) {
    int positions = 0, claims = 0;
    for (const std::string& fen : RandomLegalFens(3000, 2207u, 5)) {
        if (fen.size() < 2 || fen.compare(fen.size() - 2, 2, " b") != 0) continue;
        TestBoard t(fen, 4);  // after the reply White has three half-moves
        ++positions;
        TMove out{};
        const bool all = t.board.AreAllBlackRepliesMated();
        const uint8_t defence = t.board.FindOnlyBlackDefence(out);
        const uint8_t inOne = t.board.FindOnlyBlackReplyToMateInOne(out);
        if (!all && defence != 2 && inOne != 2) continue;
        ++claims;
        SCOPED_TRACE(fen);
        EXPECT_TRUE(BruteBlackLoses(t.board, 4));
        // Every reply mated in one is also mated within two.
        if (inOne == 2) {
            EXPECT_TRUE(all && defence == 2);
        }
    }
    EXPECT_GT(positions, 100);
    EXPECT_GT(claims, 3);
}

}  // namespace
