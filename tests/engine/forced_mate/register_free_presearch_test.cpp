// The queen-capture pre-search of a register-free level-8 node: after White
// took Black's queen (Rf1xf2, then Kc3-d3) and with the heuristics fallback
// on, the node first searches its own position with the level-2 member of
// its VerifyHeuristics and depth, without register, log or extra pruning,
// under the context's own level byte.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/forced_mate/node.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

struct Entries {
    static inline std::mutex mutex;
    static inline const TSearchContext* context = nullptr;
    static inline std::vector<std::pair<NodeSettings, int8_t>> seen;  // settings, the context's level byte
    static void Hook(const NodeSettings& s) {
        std::lock_guard<std::mutex> lock(mutex);
        seen.emplace_back(s, context->m_chFFMLevel);
    }
};

TEST(QueenCapturePreSearch, RunsTheRegisterFreeLevelTwoMemberUnderTheNodesLevel) {
    constexpr NodeSettings kNode{8, 0, true, Reg::Off, true, 11};
    constexpr NodeSettings kPreSearch{2, 0, false, Reg::Off, false, 11};
    for (const bool fallback : {true, false}) {
        SCOPED_TRACE(fallback ? "fallback on" : "fallback off");
        FakeProblem problem;
        TestPosition pos("8/8/4Q3/8/8/2k5/5qK1/5R2 w", 9);
        TChessboard& g = pos.Board();
        problem.Attach(g);
        g.m_nHeuristics = 0;
        g.m_nHeurParams = ComputeHeurParams(g);
        g.m_pSearchContext->m_chFFMLevel = 8;
        g.m_pSearchContext->m_bHeuristicsFallback = fallback;
        TChessboard* node = PlayLine(g, {"f1f2", "c3d3"});
        Entries::seen.clear();
        Entries::context = node->m_pSearchContext;
        ffm::g_pfnNodeEntryHook = &Entries::Hook;
        ffm::FindForcedMate<kNode>(*node, 4);
        ffm::g_pfnNodeEntryHook = nullptr;
        ASSERT_FALSE(Entries::seen.empty());
        EXPECT_TRUE(Entries::seen.front().first == kNode);
        int level2 = 0;
        for (const auto& [s, level] : Entries::seen) {
            if (s.level != 2) continue;
            ++level2;
            EXPECT_TRUE(s == kPreSearch);
            EXPECT_EQ(level, 8) << "the level byte stays the node's";
        }
        EXPECT_EQ(level2 > 0, fallback);
        if (fallback) {
            EXPECT_TRUE(Entries::seen[1].first == kPreSearch) << "before any candidate of its own";
        }
    }
}

}  // namespace
