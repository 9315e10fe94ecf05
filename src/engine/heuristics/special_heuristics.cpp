/*
 * Derives a board's heuristics parameter word from its current mask and its problem's settings, so
 * callers recompute it after changing the mask.
 */
#include "engine/heuristics/special_heuristics.h"

#include "engine/heuristics/heuristics_params.h"
#include "engine/run/run_problem_fields.h"

THeuristicsInputs SearchHeuristicsInputs(const TChessboard& board) {
    THeuristicsInputs inputs;
    // A board without a problem keeps the inputs as constructed.
    if (board.m_pProblem != nullptr) {
        const TProblemSearchSettings settings = SearchSettingsOf(board);
        inputs.m_bSearchFromCurrentPosition = settings.m_bSolvingFromCurrentPosition;
        inputs.m_bSafeMode = settings.m_bSafeMode;
    }
    return inputs;
}

uint32_t ComputeHeurParams(const TChessboard& board) {
    // An empty mask skips reading the settings.
    if (board.m_nHeuristics == 0) return 0;
    return ComputeHeurParamsFromInputs(board, SearchHeuristicsInputs(board));
}
