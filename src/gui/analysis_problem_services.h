#pragma once
// Small problem services the window's analyses share: the problems'
// heuristics snapshots, the list of excluded root moves, and the window's
// one-shot request for the heuristics dialog.
#include <atomic>
#include <cstdint>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "gui/heuristics_form.h"
#include "problems/program_options.h"  // HeuristicsDialogFirst

class TChessProblem;

// The heuristics the user last chose in the dialog for a position of the
// problem, kept per problem for later searches of the same position.
void StoreHeuristicsSnapshot(const TChessProblem& problem, const THeuristicsSnapshot& snapshot);
// TChessProblem::RestoreHeuristicsSnapshot: applies the kept choice to
// `board`; false when the problem keeps none or it was made for other squares.
bool RestoreHeuristicsSnapshot(TChessProblem& problem, TChessboard& board);

// The problem's excluded root moves (here Black's refutations), under the
// problem's lock.
void ClearExcludedRootMoves(TChessProblem& problem);
void SetRootMoveExclusion(TChessProblem& problem, const TMove& move);
std::vector<TMove> GetExcludedRootMoves(TChessProblem& problem);
