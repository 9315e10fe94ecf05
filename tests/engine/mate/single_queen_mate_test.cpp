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

}  // namespace
