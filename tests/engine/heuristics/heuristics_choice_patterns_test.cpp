// The closing pattern steps of the automatic choice, run through the whole
// choice on positions of eight men or more with one candidate first move.
#include <gtest/gtest.h>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_choice.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"

namespace {

TRootMoveKeyMap OneCandidate() {
    TRootMoveKeyMap map;
    map[0].push_back(TMove{SquareOf(4, 0), SquareOf(4, 1), 0, 0});
    return map;
}

TEST(ChooseSpecialHeuristics, ClosingPatternSteps) {
    struct Case {
        const char* name;
        const char* fen;
        uint32_t set;      // bits that must be in the mask
        uint32_t cleared;  // bits that must not
        bool safeMode;
    };
    const Case kCases[] = {
        {"queen against rook, bishop and pawns, king on the edge", "4k3/pp1p4/8/8/2b5/8/r7/3QK3 w",
         SH_REDUCTIONTOGLOBREGPOS, 0, false},
        {"bishop against rook pawns: the king near the corner", "8/p7/p7/p2k4/p7/p7/8/4KB2 w",
         SH_KEEPKINGNEARCORNER | SH_DONTLETPROMOTEDQUEENMOVE, SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED,
         false},  // a lone white bishop, but the black pawns are listed (SH_DONTLETFIGUREUNBLOCK)
        {"a lone white rook against listed pawns: no safe mode", "4k3/ppppp3/8/8/8/8/8/R3K3 w", SH_DONTLETFIGUREUNBLOCK,
         SH_REDUCTIONTOGLOBREGPOS, false},
        {"rook and pawn: no safe mode", "4k3/ppppp3/8/8/8/8/P7/R3K3 w", 0, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        TestPosition pos(c.fen, 15);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        ChooseSpecialHeuristics(b, 1, OneCandidate());
        EXPECT_EQ(b.m_nHeuristics & c.set, c.set);
        EXPECT_EQ(b.m_nHeuristics & c.cleared, 0u);
        EXPECT_EQ(problem.m_bSafeMode, c.safeMode);
        EXPECT_EQ(b.m_nHeurParams, ComputeHeurParams(b));
    }
    // The near-corner distance goes to the context.
    TestPosition pos("8/p7/p7/p2k4/p7/p7/8/4KB2 w", 15);
    ChooseSpecialHeuristics(pos.Board(), 1, OneCandidate());
    EXPECT_EQ(pos.Board().m_pSearchContext->m_chNearCornerDistance, 7);
}

}  // namespace
