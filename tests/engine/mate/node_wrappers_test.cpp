// The DontLetKingMove and placed-bishop wrappers and the edge test that
// chooses the first of them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_members.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/moves_log_fixture.h"
#include "engine/support/search_test_support.h"

namespace {

// The logging members write their logs into a directory of the test.
class NodeWrappers : public MovesLogDirectory {};

// A position as the black king's last step left it: the step, the board.
struct EdgeCase {
    const char* about;
    const char* fen;
    const char* step;  // Black's last move, "b6a5"
    bool fallback;
    bool expected;
};

TEST(NodeWrapperEdge, BlackKingOnTheEdgeWithoutAFlight) {
    // Black king a5 boxed in by the white king c5 and bishop b5 (light);
    // Black's bishop on a dark square.
    const EdgeCase cases[] = {
        {"stepped from b6 onto the edge, no flight", "7b/8/8/kBK5/8/8/8/8 w", "b6a5", true, true},
        {"the heuristics fallback is off", "7b/8/8/kBK5/8/8/8/8 w", "b6a5", false, false},
        {"came along the edge", "7b/8/8/kBK5/8/8/8/8 w", "a6a5", true, false},
        {"a rook on the board", "7b/8/8/kBK5/8/8/8/7R w", "b6a5", true, false},
        {"both bishops on light squares", "6b1/8/8/kBK5/8/8/8/8 w", "b6a5", true, false},
        {"a flight left (no white bishop)", "7b/8/8/k1K5/8/8/8/8 w", "b6a5", true, false},
    };
    for (const EdgeCase& c : cases) {
        TestPosition pos(c.fen, 19);
        TChessboard& b = pos.Board();
        TChessboard before = b;  // stands in for the position before the step
        b.m_pParent = &before;
        b.m_LastMove = TMove{SquareOf(c.step[0] - 'a', c.step[1] - '1'), SquareOf(c.step[2] - 'a', c.step[3] - '1'), 0, 0};
        b.m_pSearchContext->m_bHeuristicsFallback = c.fallback;
        EXPECT_EQ(IsBlackKingOnEdgeWithoutFlight(b), c.expected) << c.about;
        b.m_pParent = nullptr;
    }
    // Black without a bishop counts only under one-colour play; a knight,
    // two white bishops or untracked piece squares rule the test out.
    const struct {
        const char* about;
        const char* fen;
        int oneColour;  // 0 off, 1 the mask bit and the mode, 2 the mode alone
        bool untracked;
        bool expected;
    } more[] = {
        {"no black bishop under one-colour play", "8/8/8/kBK5/8/8/8/8 w", 1, false, true},
        {"no black bishop without one-colour play", "8/8/8/kBK5/8/8/8/8 w", 0, false, false},
        {"no black bishop, the mode without the mask bit", "8/8/8/kBK5/8/8/8/8 w", 2, false, false},
        {"a black knight", "7n/8/8/kBK5/8/8/8/8 w", 1, false, false},
        {"a black knight beside the bishop", "7b/8/8/kBK5/8/8/8/6n1 w", 0, false, false},
        {"two white bishops", "7b/8/8/kBK5/8/8/8/B7 w", 0, false, false},
        {"the piece squares not tracked", "7b/8/8/kBK5/8/8/8/8 w", 0, true, false},
    };
    for (const auto& c : more) {
        TestPosition pos(c.fen, 19);
        TChessboard& b = pos.Board();
        TChessboard before = b;
        b.m_pParent = &before;
        b.m_LastMove = TMove{SquareOf(1, 5), SquareOf(0, 4), 0, 0};  // b6-a5
        b.m_pSearchContext->m_bHeuristicsFallback = true;
        if (c.oneColour == 1) b.m_nHeuristics |= SH_ONECOLORPLAYPOSSIBLE;
        if (c.oneColour != 0) b.m_byOneColorPlay = 1;
        if (c.untracked) b.m_bPieceSquaresTracked = false;
        EXPECT_EQ(IsBlackKingOnEdgeWithoutFlight(b), c.expected) << c.about;
        b.m_pParent = nullptr;
    }
}

TEST_F(NodeWrappers, DontLetKingMoveCountsOnlyAMateAndRestoresTheNode) {
    const struct {
        const char* fen;
        uint16_t plies;
        int8_t expected;
    } cases[] = {
        {"k7/8/2K5/8/8/8/8/7R w", 3, NODE_MATE},     // 1.Kb6 and 2.Rh8 mate, the king kept on the edge
        {"k7/8/8/8/8/8/8/K6R w", 3, NODE_NO_MATE},   // no mate: the strict run is only doubtful
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, c.plies);
        TChessboard& b = pos.Board();
        // Without a mate, one-colour play makes every answer of the node
        // doubtful (the real position is not the one searched).
        const uint8_t oneColour = c.expected == NODE_MATE ? 0 : 1;
        b.m_byPass = 1;
        b.m_byOneColorPlay = oneColour;
        b.m_nHeuristics = SH_3MOVESTOMATE;
        b.m_nHeurParams = ComputeHeurParams(b);
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_bKeepKingOnEdgeStrict = false;
        const uint32_t mask = b.m_nHeuristics, params = b.m_nHeurParams;
        if (c.expected == NODE_NO_MATE) {
            // The node under the strict heuristic answers doubtful (a mask
            // is in force in pass 2); the wrapper makes that no mate.
            TestPosition strict(c.fen, c.plies);
            strict.Board().m_byOneColorPlay = oneColour;
            strict.Board().m_nHeuristics = SH_3MOVESTOMATE | SH_KEEPKINGONTHEEDGE;
            EXPECT_EQ(FindMate(strict.Board(), true), NODE_DOUBTFUL);
        }
        for (const TBlackNode wrapper :
             {&FindMateWithDontLetKingMove, &FindMateWithDontLetKingMoveLogging, &FindMateWithDontLetKingMoveLevel1,
              &FindMateWithDontLetKingMoveLevel2}) {
            EXPECT_EQ(wrapper(b), c.expected) << c.fen;
            EXPECT_EQ(b.m_nHeuristics, mask);
            EXPECT_EQ(b.m_nHeurParams, params);
            EXPECT_FALSE(ctx.m_bKeepKingOnEdgeStrict);
            EXPECT_EQ(ctx.m_byDontLetKingMoveRuns, 0);
        }
    }
}

