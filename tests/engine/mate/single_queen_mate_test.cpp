// The white-to-move nodes of the single-queen mate search: the workers'
// shares of the root moves, and the early answers of the node.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/run/problem_access.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/single_queen_mate.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/one_answer_cache.h"
#include "engine/support/search_test_support.h"

namespace {

// Every first move of the worker that mates, as text.
std::set<std::string> MatingFirstMoves(int16_t worker, uint8_t workers) {
    // Mate in three with the queen alone, by many first moves; the king is
    // mated on a8 (one phase: each phase sorts the list anew, so the shares
    // hold within a phase).
    TestPosition pos("k7/8/1K6/8/8/8/8/6Q1 w", 5);
    FakeProblem problem;
    problem.m_bySolutionMode = 2;  // every mating first move is listed
    TChessboard& b = pos.Board();
    problem.Attach(b);
    b.m_nHeuristics = SH_SINGLEQUEENMATE;
    TSearchContext& ctx = *b.m_pSearchContext;
    ctx.m_chSingleQueenMode = 0;
    ctx.m_nSingleQueenMateSquares = 0xFFFFFF00u | 56;  // a8
    ctx.m_shWorkerId = worker;
    ctx.m_byMaxThreadsPerSplit = workers;
    FindMateForSingleQueen(b, 0);
    std::set<std::string> moves;
    for (const TMove& m : ctx.m_SingleQueenMateMoves.m_vMoves) moves.insert(MoveText(m));
    return moves;
}

TEST(SingleQueenMate, WorkersShareTheRootMovesByIndex) {
    const std::set<std::string> alone = MatingFirstMoves(0, 1);
    const std::set<std::string> first = MatingFirstMoves(0, 2), second = MatingFirstMoves(1, 2);
    ASSERT_GT(alone.size(), 1u);
    std::set<std::string> both = first;
    both.insert(second.begin(), second.end());
    EXPECT_EQ(both, alone) << "between them the two workers find every mate";
    EXPECT_EQ(both.size(), first.size() + second.size()) << "and no move is searched twice";
    EXPECT_FALSE(first.empty());
    EXPECT_FALSE(second.empty());
}

TEST(SingleQueenMate, EarlyAnswersOfTheNode) {
    // Neither a white queen nor a white pawn: doubtful at once.
    TestPosition bare("k7/8/1K6/8/8/8/8/6R1 w", 3);
    bare.Board().m_pSearchContext->m_chSingleQueenMode = 0;
    EXPECT_EQ(FindMateForSingleQueen(bare.Board(), 0), NODE_DOUBTFUL);
    EXPECT_EQ(FindMateForMoveOrdering(bare.Board(), 0), NODE_DOUBTFUL);

    // While the squares are still to be found, a black figure that has just
    // moved ends the search with no mate.
    TestPosition pos("k7/8/1K6/8/8/8/8/b5Q1 w", 5);
    TChessboard* node = PlayLine(pos.Board(), {"g1f1", "a1b2"});
    node->m_pSearchContext->m_chSingleQueenMode = 1;
    EXPECT_EQ(FindMateForMoveOrdering(*node, 0), NODE_NO_MATE);
}

// The node below the entry: the squares known, the target a8.
void KnownTarget(TChessboard& b) {
    b.m_nHeuristics = SH_SINGLEQUEENMATE;
    TSearchContext& ctx = *b.m_pSearchContext;
    ctx.m_chSingleQueenMode = 0;
    ctx.m_nSingleQueenMateSquares = 0xFFFFFF00u | 56;
    b.m_nHeurParams = ComputeHeurParams(b);
}

TEST(SingleQueenMate, ALeafCountsOnBothCounters) {
    TestPosition pos("k7/8/1K6/8/8/8/8/6Q1 w", 3);
    FakeProblem problem;
    TChessboard& b = pos.Board();
    problem.Attach(b);
    KnownTarget(b);
    TChessboard* leaf = PlayLine(b, {"g1g2", "a8b8"});
    ASSERT_NE(leaf, nullptr);
    ASSERT_EQ(leaf->m_shPliesLeft, 1);
    problem.m_llPositionCount = 0;
    problem.m_llSecondPositionCount = 0;
    FindMateForMoveOrdering(*leaf, 0);
    EXPECT_EQ(problem.m_llPositionCount.load(), 1);
    EXPECT_EQ(problem.m_llSecondPositionCount.load(), 1);
}

TEST(SingleQueenMate, TheGlobalRegisterIsNotAskedWhilePositionCostsAreMeasured) {
    // The register claims no mate for a mate in one (Qg8).
    OneAnswerCache cache;
    cache.answer = 0;
    SetGlobalRegisterFinders(&cache);
    for (const bool costs : {false, true}) {
        TestPosition pos("k7/8/1K6/8/8/8/8/6Q1 w", 3);
        FakeProblem problem;
        problem.m_bPositionCostMode = costs;
        TChessboard& b = pos.Board();
        problem.Attach(b);
        KnownTarget(b);
        b.m_shSearchFlags = int16_t(b.m_shSearchFlags | SF_GLOBAL_REGISTER_AT_HAND);
        cache.finds = 0;
        EXPECT_EQ(FindMateForMoveOrdering(b, 0), costs ? NODE_MATE : NODE_NO_MATE) << costs;
        EXPECT_EQ(cache.finds > 0, !costs) << costs;
        EXPECT_EQ(cache.uses, 0) << "every use of the register is ended";
    }
    SetGlobalRegisterFinders(nullptr);
}

TEST(SingleQueenMate, ThePhaseLoopLeavesTheFieldsForTheNextPosition) {
    // The squares are found here (no black pawn to wait for) and each phase
    // is searched; whatever the answer, the next position that needs squares
    // finds them unset and computes them afresh.
    struct Case {
        const char* name;
        const char* fen;
        int8_t expected;
    };
    const Case cases[] = {
        {"the queen mates", "k7/8/1K6/8/8/8/8/6Q1 w", NODE_MATE},
        {"no mate in two, the king out of reach", "k7/8/8/8/8/8/8/2K3Q1 w", NODE_DOUBTFUL},
    };
    for (const Case& c : cases) {
        TestPosition pos(c.fen, 3);
        FakeProblem problem;
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_nHeuristics = SH_SINGLEQUEENMATE;
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_chSingleQueenMode = 1;
        ctx.m_nSingleQueenMateSquares = 0xFF;
        ctx.m_bySingleQueenMatePhase = 2;
        b.m_nHeurParams = ComputeHeurParams(b);
        EXPECT_EQ(FindMateForMoveOrdering(b, 0), c.expected) << c.name;
        EXPECT_EQ(ctx.m_nSingleQueenMateSquares, 0xFFu) << c.name;
        EXPECT_EQ(ctx.m_bySingleQueenMatePhase, 0) << c.name;
        EXPECT_EQ(ctx.m_chSingleQueenMode, 1) << c.name;
    }
}

}  // namespace
