/*
 * Builds a position's heuristics parameter word from its mask and one setting of its problem.
 */
#include "search/special_heuristics.h"

#include "heuristics/heuristics_params.h"
#include "search/problem_link.h"

uint32_t ComputeHeurParams(const TChessboard& board) {
    if (board.m_nHeuristics == 0) return 0;
    THeuristicsInputs inputs;
    // Without a problem the inputs keep their defaults.
    if (board.m_pProblem != nullptr)
        inputs.m_bSearchFromCurrentPosition = ProblemSearchSettings(board.m_pProblem).m_bSolvingFromCurrentPosition;
    return ComputeHeurParamsFromInputs(board, inputs);
}
