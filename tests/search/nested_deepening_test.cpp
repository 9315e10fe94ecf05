// The nested deepening (known mates, proof trees, run-state requests) and
// the mates proven from the registers without a search.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/global_register_finders.h"
#include "core/search_context.h"
#include "search/nested_deepening.h"
#include "search/proven_mates.h"
#include "one_answer_cache.h"
#include "search_test_support.h"

namespace {

struct MateCase {
    const char* fen;
    int moves;
    const char* keys;  // space-separated
};

const MateCase kMates[] = {
    {"6Q1/5P2/1K5k/8/8/8/6N1/8 w", 2, "f7f8n"},
    {"8/1P6/2R5/1k6/2N5/2K5/8/8 w", 3, "b7b8n c4a5 c4e5 c6b6"},
    {"8/P7/8/2K5/3B4/1Q6/7k/8 w", 3, "a7a8r b3e3 b3g8"},
};

TEST(NestedDeepening, FindsKnownMatesAtTheirDepthOnly) {
    for (const MateCase& c : kMates) {
        for (bool full : {false, true}) {
            const uint16_t d = uint16_t(2 * c.moves - 1);
            TestPosition p(c.fen, d);
            TMoveTree root;
            TMove key{};
            ASSERT_EQ(NestedSearchWhiteToMove(p.Board(), d, &key, full, &root), 1) << c.fen << " full " << full;
            EXPECT_NE(std::string(c.keys).find(MoveText(key)), std::string::npos) << MoveText(key);
            ASSERT_EQ(root.m_vChildren.size(), 1u);
            EXPECT_TRUE(TMove::IsSameMove(root.m_vChildren[0]->m_Move, key));
            TestPosition shorter(c.fen, uint16_t(d - 2));
            EXPECT_EQ(NestedSearchWhiteToMove(shorter.Board(), uint16_t(d - 2), nullptr, full, nullptr), 0) << c.fen;
        }
    }
}

TEST(NestedDeepening, StalemateFailsTheBlackNodeAndEmptiesItsTree) {
    // After Qc7 Black has no move and is not in check.
    TestPosition p("k7/2Q5/8/8/8/8/8/7K b", 2);
    TMoveTree node;
    node.AddRegisterMarker();
    EXPECT_FALSE(NestedSearchBlackToMove(p.Board(), 2, false, &node));
    EXPECT_TRUE(node.m_vChildren.empty());
}

TEST(NestedDeepening, HonoursStopAndSkipRequests) {
    const MateCase& c = kMates[1];
    const uint16_t d = 5;
    struct Request {
        uint8_t state;
        int16_t level;  // reorder level of a skip
        int8_t expected;
        uint8_t stateAfter;
    } requests[] = {
        {RUNSTATE_STOP, 0, 0, RUNSTATE_STOP},           // stop: no mate
        {RUNSTATE_SKIP, int16_t(d + 1), 0, RUNSTATE_SKIP},  // skip above the node: ends it
        {RUNSTATE_SKIP, int16_t(d), 1, RUNSTATE_RUN},   // at the node: served, search goes on
    };
    for (const Request& r : requests) {
        TestPosition p(c.fen, d);
        FakeProblem problem;
        problem.m_byRunState = r.state;
        problem.m_shRunStateThread = RUNSTATE_ALL_THREADS;
        problem.m_Reorder.m_shReorderLevel = r.level;
        problem.m_Reorder.m_byPrevRunState = RUNSTATE_RUN;
        p.Board().m_pProblem = problem.AsProblem();
        EXPECT_EQ(NestedSearchWhiteToMove(p.Board(), d, nullptr, false, nullptr), r.expected) << int(r.state);
        EXPECT_EQ(problem.m_byRunState.load(), r.stateAfter);
        p.Board().m_pProblem = nullptr;
    }
}

TEST(ProvenMates, GlobalRegisterValuesDecideTheReplies) {
    // Black to move, no mate in one after any reply: each position after a
    // reply is settled by the register's value alone.
    struct Row {
        uint16_t value;
        uint8_t expected;
    } rows[] = {
        {0xFFFF, PROVEN_UNSETTLED},  // not generated: proves nothing
        {5, PROVEN_ALL_MATED},       // a mate within the 7 half-moves left
        {9, PROVEN_REFUTED},         // too long
        {0, PROVEN_REFUTED},         // no mate
    };
    OneAnswerCache cache;
    SetGlobalRegisterFinders(&cache);
    for (const Row& r : rows) {
        TestPosition p("k7/8/8/8/8/8/7Q/4K3 b", 8);
        p.Board().m_shSearchFlags |= SF_GLOBAL_REGISTER_AT_HAND;
        cache.answer = r.value;
        EXPECT_EQ(AreAllBlackRepliesProvenMated(p.Board(), 0), r.expected) << r.value;
    }
    SetGlobalRegisterFinders(nullptr);
    EXPECT_EQ(cache.uses, 0) << "every register found is released";
}

TEST(ProvenMates, ShortCountsAcceptImmediateMatesOnly) {
    // With two half-moves a mate in one is proven; nothing longer is tried,
    // whatever n - 2 would have wrapped to.
    OneAnswerCache cache;
    cache.answer = 1;
    SetGlobalRegisterFinders(&cache);
    TestPosition p("7k/8/5K2/8/8/8/8/6R1 w", 11);
    p.Board().m_shSearchFlags |= SF_GLOBAL_REGISTER_AT_HAND;
    TMove found{};
    FindProvenWhiteMatingMove(p.Board(), &found, 2);
    EXPECT_TRUE(found.IsPass()) << "no mate in one on the board: " << MoveText(found);
    TestPosition mate("6k1/8/6K1/8/8/8/8/R7 w", 11);
    FindProvenWhiteMatingMove(mate.Board(), &found, 2);
    EXPECT_EQ(MoveText(found), "a1a8");
    SetGlobalRegisterFinders(nullptr);
}

}  // namespace
