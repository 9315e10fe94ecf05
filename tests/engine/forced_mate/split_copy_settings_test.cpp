// The split copies of the node members outside the main nodes, level by
// level as the catalogue of the grid lists them: which settings each copy
// writes into its worker records, that together they are every cell of a
// level but its main nodes, and which of them a solve reaches.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/forced_mate/member_catalogue.h"
#include "engine/forced_mate/worker_dispatch.h"
#include "engine/forced_mate/worker_records.h"

namespace {

using namespace ffm;

constexpr int16_t X = kExplicitDepth;

// (register, extra pruning test, depth) of one copy within its group.
struct Triple {
    Reg reg;
    bool prune;
    int16_t depth;
};

// The register members without extra pruning test are main nodes at the
// level's default depth (9 up to level 6, 11 from level 7) and at the
// user's depth; the third depth of that pair is a copy of its own.
std::vector<Triple> TenOf(int level) {
    const int16_t other = level <= 6 ? 11 : 9;
    return {{Reg::On, true, 9},   {Reg::On, true, 11},   {Reg::On, true, X},   {Reg::On, false, other},
            {Reg::Off, true, 9},  {Reg::Off, true, 11},  {Reg::Off, true, X},  {Reg::Off, false, 9},
            {Reg::Off, false, 11}, {Reg::Off, false, X}};
}
// At levels 2 and 3 the depth-11 register copy without log is listed
// apart: the one the queen-capture pre-search and the level-3 retry reach.
std::vector<Triple> NineOf(int level) {
    std::vector<Triple> t;
    for (const Triple& r : TenOf(level))
        if (!(r.reg == Reg::On && !r.prune && r.depth == 11)) t.push_back(r);
    return t;
}
const std::vector<Triple> kReached = {{Reg::On, false, 11}};

struct Group {
    int8_t verify;
    bool log;
    std::vector<Triple> triples;
};
struct Catalogue {
    const char* name;
    int8_t level;
    std::vector<Group> groups;
};

std::vector<Catalogue> Catalogues() {
    auto both = [](int8_t v, int level) {
        return std::vector<Group>{{v, true, TenOf(level)}, {v, false, TenOf(level)}};
    };
    auto join = [](std::vector<Group> a, const std::vector<Group>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    std::vector<Catalogue> c;
    c.push_back({"level 0, VerifyHeuristics -1", 0, both(-1, 0)});
    c.push_back({"level 0, VerifyHeuristics 0 and 1", 0, join(both(0, 0), both(1, 0))});
    c.push_back({"level 1, VerifyHeuristics -1", 1, both(-1, 1)});
    c.push_back({"level 1, VerifyHeuristics 0 and 1", 1, join(both(0, 1), both(1, 1))});
    for (const int8_t level : {int8_t(2), int8_t(3)}) {
        c.push_back({"levels 2 and 3, VerifyHeuristics -1 and the reached depth-11 copies", level,
                     join(both(-1, level), {{0, false, kReached}, {1, false, kReached}})});
        c.push_back({"levels 2 and 3, VerifyHeuristics 0 and 1", level,
                     {{0, true, TenOf(level)}, {0, false, NineOf(level)}, {1, true, TenOf(level)},
                      {1, false, NineOf(level)}}});
    }
    for (int8_t level = 4; level <= 9; ++level) {
        c.push_back({"VerifyHeuristics -1", level, both(-1, level)});
        c.push_back({"VerifyHeuristics 0 and 1", level, join(both(0, level), both(1, level))});
    }
    return c;
}

auto Key(const NodeSettings& s) { return std::make_tuple(s.level, s.verify, s.log, int(s.reg), s.extraPruning, s.qmDepth); }

TEST(SplitCopySettings, EachCopyWritesItsMembersSettingsIntoEveryRecord) {
    for (const Catalogue& cat : Catalogues()) {
        for (const Group& g : cat.groups) {
            for (const Triple& t : g.triples) {
                const NodeSettings s{cat.level, g.verify, g.log, t.reg, t.prune, t.depth};
                SCOPED_TRACE(std::string(cat.name) + ": " + testing::PrintToString(Key(s)));
                ASSERT_GE(GridIndex(s), 0);
                EXPECT_NE(FamilyOf(s), Family::Main) << "a main node's copy is not among these";
                TFFMThreadParams records;
                ResizeFFMThreadParams(records, 1);
                WriteNodeSettings(records[0], s);
                const TMultithreadingLevelParamFFM& w = records[0];
                EXPECT_EQ(w.m_chFFMLevel, cat.level);
                EXPECT_EQ(w.m_chVerifyHeuristics, g.verify);
                EXPECT_EQ(uint8_t(w.m_chVerifyHeuristics), g.verify == -1 ? 0xFF : uint8_t(g.verify));
                EXPECT_EQ(w.m_bMovesLogger, g.log);
                EXPECT_EQ(w.m_bUseTemporaryRegister, t.reg == Reg::On);
                EXPECT_EQ(w.m_bExtraPruningTest, t.prune);
                EXPECT_EQ(w.m_shLookForQuickerMateDepth, t.depth) << "no record default survives";
            }
        }
    }
}

// Per level the copies are the 60 cells that are not main nodes, each
// once; of them a solve reaches only the depth-11 register members
// without log or extra pruning test of levels 2 and 3.
TEST(SplitCopySettings, TheCopiesOfALevelAreItsCellsButTheMainNodes) {
    std::vector<std::multiset<decltype(Key(NodeSettings{}))>> listed(kLevels);
    for (const Catalogue& cat : Catalogues())
        for (const Group& g : cat.groups)
            for (const Triple& t : g.triples)
                listed[size_t(cat.level)].insert(Key(NodeSettings{cat.level, g.verify, g.log, t.reg, t.prune, t.depth}));
    for (int level = 0; level < kLevels; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        std::multiset<decltype(Key(NodeSettings{}))> nonMain;
        for (int i = 0; i < kGridSize; ++i) {
            const NodeSettings s = GridSettings(i);
            if (s.level == level && FamilyOf(s) != Family::Main) nonMain.insert(Key(s));
        }
        EXPECT_EQ(listed[size_t(level)].size(), 60u);
        EXPECT_EQ(listed[size_t(level)], nonMain);
    }
    for (int i = 0; i < kGridSize; ++i) {
        const NodeSettings s = GridSettings(i);
        if (FamilyOf(s) == Family::Main) continue;
        const bool reached = (s.level == 2 || s.level == 3) && s.reg == Reg::On && !s.extraPruning && !s.log &&
                             s.qmDepth == 11;
        EXPECT_EQ(IsCompiledMember(s), reached) << testing::PrintToString(Key(s));
    }
}

}  // namespace
