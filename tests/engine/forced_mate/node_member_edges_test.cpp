// Edges of the forced-mate node members that the wider tables leave open:
// the half-move thresholds of the white-move analysis and of the rook
// contact probe, the edges of two depth-9 rules, the reason a doubtful line
// names, and the reply ordering a logging member calls.
#include <gtest/gtest.h>

#include <string>

// First: the node body names the members' own moves-log writers.
#include "engine/forced_mate/detail/node_body.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_text.h"
#include "engine/forced_mate/generators.h"
#include "engine/forced_mate/node.h"
#include "engine/run/moves_log.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/moves_log_fixture.h"
#include "engine/support/search_test_support.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

// A White-to-move node has an odd number of half-moves left in a search, but
// the analysis is asked for more than 12 within the budget, not for 13.
TEST(NodeThresholds, TheWhiteMoveAnalysisNeedsMoreThanTwelveHalfMoves) {
    const NodeSettings member{1, 0, false, Reg::Off, false, 11};
    struct Row {
        uint16_t bound, left;
        bool analyses;
    };
    const Row rows[] = {{0x7fff, 12, false}, {0x7fff, 13, true}, {7, 12, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "bound " << r.bound << ", " << r.left << " left");
        EXPECT_EQ(ffm::detail::AnalysesWhiteMoves(member, false, uint16_t(2 * r.bound - 1), r.left), r.analyses);
    }
}

// The user's quick-search depth takes the cap-17 search up to 18 half-moves
// and none beyond.
TEST(NodeThresholds, TheUsersDepthReachesTheCapSeventeenSearchUpToEighteen) {
    struct Row {
        int16_t depth;
        ffm::detail::TQuickSearchChoice expected;
    };
    using Kind = ffm::detail::TQuickSearchChoice::Kind;
    const Row rows[] = {{17, {Kind::UpTo, 17, 17}}, {18, {Kind::UpTo, 18, 18}}, {19, {}}};
    const NodeSettings member{1, 1, false, Reg::Off, false, ffm::kExplicitDepth};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.depth);
        FakeProblem problem;
        problem.m_shLookForQuickerMateDepth = r.depth;
        TestPosition pos("7k/8/8/8/5K2/8/8/6R1 w", 21);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        EXPECT_TRUE(ffm::detail::ChooseQuickSearch(member, b, 0xfffd) == r.expected);
    }
}

// Two rooks against the lone king: no mate within 9 half-moves, one within
// 11 that the contact probe proves. The probe needs more than 15 half-moves
// left, so 16 is the first that runs it.
TEST(NodeThresholds, TheContactProbeRunsFromSixteenHalfMovesLeft) {
    struct Row {
        uint16_t left, credited;
    };
    const Row rows[] = {{16, 11}, {15, 0}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.left);
        TestPosition pos("8/8/8/4k3/8/8/8/RR4K1 w", r.left);
        TChessboard& b = pos.Board();
        b.m_shPliesLeft = r.left;
        ASSERT_EQ(ffm::detail::DepthNineCap(b, false), 9);
        EXPECT_EQ(ffm::detail::DepthNineProbes(b, false), r.credited);
    }
}

