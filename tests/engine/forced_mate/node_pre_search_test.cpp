// The queen-capture pre-search of the forced-mate node: after White's last
// move took the black queen, with the heuristics fallback on, the nodes of
// levels 7 to 9 (and only they) first search their own position with the
// plain level-2 member of their settings; a split worker's entry node too.
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/run/search_context.h"
#include "engine/forced_mate/node.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/run/thread_split.h"
#include "engine/support/search_test_support.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

// Counts the entries of one member.
struct PreSearchCounter {
    static inline NodeSettings s_watched{};
    static inline std::atomic<int> s_entries{0};
    static void Hook(const NodeSettings& s) {
        if (s == s_watched) ++s_entries;
    }
};

TEST(QueenCapturePreSearch, OnlyLevelsSevenToNineAfterTheQueenWasTaken) {
    struct Case {
        const char* name;
        int8_t level;
        const char* fen;
        bool fallback;
        uint8_t handOver;
        bool preSearch;
    };
    // White takes on d5 and Black steps aside; White then has many quiet
    // moves, so the node's own search reaches its candidates.
    constexpr const char* kQueen = "k7/8/8/3q4/8/8/8/K2Q4 w";
    constexpr const char* kRook = "k7/8/8/3r4/8/8/8/K2Q4 w";
    const Case cases[] = {
        {"level 0", 0, kQueen, true, 0, false},
        {"level 2", 2, kQueen, true, 0, false},
        {"level 6", 6, kQueen, true, 0, false},
        {"level 7", 7, kQueen, true, 0, true},
        {"level 8", 8, kQueen, true, 0, true},
        {"level 9", 9, kQueen, true, 0, true},
        {"level 7 without the fallback", 7, kQueen, false, 0, false},
        {"level 7 after a rook was taken", 7, kRook, true, 0, false},
        {"level 7 at a split worker's entry node", 7, kQueen, true, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;  // the user's depth 0: no quick search answers first
        TestPosition pos(c.fen, 7);
        TChessboard& root = pos.Board();
        problem.Attach(root);
        root.m_nHeuristics = 0;
        root.m_nHeurParams = ComputeHeurParams(root);
        TChessboard* node = PlayLine(root, {"d1d5", "a8a7"});
        TSearchContext& ctx = *node->m_pSearchContext;
        ctx.m_bHeuristicsFallback = c.fallback;
        TSplitMoveArray shared;
        shared.m_aMoves[0] = LegalMoves(*node).front();
        shared.m_byCount = 1;
        shared.m_byNextIndex = 0;
        ctx.m_pSplitMoveArray = &shared;
        ctx.m_byHandOverState = c.handOver;
        // The extra pruning test tells the node from the level-2 member it
        // calls, which has none.
        const NodeSettings s{c.level, 1, false, Reg::Off, true, ffm::kExplicitDepth};
        PreSearchCounter::s_watched = NodeSettings{2, 1, false, Reg::Off, false, ffm::kExplicitDepth};
        PreSearchCounter::s_entries = 0;
        ffm::g_pfnNodeEntryHook = &PreSearchCounter::Hook;
        ffm::FindForcedMateBySettings(s, *node, 3);
        ffm::g_pfnNodeEntryHook = nullptr;
        EXPECT_EQ(PreSearchCounter::s_entries.load() > 0, c.preSearch);
        EXPECT_EQ(ctx.m_byHandOverState, 0);
    }
}

}  // namespace
