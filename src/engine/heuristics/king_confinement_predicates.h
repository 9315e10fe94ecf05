#pragma once
// Position tests of the king-confinement rules of the heuristic choice that
// have no other caller. Free functions named after the TChessboard routines
// they are; the position is left as found.
#include "engine/predicates/chessboard.h"

// Keeps, in their order, the listed white pieces that are not pinned to
// their own king; the count falls with every piece dropped.
void DropPinnedFromList(const TChessboard& board, TSmallSquareList& list);
