// The catalogue of the forced-mate node's members: the families per level,
// the main nodes the first-move loops call, and which members are compiled.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "engine/forced_mate/member_catalogue.h"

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

// What a member calls besides itself keeps its VerifyHeuristics and depth:
// the queen-capture pre-search of levels 7 to 9 is the plain level-2
// member with the caller's register use too, without log or extra pruning;
// the level-3 retry keeps every other setting.
TEST(MemberCatalogue, TheCalleesOfAMemberFollowItsSettings) {
    const struct {
        const char* name;
        NodeSettings s;
        NodeSettings preSearch;
    } cases[] = {
        {"a main node of level 7", {7, 1, false, Reg::On, false, 11}, {2, 1, false, Reg::On, false, 11}},
        {"logged, user's depth, level 9", {9, 0, true, Reg::On, false, kExplicitDepth},
         {2, 0, false, Reg::On, false, kExplicitDepth}},
        {"register-free, VerifyHeuristics -1, level 7", {7, -1, false, Reg::Off, false, 11},
         {2, -1, false, Reg::Off, false, 11}},
        {"register-free at depth 9, logged, pruning, level 8", {8, 1, true, Reg::Off, true, 9},
         {2, 1, false, Reg::Off, false, 9}},
        {"depth 9 with the register, level 9", {9, 0, false, Reg::On, true, 9}, {2, 0, false, Reg::On, false, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(PreSearchOf(c.s) == c.preSearch) << testing::PrintToString(Key(PreSearchOf(c.s)));
        EXPECT_GE(GridIndex(PreSearchOf(c.s)), 0) << "a member of the grid, which may split";
        NodeSettings retry = c.s;
        retry.level = 3;
        EXPECT_TRUE(RetryOf(c.s) == retry);
        EXPECT_TRUE(FirstOf(c.s) == c.s) << "the reply search is the member itself";
    }
    // The level-2-then-3 node answers its replies with the level-2 member.
    EXPECT_TRUE(FirstOf(Level2Then3Node(-1, true)) == (NodeSettings{2, -1, false, Reg::On, false, kExplicitDepth}));
}

}  // namespace
