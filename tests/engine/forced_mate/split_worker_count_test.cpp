// How many workers a forced-mate split starts: as many as its moves, within
// the context's cap; a brute-force run, which pairs the workers of the
// other searches' splits, does not change it.
#include "node_split_fixture.h"

namespace {

using namespace split_test;
using ffm::NodeSettings;
using ffm::Reg;

constexpr NodeSettings kLevel4{4, 1, false, Reg::On, false, ffm::kExplicitDepth};
const SplitCase kNode = {"8/8/8/4k3/8/8/8/RR2K3 w", "e1e2", "e5d5", 1};

TEST_F(NodeSplit, ABruteForceRunLeavesTheWorkerCountAlone) {
    unsigned started[2] = {};
    for (const bool bruteForce : {false, true}) {
        SCOPED_TRACE(bruteForce ? "brute-force run" : "ordinary run");
        SplitNode n(kNode, 3, 0);
        n.problem.m_bBruteForceRun = bruteForce;
        g_starts = 0;
        EXPECT_EQ(ffm::FindForcedMate<kLevel4>(*n.node, ffm::kReplyBound), kNode.expected);
        started[bruteForce] = g_starts.load();
    }
    EXPECT_EQ(started[0], 3u) << "the context's cap";
    EXPECT_EQ(started[1], started[0]);
}

}  // namespace
