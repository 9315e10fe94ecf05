#pragma once
// Small problem services the window's analyses share: the problem's
// heuristics snapshot, the list of excluded root moves, and the window's
// one-shot request for the heuristics dialog.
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
