#pragma once
// The special heuristics the engine chooses for a problem's start position,
// and the relaxation steps after that choice: what the find-by-heuristics
// criteria compare, without solving.
#include "problems/problem_search.h"

#include <cstdint>

class TChessProblem;
struct TSearchContextData;

// Prepares the problem as a solve would (run state, temporary register, key
// moves, the current position back at the start), runs the automatic choice
// on the start position and answers its mask, forced SafeMode, the
// VerifyHeuristics value, the edge qualifier (1 strict, 2 almost strict) and
// the heuristics text. Black in check: mask 0, no SafeMode. With `release`
// the problem's temporary register is emptied and the global registers
// unloaded afterwards.
THeuristicsAnswer AnalyseProblemHeuristics(TChessProblem& problem, bool release);
// One relaxation step on the start position; mask 0 when nothing is left.
THeuristicsAnswer RelaxProblemHeuristicsStep(TChessProblem& problem);
// SolveCopyOfProblem: the mask the engine chooses for a copy of the
// problem's start position under the given context settings (the dialog's
// switches); the problem itself and its start board stay as they are.
// 0 on any failure.
uint32_t SolveCopyOfProblem(TChessProblem& problem, const TSearchContextData& settings);
