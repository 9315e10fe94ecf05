// Members outside the grid search their moves on their own thread: the
// level-2-then-3 nodes (whose workers no dispatcher could send back to
// their body) and the refutation searches of the candidate expansion. The
// node is one where the plain level-2 member splits.
#include "node_split_fixture.h"

#include <string>

namespace {

using namespace split_test;
using ffm::NodeSettings;
using ffm::Reg;

const SplitCase kNode = {"8/8/8/4k3/8/8/8/RR2K3 w", "e1e2", "e5d5", 0};

template <NodeSettings S>
void ExpectNoSplit(uint16_t bound) {
    g_starts = 0;
    SplitNode serial(kNode, 1, 0);
    const uint8_t alone = ffm::FindForcedMate<S>(*serial.node, bound);
    SplitNode threads(kNode, 4, 0);
    EXPECT_EQ(ffm::FindForcedMate<S>(*threads.node, bound), alone);
    EXPECT_EQ(g_starts.load(), 0u) << "no worker started";
}

template <int8_t V>
void ExpectThePreludeNodesOfVerifyHeuristicsSearchAlone() {
    SCOPED_TRACE("VerifyHeuristics " + std::to_string(V));
    // The level-2 member that answers the user-depth node's replies splits
    // this node (the problem's depth 0: no quick search answers first).
    g_starts = 0;
    SplitNode control(kNode, 4, 0);
    ffm::FindForcedMate<ffm::FirstOf(ffm::Level2Then3Node(V, true))>(*control.node, ffm::kWorkerBound);
    EXPECT_GT(g_starts.load(), 0u) << "the level-2 member splits here";

    ExpectNoSplit<ffm::Level2Then3Node(V, false)>(ffm::kWorkerBound);
    ExpectNoSplit<ffm::Level2Then3Node(V, true)>(ffm::kWorkerBound);
}

TEST_F(NodeSplit, TheLevel2Then3NodesNeverSplit) {
    ExpectThePreludeNodesOfVerifyHeuristicsSearchAlone<1>();
    ExpectThePreludeNodesOfVerifyHeuristicsSearchAlone<0>();
    ExpectThePreludeNodesOfVerifyHeuristicsSearchAlone<-1>();
}

TEST_F(NodeSplit, TheRefutationSearchesNeverSplit) {
    ExpectNoSplit<ffm::kNoSplitLevel2>(ffm::kWorkerBound);
    ExpectNoSplit<ffm::kNoSplitLevel3>(ffm::kWorkerBound);
}

}  // namespace
