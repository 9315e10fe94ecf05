#pragma once
// The short-mate deepening of SH_CAPTUREKNIGHT: at the start position of a
// pass, with a black knight, no black pawn and a single white figure, a
// plain fixed-depth search looks for a mate in 1, 2, 3 ... White moves
// before the candidate loop runs, unless the global register answers the
// position. The key move it finds goes first.
#include <cstdint>

#include "engine/predicates/chessboard.h"

struct TMoveTree;

// TChessboard::FindMateInPlies: 1 when a white move forces mate within
// `plies` half-moves (written to `key`; a mate proven by winning the black
// knight leaves it a1-a1), else 0. With `store` the proven
// results go to the problem's temporary register; with a tree node the
// mating lines are appended to it. This is the nested search's white node
// at its root (alias NestedSearchWhiteToMove).
uint8_t FindMateInPlies(TChessboard& board, uint16_t plies, TMove& key, bool store, TMoveTree* node);

namespace white_move_analysis {

// Runs the deepening on `board` when its conditions hold (the caller has
// checked SH_CAPTUREKNIGHT, the black knight and the context's switch).
// True with the first move of the mate found in `key`.
bool RunShortMateDeepening(TChessboard& board, TMove& key);

}  // namespace white_move_analysis
