// Tests of the sea-snake finder's check-exposure test and single-reply test
// (the mates the single reply relies on confirmed by brute force).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/support/brute_mate.h"
#include "engine/predicates/detail/probes.h"
#include "engine/sea_snake/detail/sea_snake_exposure.h"
#include "engine/predicates/incremental_generation.h"
#include "engine/predicates/winning_checks.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

using core::detail::FindSingleSeaSnakeReply;
using core::detail::IsWhiteKingExposedToChecks;

namespace {

TEST(SeaSnakeExposure, WhiteKingExposedToChecks) {
    struct Case {
        const char* name;
        const char* fen;
        bool expected;
    };
    // Light and dark decide the bishop row: from e6 it can check h1 along the long diagonal from
    // d5, but the king then steps to g1 or h2, dark squares this bishop never attacks. In the
    // take-back row the check is Ra3-h3, and Bf1xh3 removes the rook.
    const Case cases[] = {
        {"two rooks check wherever the king goes (after a pass)", "7k/8/8/8/8/1r6/r7/7K b", true},
        {"the same with White to move", "7k/8/8/8/8/1r6/r7/7K w", true},
        {"White in check and still chased after every step", "7k/8/8/8/8/1r6/8/r6K w", true},
        {"Black in check cannot pass", "7k/8/8/8/8/1r6/r6R/7K b", false},
        {"the only check is taken back", "7k/8/8/8/8/r7/1P6/5B1K b", false},
        {"a step to a dark square leaves the bishop no check", "k7/8/4b3/8/8/8/8/7K b", false},
        {"Black has no check", "7k/8/8/8/8/8/8/7K b", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 15);
        EXPECT_EQ(Unchanged(t.board, [&] { return IsWhiteKingExposedToChecks(t.board); }, c.name), c.expected)
            << c.name;
    }
}

TEST(SeaSnakeExposure, SingleReply) {
    struct Case {
        const char* name;
        const char* fen;
        bool expected;
        const char* reply;
    };
    // From a8 the king has only a7, because Kc7 covers b7 and b8. In the second row Kg8 runs into
    // Ra8 mate, and so does a pass, as Kg6 holds g7 and h7. With the h-pawn added, h6 and h5
    // survive beside Ka7, so no reply is single.
    const Case cases[] = {
        {"the king's one step is not mated", "k7/2K5/8/8/8/8/8/8 b", true, "a8-a7"},
        {"every reply is mated at once", "7k/8/6K1/8/8/8/8/R7 b", false, ""},
        {"a pawn move survives too", "k7/2K4p/8/8/8/8/8/8 b", false, ""},
        {"White to move", "k7/2K5/8/8/8/8/8/8 w", false, ""},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 15);
        TMove reply{};
        EXPECT_EQ(Unchanged(t.board, [&] { return FindSingleSeaSnakeReply(t.board, reply); }, c.name), c.expected)
            << c.name;
        // The move is compared only when a single reply is expected; on a false result the test
        // demands nothing of what reply holds.
        if (c.expected) {
            EXPECT_EQ(MovesAsText(&reply, 1), c.reply) << c.name;
        }
    }
}

// Every reply passed over is mated within three half-moves (or leaves its
// piece hanging), and the chosen one is not mated at once.
TEST(ORACLE_SUITE(SeaSnakeExposure), SingleReplyAgainstBruteForce) {
    // Counts the positions where a single reply was reported, so that the final check fails if the
    // loop never tested one.
    int claims = 0;
    ForEachOracleNode([&](TChessboard& b) {
        if (b.IsWhiteToMove() || b.m_shPliesLeft < 3) return;
        TMove single{};
        if (!FindSingleSeaSnakeReply(b, single)) return;
        ++claims;
        TMove replies[core::detail::kMoveRoom];
        const uint8_t n = GenerateBlackMoveList(b, replies);
        for (uint8_t i = 0; i < n; ++i) {
            uint8_t result;
            TChessboard* after = core::detail::PlayOnChild<core::detail::Side::Black>(b, replies[i], result);
            // A null child means the listed move could not be played on the board, so it is no
            // reply to judge.
            if (!after) continue;
            // Promotions of one pawn can share both squares, so the promotion piece is needed to
            // tell the chosen move from its siblings.
            const bool chosen = replies[i].m_byFrom == single.m_byFrom && replies[i].m_byTo == single.m_byTo &&
                                replies[i].m_byPromotion == single.m_byPromotion;
            if (chosen) {
                // Only an immediate mate is ruled out here; the chosen reply may still lose to a
                // longer one.
                EXPECT_FALSE(BruteWhiteMates(*after, 1));
            } else if (replies[i].IsPass() || !IsLastMovedPieceEnPrise(*after)) {
                // White's mate falls on a white half-move, so the depth is odd: with 2 half-moves
                // left the search takes 1, with 3 or more it takes 3. A pass is always searched,
                // while another reply whose moved piece can be taken is exempt.
                EXPECT_TRUE(BruteWhiteMates(*after, after->m_shPliesLeft >= 3 ? 3 : 1)) << MovesAsText(&replies[i], 1);
            }
        }
    });
    EXPECT_GT(claims, 0);
}

}  // namespace
