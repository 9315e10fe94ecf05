#pragma once
// The search's side of the special heuristics: the parameter word with the
// problem's inputs.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/heuristics/heuristics_inputs.h"

// The inputs of the heuristics texts and the parameter word that the
// problem gives, read from the fields of its run (engine/run/run_problem_fields.h).
THeuristicsInputs SearchHeuristicsInputs(const TChessboard& board);

// TChessboard::ComputeHeurParams: the parameter word of the position's mask
// (0 for 0), the problem's fields read through the run.
uint32_t ComputeHeurParams(const TChessboard& board);