// Edges of the depth-9 rules: the black king's flight from each corner at
// White's second move (onto a square off the edge only), and the queen White
// took, which counts only below the start of the search.
TEST(DepthNineRules, TheCornerFlightAndTheTakenQueenAtTheirEdges) {
    struct Row {
        const char* name;
        const char* fen;
        const char* white;
        const char* black;
        bool searchStartsHere;  // the line before the node was played before the search
        uint16_t cap;
    };
    const Row rows[] = {
        {"a8 to b7", "k7/8/8/8/8/8/7R/7K w", "h2h3", "a8b7", false, 11},
        {"h8 to g7", "7k/8/8/8/8/8/R7/K7 w", "a2a3", "h8g7", false, 11},
        {"h1 to g2", "8/8/8/8/8/8/8/R3K2k w", "a1a8", "h1g2", false, 11},
        {"a8 to b8, along the edge", "k7/8/8/8/8/8/7R/7K w", "h2h3", "a8b8", false, 9},
        {"a8 to a7, along the edge", "k7/8/8/8/8/8/7R/7K w", "h2h3", "a8a7", false, 9},
        {"h8 to h7, along the edge", "7k/8/8/8/8/8/R7/K7 w", "a2a3", "h8h7", false, 9},
        {"b8 to c7, from no corner", "1k6/8/8/8/8/8/7R/7K w", "h2h3", "b8c7", false, 9},
        {"Black's last queen taken within the search", "k7/8/8/3q4/8/8/8/K2Q4 w", "d1d5", "a8a7", false, 13},
        {"the same taken before the search started", "k7/8/8/3q4/8/8/8/K2Q4 w", "d1d5", "a8a7", true, 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TestPosition pos(r.fen, 15);
        TChessboard* node = PlayLine(pos.Board(), {r.white, r.black});
        ASSERT_EQ(node->m_shPliesLeft + 2, node->m_shPliesTotal);
        if (r.searchStartsHere) node->m_shPliesTotal = node->m_shPliesLeft;
        ASSERT_LT(node->m_chWhiteChecker, 0);
        EXPECT_EQ(ffm::detail::DepthNineCap(*node, false), r.cap);
    }
}

class MemberLog : public MovesLogDirectory {};

// Only a list the generator left empty makes the forced-mate search the
// reason of the node's doubtful line. A list of one check that fails ends
// with the reason the context held.
TEST_F(MemberLog, AListOfOneFailingMoveKeepsTheReasonHeldBefore) {
    constexpr NodeSettings kLoggedLevelZero{0, 1, true, Reg::Off, false, 11};
    FakeProblem problem;
    problem.m_nId = kMovesLogProblemId;
    // The knight's one check, Nc7+, does not mate; nothing else checks.
    TestPosition pos("k7/8/4N3/8/8/8/8/7K w", 5);
    TChessboard& b = pos.Board();
    problem.Attach(b);
    b.m_shPliesTotal = 11;
    b.m_byPass = 2;
    b.m_nHeuristics = 0;
    b.m_nHeurParams = ComputeHeurParams(b);
    TMove list[NODE_MOVE_LIST_SIZE];
    ASSERT_EQ(ffm::GenerateFFMCandidates(b, 0, list, 0), 1);
    TSearchContext& ctx = *b.m_pSearchContext;
    OpenMovesLogger(ctx);
    ctx.m_nDoubtfulReason = int32_t(SH_SAVEQUEENROOK);

    EXPECT_EQ(ffm::FindForcedMate<kLoggedLevelZero>(b, 3), 0);
    EXPECT_EQ(ctx.m_nDoubtfulReason, int32_t(SH_SAVEQUEENROOK));
    const std::string log = Log(ctx, 0);
    const std::string last = std::string(6, '\t') + "3 ...doubtful (" + SpecialHeuristicName(SH_SAVEQUEENROOK) + ")\n";
    ASSERT_GE(log.size(), last.size());
    EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
}

// Black to move with a reply that mates White. The orderings that verify the
// heuristics find that reply and refute White's move, and the logging one
// writes the reply's line; the others leave the replies to the search. A
// member orders by its VerifyHeuristics value and moves-log setting.
TEST_F(MemberLog, AMemberOrdersByItsVerifyHeuristicsAndItsMovesLog) {
    struct Case {
        const char* name;
        NodeSettings settings;
        bool refutes, logsTheReply;
    };
    const Case cases[] = {
        {"VerifyHeuristics 1, logged", {1, 1, true, Reg::Off, false, 11}, true, true},
        {"VerifyHeuristics 1, silent", {1, 1, false, Reg::Off, false, 11}, true, false},
        {"VerifyHeuristics 0, logged", {1, 0, true, Reg::Off, false, 11}, false, false},
        {"VerifyHeuristics 0, silent", {1, 0, false, Reg::Off, false, 11}, false, false},
        {"VerifyHeuristics -1, silent", {1, -1, false, Reg::Off, false, 11}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_Dir / "MovesLogger_problem7_thread0.log");
        FakeProblem problem;
        problem.m_nId = kMovesLogProblemId;
        // After White's move: Ra8-a1 mates.
        TestPosition pos("r5k1/8/8/8/8/8/6PP/7K b", 6);
        TChessboard& w = pos.Board();
        problem.Attach(w);
        w.m_shPliesTotal = 11;
        w.m_nHeuristics = 0;
        w.m_nHeurParams = ComputeHeurParams(w);
        TSearchContext& ctx = *w.m_pSearchContext;
        OpenMovesLogger(ctx);
        TMove replies[NODE_MOVE_LIST_SIZE];
        const int count = node_support::GenerateBlackReplies(w, replies);
        ASSERT_GE(count, 2);
        struct Cell {
            NodeSettings settings;
        } cell{c.settings};
        ffm::detail::NodeStep<Cell> step{cell, 0x7fff, false};
        const int ordered = step.Order(w, count, replies);
        EXPECT_EQ(ordered < 0, c.refutes) << ordered;
        if (!c.refutes) {
            EXPECT_GT(ordered, 0);
        }
        const std::string log = Log(ctx, 0);
        EXPECT_EQ(log.find("Ra8-a1") != std::string::npos, c.logsTheReply) << log;
    }
}

}  // namespace
