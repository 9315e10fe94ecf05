#pragma once
// Nodes that split: a position one move pair into a line 15 half-moves long
// (a split needs a node below the root that sits in its own ply slot), a
// start hook that counts the workers started, fails one on request or posts
// a stop for the splitting thread, and the split-against-serial comparison.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>

#include "engine/run/search_context.h"
#include "engine/forced_mate/node.h"
#include "engine/forced_mate/node_split.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"

namespace split_test {

inline std::atomic<unsigned> g_starts{0};
inline std::atomic<int> g_failAt{-1};
inline FakeProblem* g_stopProblem = nullptr;

inline bool CountingStart(unsigned index) {
    g_starts.fetch_add(1);
    // A stop for the splitting thread (worker 0) once its workers exist.
    if (g_stopProblem != nullptr && index == 1) {
        g_stopProblem->m_shRunStateThread = 0;
        g_stopProblem->m_byRunState = 3;
    }
    return int(index) != g_failAt.load();
}

struct SplitCase {
    const char* fen;
    const char* white;
    const char* black;
    uint8_t expected;
};

// `depth`: the problem's quick-search depth (-1 automatic, 0 none).
struct SplitNode {
    SplitNode(const SplitCase& c, unsigned threads, int16_t depth) : root(c.fen, 15) {
        problem.m_shLookForQuickerMateDepth = depth;
        problem.m_byThreadLevels = 4;
        TChessboard& b = root.Board();
        problem.Attach(b);
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        b.m_byPass = 2;
        b.m_pSearchContext->m_byMaxThreadsPerSplit = uint8_t(threads);
        node = PlayLine(b, {c.white, c.black});
    }
    FakeProblem problem;
    TestPosition root;
    TChessboard* node = nullptr;
};

class NodeSplit : public ::testing::Test {
protected:
    void SetUp() override { ffm::SetFFMSplitStartHook(&CountingStart); }
    void TearDown() override {
        ffm::SetFFMSplitStartHook(nullptr);
        g_stopProblem = nullptr;
        g_failAt = -1;
    }
};

// Serial (one thread per split), split, and split with a worker that cannot
// start give the case's answer; the split took place.
template <ffm::NodeSettings S, size_t N>
void ExpectSplitAnswersAsSerial(const SplitCase (&cases)[N], int16_t depth) {
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.fen);
        g_starts = 0;
        SplitNode serial(c, 1, depth);
        EXPECT_EQ(ffm::FindForcedMate<S>(*serial.node, ffm::kReplyBound), c.expected);
        EXPECT_EQ(g_starts.load(), 0u) << "one thread per split: no split";

        SplitNode split(c, 4, depth);
        // What an earlier node left in the progress entries of this slot.
        TSearchContext& ctx = *split.node->m_pSearchContext;
        const uint16_t slot = split.node->m_shPliesLeft;
        TMove earlier[1] = {};
        ctx.m_aPlyMoveCount[slot] = 77;
        ctx.m_apPlyMoves[slot] = earlier;
        EXPECT_EQ(ffm::FindForcedMate<S>(*split.node, ffm::kReplyBound), c.expected);
        EXPECT_GT(g_starts.load(), 0u) << "the node split";
        EXPECT_EQ(ctx.m_aPlyMoveCount[slot], 77) << "a split that took place publishes no list";
        EXPECT_EQ(ctx.m_apPlyMoves[slot], earlier);

        g_failAt = 2;
        SplitNode failing(c, 4, depth);
        EXPECT_EQ(ffm::FindForcedMate<S>(*failing.node, ffm::kReplyBound), c.expected) << "the serial search after it";
        g_failAt = -1;
    }
}

}  // namespace split_test
