// Worker ids of the split search: node numbers with the thread layout of
// the problem's fields, and the subtree test of worker ids.
#include <gtest/gtest.h>

#include "engine/run/node_numbering.h"
#include "engine/run/search_context.h"
#include "engine/run/split_layout.h"
#include "engine/support/fake_problem_access.h"
#include "engine/support/test_boards.h"

namespace {

// The layout as the node numbers read it: split levels, n of THREADS n^m,
// whether the start board is there, the previous thread count, brute force.
struct LayoutFields {
    uint8_t threadLevels, threads;
    bool hasRootBoard;
    uint32_t prevThreadCount;
    bool bruteForce;
};

struct NodeCase {
    const char* name;
    LayoutFields layout;
    uint8_t maxThreadsPerSplit;
    int16_t worker;
    uint16_t pliesLeft;  // of 7 in all: moves played = (7 - left) / 2
    int32_t expected;
};

class NodeNumbering : public ::testing::Test {
protected:
    NodeNumbering() : t("4k3/8/8/8/8/8/8/4K3 w") {
        problem.m_Calls.m_pfnPrevThreadCount = [](const TRunProblemFields& f) {
            return static_cast<const NodeNumbering::Problem&>(f).m_nPrevThreadCount;
        };
        t.board.m_pProblem = problem.AsProblem();
        t.board.m_shPliesTotal = 7;
    }
    ~NodeNumbering() override { t.board.m_pProblem = nullptr; }
    void Set(const NodeCase& c) {
        problem.m_byThreadLevels = c.layout.threadLevels;
        problem.m_byThreads = c.layout.threads;
        problem.m_pRootBoardSlot = c.layout.hasRootBoard ? &m_RootBoard : nullptr;
        problem.m_nPrevThreadCount = c.layout.prevThreadCount;
        problem.m_bBruteForceRun = c.layout.bruteForce;
        t.board.m_pSearchContext->m_byMaxThreadsPerSplit = c.maxThreadsPerSplit;
        t.board.m_pSearchContext->m_shWorkerId = c.worker;
        t.board.m_shPliesLeft = c.pliesLeft;
    }
    struct Problem : FakeProblemRecord {
        uint32_t m_nPrevThreadCount = 0;
    };
    Problem problem;
    std::unique_ptr<TChessboard> m_RootBoard = std::make_unique<TChessboard>(false);
    TestBoard t;
};

TEST_F(NodeNumbering, NodeNumberTable) {
    const LayoutFields multi{3, 4, true, 0, false};
    const NodeCase cases[] = {
        {"n = 0: B + W x F", multi, 4, 2, 7, 12},
        {"n = 1 gives the same number as n = 0", multi, 4, 2, 5, 12},
        {"n = 2", multi, 4, 13, 3, 56},
        {"n = 3", multi, 4, 56, 1, 244},
        {"brute force: spread 2", {3, 4, true, 0, true}, 4, 2, 7, 8},
        {"previous thread count below B narrows the spread", {3, 4, true, 3, false}, 4, 2, 7, 10},
        {"previous thread count 1 leaves F = B", {3, 4, true, 1, false}, 4, 2, 7, 12},
        {"previous thread count equal to B leaves F = B", {3, 4, true, 4, false}, 4, 2, 7, 12},
        {"single thread: previous count not read", {3, 1, true, 3, false}, 4, 2, 7, 12},
        {"no start board: previous count not read", {3, 4, false, 3, false}, 4, 2, 7, 12},
    };
    for (const NodeCase& c : cases) {
        Set(c);
        EXPECT_EQ(ComputeAnalysisNodeNumber(t.board), c.expected) << c.name;
    }
}

// The subtree test asks the worker record of the problem's run: the node's
// own worker id and depth go with the asked id, and the id layout of the
// node numbers plays no part.
TEST_F(NodeNumbering, SubtreeTestAsksTheProblemsWorkerRecord) {
    // Four key-move threads, B = F = 4: the layout would hand worker 2 the
    // ids 12 .. 18 at n = 0. Worker 2 split at 5 half-moves left and handed
    // out `below`; that one split again at 3 and handed out `deeper`.
    Set({"", {3, 4, true, 6, false}, 4, 2, 7, 0});
    const int16_t below = problem.m_Run.AllocateWorkerId(2, 5);
    const int16_t deeper = problem.m_Run.AllocateWorkerId(below, 3);
    const int16_t other = problem.m_Run.AllocateWorkerId(3, 5);
    EXPECT_TRUE(IsStopMarkerInSubtree(t.board, below));
    EXPECT_TRUE(IsStopMarkerInSubtree(t.board, deeper)) << "through a worker of its own";
    EXPECT_FALSE(IsStopMarkerInSubtree(t.board, other)) << "handed out by another thread";
    for (const int16_t inLayoutRange : {12, 15, 18}) EXPECT_FALSE(IsStopMarkerInSubtree(t.board, inLayoutRange));
    // All threads and the node's own id are the callers' cases.
    EXPECT_FALSE(IsStopMarkerInSubtree(t.board, -1));
    EXPECT_FALSE(IsStopMarkerInSubtree(t.board, 2));
    // The node's depth goes with the question: below a split made with 5
    // half-moves left, a node with 3 left is not above `below`.
    t.board.m_shPliesLeft = 3;
    EXPECT_FALSE(IsStopMarkerInSubtree(t.board, below));
    t.board.m_shPliesLeft = 5;
    EXPECT_TRUE(IsStopMarkerInSubtree(t.board, below));
    // Below the split levels a worker may still be below the node (an
    // extra split): the record decides there too.
    Set({"", {1, 4, true, 6, false}, 4, 2, 5, 0});
    EXPECT_TRUE(IsStopMarkerInSubtree(t.board, below));
    problem.m_pRun = nullptr;
    EXPECT_FALSE(IsStopMarkerInSubtree(t.board, below)) << "no run: no workers";
    problem.m_pRun = &problem.m_Run;
}

TEST(NodeNumberingWithoutProblem, SingleThreadLayout) {
    TestBoard t("4k3/8/8/8/8/8/8/4K3 w");
    t.board.m_pSearchContext->m_byMaxThreadsPerSplit = 4;
    t.board.m_pSearchContext->m_shWorkerId = 2;
    EXPECT_EQ(ComputeAnalysisNodeNumber(t.board), 12);
    EXPECT_FALSE(IsStopMarkerInSubtree(t.board, 300)) << "a position of no problem has no workers";
}

}  // namespace
