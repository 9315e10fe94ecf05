// The thread split of the forced-mate node on real positions: split and
// serial searches give the same answers, a failed worker start falls back to
// the serial search, and a stop for the splitting thread ends its workers.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>

#include "core/search_context.h"
#include "search/forced_mate/node.h"
#include "search/forced_mate/node_split.h"
#include "search/special_heuristics.h"
#include "../search_test_support.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

constexpr NodeSettings kLevel4{4, 1, false, Reg::On, false, 9};
constexpr NodeSettings kLevel0{0, 1, false, Reg::On, false, 9};

std::atomic<unsigned> g_starts{0};
std::atomic<int> g_failAt{-1};
FakeProblem* g_stopProblem = nullptr;

bool CountingStart(unsigned index) {
    g_starts.fetch_add(1);
    // A stop for the splitting thread (worker 0) once its workers exist.
    if (g_stopProblem != nullptr && index == 1) {
        g_stopProblem->m_shRunStateThread = 0;
        g_stopProblem->m_byRunState = 3;
    }
    return int(index) != g_failAt.load();
}

// A node 13 half-moves from the end, one move pair into the line (a split
// needs a node below the root that sits in its own ply slot).
struct SplitNode {
    SplitNode(const char* fen, const char* white, const char* black, unsigned threads) : root(fen, 15) {
        problem.m_Settings.m_shLookForQuickerMateDepth = -1;
        problem.m_Settings.m_byThreadLevels = 4;
        TChessboard& b = root.Board();
        b.m_pProblem = problem.AsProblem();
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        b.m_byPass = 2;
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_byMaxThreadsPerSplit = uint8_t(threads);
        node = PlayLine(b, {white, black});
    }
    FakeProblem problem;
    TestPosition root;
    TChessboard* node = nullptr;
};

struct SplitCase {
    const char* fen;
    const char* white;
    const char* black;
};
// Two rooks mate (the searches before the candidate loop prove it, so the
// node need not split); king and rook do not mate in time, and the node
// splits its candidates.
const SplitCase kCases[] = {
    {"8/8/8/4k3/8/8/8/RR2K3 w", "e1e2", "e5d5"},
    {"8/8/8/3k4/8/8/8/R3K3 w", "a1a4", "d5e5"},
    {"8/8/8/8/8/2k5/8/4K2R w", "h1h3", "c3c2"},
};

template <NodeSettings S>
void ExpectSplitAnswersAsSerial(const char* name, uint8_t firstAnswer) {
    SCOPED_TRACE(name);
    for (const SplitCase& c : kCases) {
        SCOPED_TRACE(c.fen);
        g_starts = 0;
        SplitNode serial(c.fen, c.white, c.black, 1);
        const uint8_t expected = ffm::FindForcedMate<S>(*serial.node, ffm::kReplyBound);
        EXPECT_EQ(expected, &c == &kCases[0] ? firstAnswer : 0);
        EXPECT_EQ(g_starts.load(), 0u) << "one thread per split: no split";

        g_starts = 0;
        SplitNode split(c.fen, c.white, c.black, 4);
        EXPECT_EQ(ffm::FindForcedMate<S>(*split.node, ffm::kReplyBound), expected);
        if (expected == 0) {
            EXPECT_GT(g_starts.load(), 0u) << "the node split";
        }

        g_starts = 0;
        g_failAt = 2;
        SplitNode failing(c.fen, c.white, c.black, 4);
        EXPECT_EQ(ffm::FindForcedMate<S>(*failing.node, ffm::kReplyBound), expected) << "the serial search after it";
        g_failAt = -1;
    }
}

class NodeSplit : public ::testing::Test {
protected:
    void SetUp() override { ffm::SetFFMSplitStartHook(&CountingStart); }
    void TearDown() override {
        ffm::SetFFMSplitStartHook(nullptr);
        g_stopProblem = nullptr;
        g_failAt = -1;
    }
};

TEST_F(NodeSplit, SplitAndSerialGiveTheSameAnswers) {
    ExpectSplitAnswersAsSerial<kLevel4>("level 4", 1);
    ExpectSplitAnswersAsSerial<kLevel0>("level 0", 1);
}

TEST_F(NodeSplit, TheSplitStartsItsWorkersOnlyBelowTheRootAndWithinTheThreadLevels) {
    SplitNode node(kCases[1].fen, kCases[1].white, kCases[1].black, 4);
    g_starts = 0;
    ffm::FindForcedMate<kLevel4>(*node.node, ffm::kReplyBound);
    EXPECT_GT(g_starts.load(), 0u) << "a node below the root splits";

    SplitNode shallow(kCases[0].fen, kCases[0].white, kCases[0].black, 4);
    shallow.problem.m_Settings.m_byThreadLevels = 1;
    g_starts = 0;
    ffm::FindForcedMate<kLevel4>(*shallow.node, ffm::kReplyBound);
    EXPECT_EQ(g_starts.load(), 0u) << "one move played is beyond one thread level";

    SplitNode bounded(kCases[0].fen, kCases[0].white, kCases[0].black, 4);
    g_starts = 0;
    ffm::FindForcedMate<kLevel4>(*bounded.node, 7);
    EXPECT_EQ(g_starts.load(), 0u) << "a bounded node never splits";
}

TEST_F(NodeSplit, AStopForTheSplittingThreadEndsItsWorkers) {
    SplitNode node(kCases[1].fen, kCases[1].white, kCases[1].black, 4);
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
