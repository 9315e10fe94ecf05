// The thread split of the forced-mate node on real positions, without quick
// searches (the user's depth 0) so that the candidate loops decide and the
// searches stay short: split and serial give the same answers, a failed
// worker start falls back to the serial search, the split's conditions
// hold, and a stop for the splitting thread ends its workers.
#include "node_split_fixture.h"

namespace {

using namespace split_test;
using ffm::NodeSettings;
using ffm::Reg;

constexpr NodeSettings kLevel0{0, 1, false, Reg::On, false, ffm::kExplicitDepth};
constexpr NodeSettings kLevel4{4, 1, false, Reg::On, false, ffm::kExplicitDepth};

// Two rooks or queen and rook mate within 13 half-moves; at level 0 only
// by checks; king and rook do not.
const SplitCase kLevel0Cases[] = {
    {"8/8/8/4k3/8/8/8/RR2K3 w", "e1e2", "e5d5", 0},
    {"6k1/8/8/8/8/8/8/RR2K3 w", "e1e2", "g8h8", 1},
    {"8/8/8/8/3k4/8/8/QR2K3 w", "e1e2", "d4e4", 1},
    {"8/8/8/8/8/2k5/8/4K2R w", "h1h3", "c3c2", 0},
};
const SplitCase kLevel4Cases[] = {
    {"8/8/8/4k3/8/8/8/RR2K3 w", "e1e2", "e5d5", 1},
    {"3k4/8/8/8/8/8/8/1R2K2R w", "e1e2", "d8e8", 1},
    {"8/8/8/8/8/2k5/8/4K2R w", "h1h3", "c3c2", 0},
};

TEST_F(NodeSplit, SplitAndSerialGiveTheSameAnswers) {
    {
        SCOPED_TRACE("level 0");
        ExpectSplitAnswersAsSerial<kLevel0>(kLevel0Cases, 0);
    }
    SCOPED_TRACE("level 4");
    ExpectSplitAnswersAsSerial<kLevel4>(kLevel4Cases, 0);
}

TEST_F(NodeSplit, OnlyAnUnboundedNodeBelowTheRootWithinTheThreadLevelsSplits) {
    const SplitCase& c = kLevel4Cases[0];
    SplitNode shallow(c, 4, 0);
    shallow.problem.m_Settings.m_byThreadLevels = 1;
    g_starts = 0;
    ffm::FindForcedMate<kLevel4>(*shallow.node, ffm::kReplyBound);
    EXPECT_EQ(g_starts.load(), 0u) << "one move played is beyond one thread level";

    SplitNode bounded(c, 4, 0);
    g_starts = 0;
    ffm::FindForcedMate<kLevel4>(*bounded.node, 7);
    EXPECT_EQ(g_starts.load(), 0u) << "a bounded node never splits";

    SplitNode root(c, 4, 0);
    g_starts = 0;
    root.root.Board().m_shPliesLeft = 13;
    ffm::FindForcedMate<kLevel4>(root.root.Board(), ffm::kReplyBound);
    EXPECT_EQ(g_starts.load(), 0u) << "the search's root never splits";
}

TEST_F(NodeSplit, AStopForTheSplittingThreadEndsItsWorkers) {
    SplitNode node(kLevel4Cases[0], 4, 0);  // mates without the stop
    g_stopProblem = &node.problem;
    g_starts = 0;
    EXPECT_EQ(ffm::FindForcedMate<kLevel4>(*node.node, ffm::kReplyBound), 0);
    EXPECT_GT(g_starts.load(), 1u) << "the stop came while the workers existed";
    // Returning at all means every worker ended (the split joins them); each
    // gave its worker id back.
    std::lock_guard<std::mutex> lock(node.problem.m_WorkerIdsLock);
    EXPECT_TRUE(node.problem.m_WorkerIds.empty());
}

}  // namespace
