#pragma once
// The heuristics parameter word (TChessboard::m_nHeurParams): the qualifiers
// of the active special heuristics folded into one number. With the mask it
// forms the heuristics key of the temporary register's sub-registers, so two
// positions share a doubtful result only when both halves agree.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/heuristics/heuristics_inputs.h"

// The word itself, 0 for an empty mask. Reads the board, its search context
// (may be null: qualifiers then count as clear) and `inputs`. The search's
// ComputeHeurParams (engine/heuristics/special_heuristics.h) gathers the inputs.
uint32_t ComputeHeurParamsFromInputs(const TChessboard& board, const THeuristicsInputs& inputs);

// The heuristics key: mask low, parameter word high.
constexpr uint64_t HeuristicsKey(uint32_t heuristics, uint32_t params) {
    return (uint64_t(params) << 32) | heuristics;
}
