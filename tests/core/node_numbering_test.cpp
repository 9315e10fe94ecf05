// Worker ids of the split search: node numbers with the problem's thread
// layout given by a test reader, and the subtree test of worker ids.
#include <gtest/gtest.h>

#include "core/search_context.h"
#include "core/split_layout.h"
#include "test_boards.h"

namespace {

TSplitLayout g_layout;
TSplitLayout ReadTestLayout(const TChessProblem*) { return g_layout; }

struct NodeCase {
    const char* name;
    TSplitLayout layout;  // levels, threads, root board, previous thread count, brute force
    uint8_t maxThreadsPerSplit;
    int16_t worker;
    uint16_t pliesLeft;  // of 7 in all: moves played = (7 - left) / 2
    int32_t expected;
};

class NodeNumbering : public ::testing::Test {
protected:
    NodeNumbering() : t("4k3/8/8/8/8/8/8/4K3 w") {
        SetSplitLayoutReader(&ReadTestLayout);
        static int problem;
        t.board.m_pProblem = reinterpret_cast<TChessProblem*>(&problem);
        t.board.m_shPliesTotal = 7;
    }
    ~NodeNumbering() override {
        SetSplitLayoutReader(nullptr);
        t.board.m_pProblem = nullptr;
    }
    void Set(const NodeCase& c) {
        g_layout = c.layout;
        t.board.m_pSearchContext->m_byMaxThreadsPerSplit = c.maxThreadsPerSplit;
        t.board.m_pSearchContext->m_shWorkerId = c.worker;
        t.board.m_shPliesLeft = c.pliesLeft;
    }
    TestBoard t;
};

TEST_F(NodeNumbering, NodeNumberTable) {
    const TSplitLayout multi{3, 4, true, 0, false};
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
        EXPECT_EQ(t.board.ComputeAnalysisNodeNumber(), c.expected) << c.name;
    }
}

// The subtree test asks the problem's record of worker ids (a test record
// here): the node's own worker id and depth go with the asked id, and the
// id layout of the node numbers plays no part.
struct SubtreeQuery {
    int16_t worker, ancestor;
    uint16_t plies;
};
SubtreeQuery g_query;
int g_queries = 0;
bool SubtreeOfWorker300(const TChessProblem*, int16_t worker, int16_t ancestor, uint16_t plies) {
    g_query = {worker, ancestor, plies};
    ++g_queries;
    return worker == 300;
}

TEST_F(NodeNumbering, SubtreeTestAsksTheProblemsWorkerRecord) {
    SetWorkerSubtreeTest(&SubtreeOfWorker300);
    // Four key-move threads, B = F = 4: the layout would hand worker 2 the
    // ids 12 .. 18 at n = 0.
    Set({"", {3, 4, true, 6, false}, 4, 2, 7, 0});
    g_queries = 0;
    EXPECT_TRUE(t.board.IsStopMarkerInSubtree(300));
    EXPECT_EQ(g_query.worker, 300);
    EXPECT_EQ(g_query.ancestor, 2);
    EXPECT_EQ(g_query.plies, 7);
    for (const int16_t inLayoutRange : {12, 15, 18}) EXPECT_FALSE(t.board.IsStopMarkerInSubtree(inLayoutRange));
    // All threads and the node's own id are the callers' cases, never asked.
    const int asked = g_queries;
    EXPECT_FALSE(t.board.IsStopMarkerInSubtree(-1));
    EXPECT_FALSE(t.board.IsStopMarkerInSubtree(2));
    EXPECT_EQ(g_queries, asked);
    // Below the split levels a worker may still be below the node (an
    // extra split): the record decides there too.
    Set({"", {1, 4, true, 6, false}, 4, 2, 1, 0});
    EXPECT_TRUE(t.board.IsStopMarkerInSubtree(300));
    EXPECT_EQ(g_query.plies, 1);
    SetWorkerSubtreeTest(nullptr);
    EXPECT_FALSE(t.board.IsStopMarkerInSubtree(300)) << "no record: no subtree";
}

TEST(NodeNumberingWithoutProblem, SingleThreadLayout) {
    TestBoard t("4k3/8/8/8/8/8/8/4K3 w");
    t.board.m_pSearchContext->m_byMaxThreadsPerSplit = 4;
    t.board.m_pSearchContext->m_shWorkerId = 2;
    EXPECT_EQ(t.board.ComputeAnalysisNodeNumber(), 12);
    SetWorkerSubtreeTest(&SubtreeOfWorker300);
    EXPECT_FALSE(t.board.IsStopMarkerInSubtree(300)) << "a position of no problem has no workers";
    SetWorkerSubtreeTest(nullptr);
}

}  // namespace
