// Short-mate services of the pawn and sea-snake tests: a white move that
// mates against every reply (checked by brute force), the white pieces a
// mate rests on, and the black king's renewal of a pinned pawn's promotion.
#include <gtest/gtest.h>

#include <string>

#include "engine/support/brute_mate.h"
#include "engine/predicates/mate_support.h"
#include "engine/predicates/mating_every_reply.h"
#include "engine/predicates/promotion_pin_renewal.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(MatingEveryReply, AgreesWithBruteForce) {
    struct Depth {
        uint16_t plies;
        int count;
        unsigned seed;
        int minClaims;
    } depths[] = {{3, 1500, 4711u, 6}, {5, 300, 815u, 2}};
    for (const Depth& d : depths) {
        int positions = 0, claims = 0;
        for (const std::string& fen : RandomLegalFens(d.count, d.seed, 6)) {
            if (fen.compare(fen.size() - 2, 2, " w") != 0) continue;
            TestBoard t(fen, d.plies);
            if (t.board.m_shPliesLeft != d.plies) continue;
            SCOPED_TRACE(fen);
            ++positions;
            TMove move{};
            const bool found = Unchanged(t.board, [&] { return FindWhiteMoveMatingEveryReply(t.board, move); });
            EXPECT_EQ(found, BruteWhiteMates(t.board, d.plies));
            if (!found) continue;
            ++claims;
            TChessboard* after = Play(t.board, MoveOrder(&move, 1).c_str());
            ASSERT_NE(after, nullptr);
            EXPECT_TRUE(BruteBlackLoses(*after, d.plies - 1));
        }
        EXPECT_GT(positions, d.count / 4);
        EXPECT_GE(claims, d.minClaims);
    }
}

TEST(MatingEveryReply, StalemateIsNoMate) {
    // Qb1-b6 leaves Black no move at all, but not in check.
    TestBoard t("k7/8/8/8/8/8/8/KQ6 w", 3);
    TMove move{};
    EXPECT_FALSE(FindWhiteMoveMatingEveryReply(t.board, move));
    EXPECT_FALSE(BruteWhiteMates(t.board, 3));
}

TEST(MateSupport, SoleGuardsAndPinners) {
    struct Case {
        const char* name;
        const char* fen;
        const char* mate;
        const char* keys;
        uint8_t result;
    } cases[] = {
        {"the king alone guards two flights", "7k/8/6K1/8/8/8/8/R7 w", "Ra1-a8", "g6", 1},
        // Re8 mates because the knight f6 is pinned by the bishop b2 and the
        // pawn h6 takes g7 away.
        {"the pinner of a black piece that could take the mating piece", "7k/7p/5n1P/8/8/8/1B6/2K1R3 w", "Re1-e8",
         "h6 b2", 1},
        // g8 is held by the rook g1 alone; g7 by that rook and the bishop d4.
        {"a second guard joins as the only new one", "7k/8/8/8/3B4/8/8/R5RK w", "Ra1-a8", "g1 d4", 1},
        // g7 is held by the bishop d4 and the knight e6: two new guards.
        {"two new guards of one flight: no single supporter", "7k/8/4N3/8/3B4/8/8/R6K w", "Ra1-a8", "", 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TSmallSquareList keys{};
        const uint8_t result = Unchanged(
            t.board, [&] { return CollectMateSupportingWhitePieces(t.board, keys, ParsedMove(c.mate)); }, c.name);
        EXPECT_EQ(ListedSquares(keys), c.keys) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

TEST(PromotionPinRenewal, Cases) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        uint16_t plies;
        bool expected;
    } cases[] = {
        // After Ra2 the king steps to d1, where every answer can be refuted.
        {"the king renews the threat from d1", "7K/8/8/8/8/8/2pk4/R7 w", "Ra1-a2", 15, true},
        {"13 half-moves leave no time for it", "7K/8/8/8/8/8/2pk4/R7 w", "Ra1-a2", 13, false},
        {"the white king guarding c2 keeps the capture sound", "8/8/8/8/8/1K6/2pk4/R7 w", "Ra1-a2", 15, false},
        {"the king is not next to the pawn", "7K/8/8/8/8/8/2p1k3/R7 w", "Ra1-a2", 15, false},
        {"two white figures: not the careful mode", "7K/8/8/8/8/8/2pk4/R6N w", "Ra1-a2", 15, false},
        {"Black in check after the move", "R6K/8/8/8/8/8/2pk4/8 w", "Ra8-d8", 15, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, c.plies);
        ASSERT_EQ(t.board.m_shPliesLeft, c.plies) << c.name;
        const bool renews = Unchanged(
            t.board,
            [&] { return CanBlackKingRenewPromotionAfterPin(t.board, ParsedMove(c.move), Sq("c2"), Sq("c1")); },
            c.name);
        EXPECT_EQ(renews, c.expected) << c.name;
    }
}

}  // namespace
