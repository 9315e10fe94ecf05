// The forced mates behind the white-king square safety tests: every mate
// they claim after a black reply is a real mate within the half-moves left
// (brute force on seeded random positions without black pawns, whose quiet
// pushes the short tests treat as harmless rather than mated).
#include <gtest/gtest.h>

#include <string>

#include "engine/support/brute_mate.h"
#include "engine/support/position_oracle.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"
#include "engine/mate/king_step_forced_mates.h"

namespace {

TEST(KingStepForcedMates, ClaimedMatesAreMates) {
    // A reply no black move can take back or return to.
    const TMove noReply{0xFF, 0xFF, 0, 0};
    struct Rung {
        const char* name;
        bool (*test)(TChessboard&, TMove, TSmallSquareList*, const TSeaSnakeRecord*);
    };
    const Rung rungs[] = {
        {"deep", &HasWhiteForcedMateAfterKingStepDeep},
        {"mid", &HasWhiteForcedMateAfterKingStepMid},
        {"within five", &HasWhiteForcedMateWithinFive},
    };
    int positions = 0, claims = 0;
    for (const std::string& fen : RandomLegalFens(600, 2417u, 5)) {
        if (fen.compare(fen.size() - 2, 2, " w") != 0 || fen.find('p') != std::string::npos) continue;
        for (const uint16_t plies : {3, 5}) {
            TestBoard t(fen, plies);
            t.board.m_shPliesLeft = plies;
            ++positions;
            for (const Rung& r : rungs) {
                TSmallSquareList kingSquares{};
                if (!r.test(t.board, noReply, &kingSquares, nullptr)) continue;
                ++claims;
                SCOPED_TRACE(fen + " " + r.name + " plies " + std::to_string(plies));
                EXPECT_TRUE(BruteWhiteMates(t.board, plies));
            }
        }
    }
    EXPECT_GT(positions, 100);
    EXPECT_GT(claims, 10);
}

// The deep rung's own clause, a capture (pawns included) after which every
// black reply is mated, is the only difference from the mid rung without a
// pattern record: wherever the deep rung alone claims a mate, the brute
// force confirms it.
TEST(KingStepForcedMates, DeepRungCaptureClause) {
    const TMove noReply{0xFF, 0xFF, 0, 0};
    int deepOnly = 0;
    for (const std::string& fen : RandomLegalFens(1500, 4409u, 6)) {
        if (fen.compare(fen.size() - 2, 2, " w") != 0) continue;
        TestBoard t(fen, 5);
        t.board.m_shPliesLeft = 5;
        const bool mid = HasWhiteForcedMateAfterKingStepMid(t.board, noReply, nullptr, nullptr);
        const bool deep = HasWhiteForcedMateAfterKingStepDeep(t.board, noReply, nullptr, nullptr);
        if (mid) {
            EXPECT_TRUE(deep) << fen;
        }
        if (!deep || mid) continue;
        ++deepOnly;
        SCOPED_TRACE(fen);
        EXPECT_TRUE(BruteWhiteMates(t.board, 5));
    }
    EXPECT_GT(deepOnly, 0);

    // Taking the black pawn leaves every reply mated, though Black's quiet
    // replies after it are no checks: only the deep rung sees it.
    for (const char* fen : {"K7/8/7R/8/2R5/2p5/4k3/6R1 w", "N7/1k6/4K3/7N/8/3p1R2/8/7Q w"}) {
        TestBoard t(fen, 5);
        t.board.m_shPliesLeft = 5;
        TSmallSquareList kingSquares{};
        EXPECT_TRUE(Unchanged(t.board, [&] {
            return HasWhiteForcedMateAfterKingStepDeep(t.board, noReply, &kingSquares, nullptr);
        }, fen)) << fen;
        EXPECT_EQ(kingSquares.m_byCount, 0) << fen << ": no king step took part";
        EXPECT_FALSE(HasWhiteForcedMateAfterKingStepMid(t.board, noReply, nullptr, nullptr)) << fen;
        EXPECT_TRUE(BruteWhiteMates(t.board, 5)) << fen;
    }
}

}  // namespace
