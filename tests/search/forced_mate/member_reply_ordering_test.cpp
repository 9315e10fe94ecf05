// Which ordering of Black's replies a node member runs: the verifying one
// for VerifyHeuristics 1, the other for 0 and -1, with or without the
// moves log. The fixture tells them apart: under
// the forced-mate heuristics with the king kept on the edge, the verifying
// ordering gives up the king's march to the centre as doubtful, while the
// other orders its eight king moves.
#include <gtest/gtest.h>

#include "core/search_context.h"
#include "core/special_heuristic.h"
#include "search/forced_mate/detail/node_body.h"
#include "search/move_lists.h"
#include "search/special_heuristics.h"
#include "../search_test_support.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

TEST(MemberReplyOrdering, FollowsVerifyHeuristics) {
    struct Case {
        int8_t verify;
        bool log;
        int ordered;
    };
    const Case cases[] = {{1, false, -1}, {1, true, -1}, {0, false, 8}, {0, true, 8}, {-1, false, 8}, {-1, true, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "VerifyHeuristics " << int(c.verify) << (c.log ? ", logged" : ""));
        FakeProblem problem;
        TestPosition pos("8/8/3k4/8/8/8/8/RR2K3 b", 8);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_pSearchContext->m_chVerifyHeuristics = c.verify;
        b.m_nHeuristics = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE;
        b.m_nHeurParams = ComputeHeurParams(b);
        TMove replies[NODE_MOVE_LIST_SIZE];
        const int n = node_support::GenerateBlackReplies(b, replies);
        const ffm::detail::RuntimeCell cell{NodeSettings{8, c.verify, c.log, Reg::Off, false, 11}};
        ffm::detail::NodeStep<ffm::detail::RuntimeCell> step{cell, ffm::kReplyBound, false};
        EXPECT_EQ(step.Order(b, n, replies), c.ordered);
    }
}

}  // namespace
