// The candidate list a node plays: that of its VerifyHeuristics group,
// published with its count for the progress display while the node runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/forced_mate/generators.h"
#include "engine/forced_mate/node.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

// What the node's children see of its published list, at their entry.
TSearchContext* g_pWatched = nullptr;
uint16_t g_watchedSlot = 0;
std::vector<std::vector<std::string>> g_seenLists;
void RecordPublishedList(const NodeSettings&) {
    if (g_pWatched == nullptr) return;
    std::vector<std::string> list;
    const TMove* moves = g_pWatched->m_apPlyMoves[g_watchedSlot];
    for (uint8_t i = 0; moves != nullptr && i < g_pWatched->m_aPlyMoveCount[g_watchedSlot]; ++i)
        list.push_back(MoveText(moves[i]));
    g_seenLists.push_back(list);
}

std::vector<std::string> Texts(const TMove* moves, uint8_t count) {
    std::vector<std::string> texts;
    for (uint8_t i = 0; i < count; ++i) texts.push_back(MoveText(moves[i]));
    return texts;
}

// In this position the level-4 candidates of the two groups differ: the
// node generates those of its own group and publishes them, count and
// list, before its first move.
TEST(NodeCandidates, TheNodePlaysAndPublishesTheListOfItsGroup) {
    constexpr const char* kFen = "8/8/6K1/8/2P5/8/7k/3Q4 w";
    for (const int8_t verify : {1, 0, -1}) {
        SCOPED_TRACE(int(verify));
        FakeProblem problem;
        problem.m_shLookForQuickerMateDepth = 0;  // no quick search
        TestPosition pos(kFen, 5);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_byPass = 2;
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        TMove own[256], other[256];
        const uint8_t n = verify == 1 ? ffm::GenerateFFMCandidates(b, 4, own, 0)
                                      : ffm::GenerateFFMCandidatesNoVerify(b, 4, own, 0);
        const uint8_t m = verify == 1 ? ffm::GenerateFFMCandidatesNoVerify(b, 4, other, 0)
                                      : ffm::GenerateFFMCandidates(b, 4, other, 0);
        ASSERT_NE(Texts(own, n), Texts(other, m)) << "the position tells the groups apart";
        g_seenLists.clear();
        g_pWatched = b.m_pSearchContext;
        g_watchedSlot = b.m_shPliesLeft;
        ffm::g_pfnNodeEntryHook = &RecordPublishedList;
        ffm::FindForcedMateBySettings(NodeSettings{4, verify, false, Reg::On, false, ffm::kExplicitDepth}, b,
                                      ffm::kReplyBound);
        ffm::g_pfnNodeEntryHook = nullptr;
        g_pWatched = nullptr;
        ASSERT_GE(g_seenLists.size(), 2u) << "the node and at least one child";
        EXPECT_TRUE(g_seenLists.front().empty()) << "nothing published before the node ran";
        EXPECT_EQ(g_seenLists[1], Texts(own, n));
        EXPECT_TRUE(b.m_pSearchContext->m_apPlyMoves[g_watchedSlot] == nullptr) << "the entry ends with the node";
    }
}

}  // namespace
