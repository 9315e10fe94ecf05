// The catalogue of the forced-mate node's members: the families per level,
// the main nodes the first-move loops call, and which members are compiled.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "search/forced_mate/member_catalogue.h"

namespace {

using namespace ffm;

auto Key(const NodeSettings& s) {
    return std::make_tuple(s.level, s.verify, s.log, int(s.reg), s.extraPruning, s.qmDepth, s.canSplit, int(s.body));
}

TEST(MemberCatalogue, EveryLevelHasItsFamilies) {
    const auto counts = CountMembersPerLevel();
    for (int level = 0; level < kLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        // 12 main nodes, 24 other register members, 36 register-free ones,
        // and a split copy of each of the 60 non-main members.
        EXPECT_EQ(counts[size_t(level)], (TMemberCounts{12, 24, 36, 60}));
    }
}

TEST(MemberCatalogue, TheMainNodesAreThoseTheLoopsCall) {
    std::set<decltype(Key(NodeSettings{}))> main, called;
    for (int i = 0; i < kGridSize; ++i)
        if (FamilyOf(GridSettings(i)) == Family::Main) main.insert(Key(GridSettings(i)));
    for (int i = 0; i < kLoopMembers; ++i) called.insert(Key(ReplyNode(LoopAt(i))));
    EXPECT_EQ(main.size(), 120u);
    EXPECT_EQ(main, called);
}

// The compiled members are the main nodes, the level-2 node of the prelude
// of levels 7 to 9 with its level-3 retry (depth 11, no log), and the
// members outside the grid; every other cell runs the shared instance.
TEST(MemberCatalogue, CompiledAreTheMembersASolveReaches) {
    int compiled = 0;
    for (int i = 0; i < kGridSize; ++i) compiled += IsCompiledMember(GridSettings(i));
    EXPECT_EQ(compiled, 120 + 6);
    const struct {
        NodeSettings s;
        bool compiled;
    } cases[] = {
        {{2, 1, false, Reg::On, false, 11}, true},    // the prelude's level-2 node
        {{3, -1, false, Reg::On, false, 11}, true},   // and its retry
        {{2, 1, true, Reg::On, false, 11}, false},    // with log: nobody calls it
        {{5, 0, false, Reg::On, false, 11}, false},   // depth 11 below level 7
        {{8, 0, false, Reg::On, false, 9}, false},    // depth 9 above level 6
        {{4, 1, true, Reg::Off, false, 9}, false},    // register-free
        {{4, 1, true, Reg::On, true, 9}, false},      // extra pruning test
        {{7, 1, true, Reg::On, false, kExplicitDepth}, true},
        {kFindShortMateForPruning, true},
        {kNoSplitLevel3, true},
        {Level2Then3Node(-1, true), true},
        {{2, 1, false, Reg::StoreOnly, false, 9}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(Key(c.s)));
        EXPECT_EQ(IsCompiledMember(c.s), c.compiled);
    }
}

}  // namespace
