// The queen-capture pre-search belongs to levels 7 to 9 alone: after a key
// that takes Black's queen with check, with the heuristics fallback on, the
// reply nodes of those levels first search their position with the plain
// level-2 member of their depth; the nodes of levels 0, 1 and 3 to 6 never
// enter a level-2 member. Both the compiled main nodes and a member the
// shared instance runs.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <tuple>

#include "engine/run/search_context.h"
#include "engine/forced_mate/first_move_loop.h"
#include "engine/forced_mate/node.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

struct Level2Entries {
    static inline std::mutex mutex;
    static inline std::map<int16_t, int> byDepth;  // level-2 members entered, by quicker-mate depth
    static void Hook(const NodeSettings& s) {
        if (s.level != 2) return;
        std::lock_guard<std::mutex> lock(mutex);
        ++byDepth[s.qmDepth];
    }
};

void ExpectLevel2EntriesOnlyFromLevelSeven(int level) {
    const bool preSearch = level >= 7;
    int entries = 0;
    for (const auto& [depth, count] : Level2Entries::byDepth) entries += count;
    EXPECT_EQ(entries > 0, preSearch);
    if (preSearch) {
        EXPECT_GT(Level2Entries::byDepth[ffm::DefaultDepth(level)], 0) << "the node's own depth";
    }
}

TEST(QueenCapturePreSearch, OnlyLevelsSevenToNineEnterTheLevelTwoMember) {
    for (const int level : {0, 1, 3, 4, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE("level " + std::to_string(level));
        FakeProblem problem;
        problem.m_shLookForQuickerMateDepth = -1;
        TestPosition pos("k7/8/8/3q4/8/8/8/K2Q4 w", 7);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        b.m_byPass = 1;
        b.m_pSearchContext->m_chFFMLevel = int8_t(level);
        b.m_pSearchContext->m_bHeuristicsFallback = true;
        TMove key{};
        for (const TMove& m : LegalMoves(b))
            if (MoveText(m) == "d1d5") key = m;
        ASSERT_EQ(MoveText(key), "d1d5");

        Level2Entries::byDepth.clear();
        ffm::g_pfnNodeEntryHook = &Level2Entries::Hook;
        ffm::ForcedMateProvesKeyMove(b, key);
        ffm::g_pfnNodeEntryHook = nullptr;
        ExpectLevel2EntriesOnlyFromLevelSeven(level);

        // A member the shared instance runs (no register) on a reply node.
        TChessboard* node = PlayLine(b, {"d1d5", "a8a7"});
        Level2Entries::byDepth.clear();
        ffm::g_pfnNodeEntryHook = &Level2Entries::Hook;
        const NodeSettings unregistered{int8_t(level), 1, false, Reg::Off, false, ffm::DefaultDepth(level)};
        ffm::FindForcedMateBySettings(unregistered, *node, ffm::kReplyBound);
        ffm::g_pfnNodeEntryHook = nullptr;
        ExpectLevel2EntriesOnlyFromLevelSeven(level);
    }
}

}  // namespace
