// Which ordering of Black's replies a node member runs: the verifying one
// for VerifyHeuristics 1, the other for 0 and -1, in its logging form when
// the member writes the moves log. The fixture tells them apart: under
// the forced-mate heuristics with the king kept on the edge, the verifying
// ordering gives up the king's march to the centre as doubtful, while the
// other orders its eight king moves; the logging form writes the replies
// it gives up.
#include <gtest/gtest.h>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/detail/node_body.h"
#include "engine/mate/move_lists.h"
#include "engine/run/moves_log.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/moves_log_fixture.h"
#include "engine/support/search_test_support.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

class MemberReplyOrdering : public MovesLogDirectory {};

TEST_F(MemberReplyOrdering, FollowsVerifyHeuristicsAndTheMovesLog) {
    struct Case {
        int8_t verify;
        bool log;
        int ordered;
        bool lines;  // the replies it gives up, in the moves log
    };
    const Case cases[] = {{1, false, -1, false}, {1, true, -1, true},  {0, false, 8, false},
                          {0, true, 8, false},   {-1, false, 8, false}, {-1, true, 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "VerifyHeuristics " << int(c.verify) << (c.log ? ", logged" : ""));
        FakeProblem problem;
        problem.m_nId = kMovesLogProblemId;
        TestPosition pos("8/8/3k4/8/8/8/8/RR2K3 b", 8);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        TSearchContext& ctx = *b.m_pSearchContext;
        std::filesystem::remove(m_Dir / "MovesLogger_problem7_thread0.log");
        OpenMovesLogger(ctx);
        const size_t header = Log(ctx, 0).size();
        ctx.m_chVerifyHeuristics = c.verify;
        b.m_nHeuristics = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE;
        b.m_nHeurParams = ComputeHeurParams(b);
        TMove replies[NODE_MOVE_LIST_SIZE];
        const int n = node_support::GenerateBlackReplies(b, replies);
        const ffm::detail::RuntimeCell cell{NodeSettings{8, c.verify, c.log, Reg::Off, false, 11}};
        ffm::detail::NodeStep<ffm::detail::RuntimeCell> step{cell, ffm::kReplyBound, false};
        EXPECT_EQ(step.Order(b, n, replies), c.ordered);
        EXPECT_EQ(Log(ctx, 0).size() > header, c.lines);
    }
}

}  // namespace
