// The routines a forced-mate node calls by its VerifyHeuristics and moves
// log: the candidate switch for the wider types, the reply ordering and the
// full mate search after a reply the node left open. Level, register use,
// extra pruning test and quicker-mate depth choose none of them.
#include <gtest/gtest.h>

#include <string>

#include "engine/forced_mate/detail/node_body.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;
using ffm::detail::NodeCalleesOf;
using ffm::detail::TNodeCallees;

struct Row {
    int8_t verify;
    bool log;
    TNodeCallees callees;
};

// One row per VerifyHeuristics value and moves log, as the member tables
// give them for every level.
const Row kRows[] = {
    {1, false, {&ffm::GenerateFFMCandidates, &OrderBlackReplies, &FindMate}},
    {1, true, {&ffm::GenerateFFMCandidates, &OrderBlackRepliesLogging, &FindMateLogging}},
    {0, false, {&ffm::GenerateFFMCandidatesNoVerify, &OrderBlackRepliesNoVerify, &FindMate}},
    {0, true, {&ffm::GenerateFFMCandidatesNoVerify, &OrderBlackRepliesLoggingNoVerify, &FindMateLogging}},
    {-1, false, {&ffm::GenerateFFMCandidatesNoVerify, &OrderBlackRepliesNoVerify, &FindMate}},
    {-1, true, {&ffm::GenerateFFMCandidatesNoVerify, &OrderBlackRepliesLoggingNoVerify, &FindMateLogging}},
};

const Row& RowOf(const NodeSettings& s) {
    for (const Row& r : kRows)
        if (r.verify == s.verify && r.log == s.log) return r;
    ADD_FAILURE() << "no row for VerifyHeuristics " << int(s.verify);
    return kRows[0];
}

std::string Name(const NodeSettings& s) {
    return "level " + std::to_string(s.level) + ", VerifyHeuristics " + std::to_string(s.verify) +
           (s.log ? ", log" : "") + (s.reg == Reg::Off ? ", no register" : "") + (s.extraPruning ? ", pruning" : "") +
           ", depth " + std::to_string(s.qmDepth);
}

void ExpectCalleesOfItsRow(const NodeSettings& s) {
    SCOPED_TRACE(Name(s));
    const TNodeCallees got = NodeCalleesOf(s), want = RowOf(s).callees;
    EXPECT_TRUE(got.generate == want.generate) << "candidate switch";
    EXPECT_TRUE(got.order == want.order) << "reply ordering";
    EXPECT_TRUE(got.fullSearch == want.fullSearch) << "full mate search";
}

TEST(NodeCallees, EveryGridCellCallsTheRoutinesOfItsVerifyHeuristicsAndLog) {
    for (int i = 0; i < ffm::kGridSize; ++i) ExpectCalleesOfItsRow(ffm::GridSettings(i));
}

// The members outside the grid follow the same rows: the pruning test's
// short searches and the candidate expansion's refutation searches
// (VerifyHeuristics 0 and 1, no log) and the level-2-then-3 nodes.
TEST(NodeCallees, TheMembersOutsideTheGridFollowTheSameRows) {
    for (const NodeSettings& s : {ffm::kFindShortMateForPruning, ffm::kFindShortMateForPruningB,
                                  ffm::kShortSearchLevel3Node, ffm::kNoSplitLevel2, ffm::kNoSplitLevel3})
        ExpectCalleesOfItsRow(s);
    for (const int8_t v : ffm::kVerifyByIndex)
        for (const bool explicitQm : {false, true}) ExpectCalleesOfItsRow(ffm::Level2Then3Node(v, explicitQm));
}

}  // namespace
