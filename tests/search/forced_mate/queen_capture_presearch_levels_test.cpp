// Which members search their own position first with the level-2 member
// after White took Black's queen: levels 7 to 9 only, for every
// VerifyHeuristics value and both depth classes, with the register use and
// depth of the node, and with the context's level byte left as it was.
#include <gtest/gtest.h>

#include <vector>

#include "core/search_context.h"
#include "search/forced_mate/node.h"
#include "search/special_heuristics.h"
#include "../search_test_support.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

struct Entries {
    static inline std::vector<NodeSettings> s_level2;
    static inline std::vector<int8_t> s_levelByte;
    static inline const TSearchContext* s_ctx = nullptr;
    static void Hook(const NodeSettings& s) {
        if (s.level != 2) return;
        s_level2.push_back(s);
        s_levelByte.push_back(s_ctx->m_chFFMLevel);
    }
};

TEST(QueenCapturePreSearch, OnlyLevelsSevenToNineAskTheLevelTwoMember) {
    constexpr int16_t kX = ffm::kExplicitDepth;
    struct Row {
        const char* about;
        NodeSettings node;
        const char* fen;  // White takes on d5 and Black answers Ka7
        bool fallback;
        bool presearch;
    } rows[] = {
        {"level 7, VerifyHeuristics 0, user's depth", {7, 0, false, Reg::On, false, kX}, "k7/8/8/3q4/8/8/8/K2Q4 w", true,
         true},
        {"level 8, VerifyHeuristics -1, depth 11", {8, -1, false, Reg::On, false, 11}, "k7/8/8/3q4/8/8/8/K2Q4 w", true,
         true},
        {"level 9, VerifyHeuristics -1, user's depth", {9, -1, false, Reg::On, false, kX}, "k7/8/8/3q4/8/8/8/K2Q4 w",
         true, true},
        {"level 6 has no fallback", {6, 0, false, Reg::On, false, kX}, "k7/8/8/3q4/8/8/8/K2Q4 w", true, false},
        {"level 6 in the shared instance", {6, -1, false, Reg::On, true, 9}, "k7/8/8/3q4/8/8/8/K2Q4 w", true, false},
        {"level 7 in the shared instance", {7, -1, false, Reg::On, true, 11}, "k7/8/8/3q4/8/8/8/K2Q4 w", true, true},
        {"level 3 has none either", {3, -1, false, Reg::On, false, 9}, "k7/8/8/3q4/8/8/8/K2Q4 w", true, false},
        {"the fallback switched off", {7, -1, false, Reg::On, false, 11}, "k7/8/8/3q4/8/8/8/K2Q4 w", false, false},
        {"a rook taken", {7, -1, false, Reg::On, false, 11}, "k7/8/8/3r4/8/8/8/K2Q4 w", true, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.about);
        FakeProblem problem;
        problem.m_shLookForQuickerMateDepth = -1;
        TestPosition pos(r.fen, 7);
        TChessboard& root = pos.Board();
        problem.Attach(root);
        root.m_nHeuristics = 0;
        root.m_nHeurParams = ComputeHeurParams(root);
        TSearchContext& ctx = *root.m_pSearchContext;
        ctx.m_chFFMLevel = r.node.level;
        ctx.m_bHeuristicsFallback = r.fallback;
        TChessboard* node = PlayLine(root, {"d1d5", "a8a7"});
        ASSERT_NE(node, nullptr);
        Entries::s_level2.clear();
        Entries::s_levelByte.clear();
        Entries::s_ctx = &ctx;
        ffm::g_pfnNodeEntryHook = &Entries::Hook;
        // Bound 3: the quick search looks for a mate in two only, which
        // queen and king against the king far off do not have.
        ffm::FindForcedMateBySettings(r.node, *node, 3);
        ffm::g_pfnNodeEntryHook = nullptr;
        ASSERT_EQ(!Entries::s_level2.empty(), r.presearch);
        if (!r.presearch) continue;
        const NodeSettings expected{2, r.node.verify, false, r.node.reg, false, r.node.qmDepth};
        EXPECT_TRUE(Entries::s_level2.front() == expected) << "the level-2 member of the node's own settings";
        EXPECT_EQ(Entries::s_levelByte.front(), r.node.level) << "the level byte keeps the node's level";
        EXPECT_EQ(ctx.m_chFFMLevel, r.node.level);
    }
}

}  // namespace
