// The order of a logged node's own lines in its move loop: a candidate that
// mates at once is closed by its mate line right after its move line, a
// candidate the repetition test drops keeps only its move line, and a list
// used up after its moves failed leaves the held reason of the doubtful line.
// Also which reply ordering a node runs (the verifying one for
// VerifyHeuristics 1, the logging one with the moves log), and which moves a
// split worker's entry node plays after it served a reorder request.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/forced_mate/detail/node_body.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_text.h"
#include "engine/forced_mate/node.h"
#include "engine/run/moves_log.h"
#include "engine/run/run.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/run/thread_split.h"
#include "engine/support/moves_log_fixture.h"
#include "engine/support/search_test_support.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

// Level 0 plays only checks, so the candidates are known; the user's depth 0
// keeps the quick search from answering the node before its loop.
constexpr NodeSettings kLogged{0, 1, true, Reg::Off, false, ffm::kExplicitDepth};

std::vector<std::string> Lines(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The text of a line after its tabs; the tabs themselves in `tabs`.
std::string Text(const std::string& line, size_t* tabs = nullptr) {
    const size_t n = line.find_first_not_of('\t');
    if (tabs != nullptr) *tabs = n == std::string::npos ? line.size() : n;
    return n == std::string::npos ? std::string() : line.substr(n);
}

class NodeLogOrder : public MovesLogDirectory {
protected:
    // The logged node on the position after `line` (played from `fen` with
    // `plies` half-moves left); its lines, without the context's header.
    // The root stands `played` half-moves into the search, so that every
    // line of the node has its depth.
    uint8_t Search(const char* fen, uint16_t plies, uint16_t played, const std::vector<const char*>& line,
                   int32_t heldReason) {
        FakeProblem problem;
        problem.m_nId = kMovesLogProblemId;
        problem.m_shLookForQuickerMateDepth = 0;
        TestPosition pos(fen, plies);
        TChessboard& root = pos.Board();
        problem.Attach(root);
        root.m_shPliesTotal = uint16_t(plies + played);
        root.m_nHeuristics = 0;
        root.m_nHeurParams = ComputeHeurParams(root);
        TChessboard* node = line.empty() ? &root : PlayLine(root, line);
        TSearchContext& ctx = *node->m_pSearchContext;
        OpenMovesLogger(ctx);
        const std::string header = Log(ctx, 0);
        ctx.m_nDoubtfulReason = heldReason;
        const uint8_t answer = ffm::FindForcedMate<kLogged>(*node, ffm::kWorkerBound);
        m_Reason = ctx.m_nDoubtfulReason;
        m_Lines = Lines(Log(ctx, 0).substr(header.size()));
        return answer;
    }
    std::vector<std::string> m_Lines;
    int32_t m_Reason = 0;
};

// Rh1-h8 mates at once: no reply line comes between its move line and its
// mate line, which stands at the move's depth and number and is the node's
// last line.
TEST_F(NodeLogOrder, AMoveThatMatesAtOnceIsClosedByItsMateLineDirectly) {
    ASSERT_EQ(Search("k7/8/1K6/8/8/8/8/7R w", 5, 6, {}, 0), 1);
    ASSERT_GE(m_Lines.size(), 2u);
    size_t moveTabs = 0, mateTabs = 0;
    const std::string& move = m_Lines[m_Lines.size() - 2];
    EXPECT_EQ(Text(move, &moveTabs).rfind("4.Rh1-h8 ", 0), 0u) << move;
    EXPECT_EQ(Text(m_Lines.back(), &mateTabs), "4.mate");
    EXPECT_EQ(mateTabs, moveTabs);
}

// After Ra1+ Kb8 Rb1+ Ka8 the check Ra1+ brings back the position of four
// half-moves before: its line stays with no reply line below it; the next
// line is the next candidate's or the node's own.
TEST_F(NodeLogOrder, AMoveTheRepetitionTestDropsKeepsOnlyItsMoveLine) {
    Search("k7/8/2K5/8/8/8/8/1R6 w", 9, 2, {"b1a1", "a8b8", "a1b1", "b8a8"}, 0);
    size_t at = m_Lines.size();
    for (size_t i = 0; i < m_Lines.size(); ++i)
        if (Text(m_Lines[i]).rfind("4.Rb1-a1 ", 0) == 0) at = i;
    std::string all;
    for (const std::string& l : m_Lines) all += l + "\n";
    ASSERT_LT(at + 1, m_Lines.size()) << "the repeating check was logged and not last:\n" << all;
    size_t tabs = 0, nextTabs = 0;
    Text(m_Lines[at], &tabs);
    const std::string next = Text(m_Lines[at + 1], &nextTabs);
    EXPECT_LE(nextTabs, tabs) << next;
    EXPECT_NE(next, "4.mate");
}

// Rh1-h8+ is the only check and fails: the node ends with its doubtful line,
// which names the reason the context held, since the list was not generated
// empty; the node leaves that reason as it found it.
TEST_F(NodeLogOrder, AListUsedUpAfterItsMovesFailedKeepsTheHeldReason) {
    ASSERT_EQ(Search("k7/8/8/8/8/8/8/K6R w", 5, 6, {}, int32_t(SH_SAVEQUEENROOK)), 0);
    EXPECT_EQ(m_Reason, int32_t(SH_SAVEQUEENROOK));
    ASSERT_FALSE(m_Lines.empty());
    EXPECT_EQ(Text(m_Lines.front()).rfind("4.Rh1-h8 ", 0), 0u) << m_Lines.front();
    EXPECT_EQ(Text(m_Lines.back()), std::string("3 ...doubtful (") + SpecialHeuristicName(SH_SAVEQUEENROOK) + ")");
}

// Ra1-a2 with the king to be kept on the edge: Ke8-e7 leaves it, which the
// special-heuristics test of the verifying ordering takes as a refutation
// (logged by the logging one); the other orderings keep all five replies.
TEST_F(NodeLogOrder, TheReplyOrderingFollowsVerifyHeuristicsAndTheMovesLog) {
    struct Case {
        int8_t verify;
        bool log;
        bool refuted;
    };
    const Case cases[] = {
        {1, false, true}, {1, true, true}, {0, false, false}, {0, true, false}, {-1, false, false}, {-1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("VerifyHeuristics " + std::to_string(c.verify) + (c.log ? ", logged" : ", silent"));
        std::filesystem::remove(m_Dir / "MovesLogger_problem7_thread0.log");
        FakeProblem problem;
        problem.m_nId = kMovesLogProblemId;
        TestPosition pos("4k3/8/8/8/8/8/8/R3K3 w", 15);
        TChessboard& node = pos.Board();
        problem.Attach(node);
        node.m_shPliesTotal = 17;
        node.m_byPass = 1;
        node.m_nHeuristics = SH_KEEPKINGONTHEEDGE;
        node.m_nHeurParams = ComputeHeurParams(node);
        TChessboard* d = PlayLine(node, {"a1a2"});
        TSearchContext& ctx = *d->m_pSearchContext;
        OpenMovesLogger(ctx);
        const std::string header = Log(ctx, 0);
        TMove replies[NODE_MOVE_LIST_SIZE];
        const int count = ffm::detail::BlackRepliesOrNone(*d, replies);
        ASSERT_EQ(count, 5);
        const ffm::detail::RuntimeCell cell{NodeSettings{7, c.verify, c.log, Reg::Off, false, 11}};
        ffm::detail::NodeStep<ffm::detail::RuntimeCell> step{cell, ffm::kWorkerBound, false};
        const int kept = step.Order(*d, count, replies);
        EXPECT_EQ(kept < 0, c.refuted) << kept;
        const std::vector<std::string> lines = Lines(Log(ctx, 0).substr(header.size()));
        EXPECT_EQ(lines.size(), c.refuted && c.log ? 1u : 0u);
        if (!lines.empty()) {
            EXPECT_EQ(Text(lines.front()).rfind("2 ... Ke8-e7 ", 0), 0u) << lines.front();
        }
    }
}

// A split worker's entry node that serves a move-to-the-end request keeps
// its copy of the shared moves as it is: every index the shared array hands
// out must name the same move in every worker. Another worker has taken
// Rh1-h2; this one takes Rh1-h3, serves the request there and then plays
// Rh1-h4, the move its next index names.
TEST_F(NodeLogOrder, AWorkersEntryNodeServesAReorderWithoutReorderingItsCopy) {
    FakeProblem problem;  // the user's depth 0: no quick search
    problem.m_nId = kMovesLogProblemId;
    TestPosition pos("k7/8/8/8/8/8/8/K6R w", 5);
    TChessboard& node = pos.Board();
    problem.Attach(node);
    node.m_shPliesTotal = 11;
    node.m_nHeuristics = 0;
    node.m_nHeurParams = ComputeHeurParams(node);
    TSearchContext& ctx = *node.m_pSearchContext;
    TSplitMoveArray shared;
    for (const char* text : {"h1h2", "h1h3", "h1h4"})
        for (const TMove& m : LegalMoves(node))
            if (MoveText(m) == text) shared.m_aMoves[shared.m_byCount++] = m;
    ASSERT_EQ(shared.m_byCount, 3);
    shared.m_byNextIndex = 1;
    ctx.m_byHandOverState = 3;
    ctx.m_pSplitMoveArray = &shared;
    ctx.m_shWorkerId = 0;
    problem.m_shReorderLevel = int16_t(node.m_shPliesLeft);
    problem.m_byReorderMode = 2;
    problem.m_byPrevRunState = RUNSTATE_RUN;
    problem.m_shPrevRunStateThread = -1;
    problem.m_shRunStateThread = -1;
    problem.m_byRunState = RUNSTATE_SKIP;
    OpenMovesLogger(ctx);
    const std::string header = Log(ctx, 0);
    constexpr NodeSettings kWorker{9, 1, true, Reg::Off, false, ffm::kExplicitDepth};
    EXPECT_EQ(ffm::FindForcedMate<kWorker>(node, ffm::kWorkerBound), 0);
    EXPECT_EQ(problem.m_byRunState.load(), RUNSTATE_RUN) << "the request was served";
    std::vector<std::string> played;
    for (const std::string& line : Lines(Log(ctx, 0).substr(header.size()))) {
        const std::string text = Text(line);
        if (text.rfind("4.", 0) == 0 && text != "4.mate") played.push_back(text.substr(2, 6));
    }
    EXPECT_EQ(played, (std::vector<std::string>{"Rh1-h3", "Rh1-h4"}));
}

}  // namespace
