#pragma once
// The engine routines the window's analyses call that other issues build:
// each answers conservatively (the search stays exact, only slower) and is
// marked TODO with the routine it stands for. Also the two small problem
// services the analyses share: the list of excluded root moves and the
// window's one-shot request for the heuristics dialog.
#include <atomic>
#include <cstdint>
#include <vector>

#include "core/chessboard.h"
#include "problems/program_options.h"  // HeuristicsDialogFirst

class TChessProblem;

// TChessProblem::RestoreHeuristicsSnapshot: false when the problem keeps none.
bool RestoreHeuristicsSnapshot(TChessProblem& problem, TChessboard& board);

// The problem's excluded root moves (here Black's refutations), under the
// problem's lock.
void ClearExcludedRootMoves(TChessProblem& problem);
void SetRootMoveExclusion(TChessProblem& problem, const TMove& move);
std::vector<TMove> GetExcludedRootMoves(TChessProblem& problem);