TEST_F(NodeWrappers, DontLetKingMoveFirstEntryFallsBackToThePlainNode) {
    // After 1.Rh7 the first is mated by 2.Rh8, the second is not; the entry
    // answers what the plain node answers and restores the node.
    for (const auto& [fen, plies] : {std::pair{"k7/8/1K6/8/8/8/8/7R w", uint16_t(3)},
                                     std::pair{"k7/8/8/8/8/8/8/K6R w", uint16_t(3)}}) {
        TestPosition pos(fen, plies);
        TChessboard* child = PlayLine(pos.Board(), {"h1h7"});
        child->m_nHeuristics = SH_3MOVESTOMATE;
        const uint32_t mask = child->m_nHeuristics;
        TestPosition plainPos(fen, plies);
        TChessboard* plain = PlayLine(plainPos.Board(), {"h1h7"});
        plain->m_nHeuristics = SH_3MOVESTOMATE;
        const int8_t expected = FindMateBlackToMove(*plain);
        for (const TBlackNode entry : {&FindMateBlackToMoveDontLetKingMoveFirst,
                                       &FindMateBlackToMoveDontLetKingMoveFirstLogging,
                                       &FindMateBlackToMoveLevel1DontLetKingMoveFirst,
                                       &FindMateBlackToMoveLevel2DontLetKingMoveFirst}) {
            const int8_t got = entry(*child);
            if (expected > 0) {
                EXPECT_GT(got, 0) << fen;
            } else {
                EXPECT_LE(got, 0) << fen;
            }
            EXPECT_EQ(child->m_nHeuristics, mask);
            EXPECT_FALSE(child->m_pSearchContext->m_bKeepKingOnEdgeStrict);
        }
    }
}

TEST_F(NodeWrappers, PlacedBishopProvesTheMateOnEverySquareOfItsColour) {
    // Smothered king: Ng5-f7 mates, and f7 is a light square. A dark black
    // bishop (mode 1) cannot take on f7 wherever it stands; a light one
    // (mode 2) can from g6 or e6 and the test fails there.
    const struct {
        uint8_t mode;
        bool expected;
    } cases[] = {{1, true}, {2, false}};
    for (const auto& c : cases) {
        TestPosition pos("6rk/6pp/8/6N1/8/8/8/1K6 w", 1);
        TChessboard& b = pos.Board();
        b.m_nHeuristics = SH_ONECOLORPLAYPOSSIBLE;
        b.m_byOneColorPlay = c.mode;
        b.m_nHeurParams = ComputeHeurParams(b);
        const TChessboard before = b;
        for (const TPlacedBishop wrapper :
             {&FindMateWithBlackBishopPlaced, &FindMateWithBlackBishopPlacedLogging,
              &FindMateWithBlackBishopPlacedLevel1, &FindMateWithBlackBishopPlacedLevel2}) {
            EXPECT_EQ(wrapper(b), c.expected) << "mode " << int(c.mode);
            // The position, its one-colour mode and parameters as before.
            EXPECT_EQ(std::memcmp(b.m_aBoard, before.m_aBoard, 64), 0);
            EXPECT_EQ(b.m_byOneColorPlay, before.m_byOneColorPlay);
            EXPECT_EQ(b.m_nHeurParams, before.m_nHeurParams);
            EXPECT_EQ(b.m_aPieceCounts[PC_BB], before.m_aPieceCounts[PC_BB]);
            EXPECT_EQ(b.m_LastMove.AsUInt32(), before.m_LastMove.AsUInt32());
        }
    }
}

}  // namespace
