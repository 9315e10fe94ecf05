// The only-defence family claims that Black is mated wherever it answers 2
// (and the all-replies test wherever it answers true): checked against a
// brute-force search on random positions with Black to move.
#include <gtest/gtest.h>

#include <string>

#include "engine/support/brute_mate.h"
#include "engine/predicates/only_defence.h"
#include "engine/support/position_oracle.h"
#include "engine/support/test_boards.h"

namespace {

TEST(OnlyDefenceOracle, ClaimedMatesAreMates) {
    int positions = 0, claims = 0;
    for (const std::string& fen : RandomLegalFens(3000, 2207u, 5)) {
        if (fen.size() < 2 || fen.compare(fen.size() - 2, 2, " b") != 0) continue;
        TestBoard t(fen, 4);  // after the reply White has three half-moves
        ++positions;
        TMove out{};
        const bool all = AreAllBlackRepliesMated(t.board);
        const uint8_t defence = FindOnlyBlackDefence(t.board, out);
        const uint8_t inOne = FindOnlyBlackReplyToMateInOne(t.board, out);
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

// The deep form (its tests look past the half-moves left, so no brute force
// at this depth) only ever answers more replies than the plain form: where
// the plain form finds no escape, neither does it; where the plain form
// finds one, the deep one finds that reply or none.
TEST(OnlyDefenceOracle, DeepFormAnswersMoreReplies) {
    int positions = 0, narrowed = 0;
    for (const std::string& fen : RandomLegalFens(30, 2207u, 4)) {
        if (fen.size() < 2 || fen.compare(fen.size() - 2, 2, " b") != 0) continue;
        TestBoard t(fen, 16);
        t.board.m_shPliesLeft = 16;
        ++positions;
        TMove plainMove{}, deepMove{};
        const uint8_t plain = FindOnlyBlackDefence(t.board, plainMove);
        const uint8_t deep = FindOnlyBlackDefenceDeep(t.board, deepMove);
        SCOPED_TRACE(fen);
        if (plain == 2) {
            EXPECT_EQ(deep, 2);
        }
        if (plain == 1) {
            EXPECT_NE(deep, 0);
            if (deep == 1) {
                EXPECT_EQ(deepMove.AsUInt32(), plainMove.AsUInt32());
            }
        }
        narrowed += plain != deep;
    }
    EXPECT_GT(positions, 5);
    EXPECT_GT(narrowed, 0);
}

}  // namespace
