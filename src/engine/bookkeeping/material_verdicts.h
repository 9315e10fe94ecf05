#pragma once
// The material verdicts of the make-moves: endings that cannot be won are
// cut the moment the material changes (White's capture refused, Black's
// reply ruled an escape), and the material marks of the record are kept.

#include <cstdint>

#include "board/position.h"

// --- services of the material verdicts and the heuristic bookkeeping ---
// Black pawns in the 5 x 5 box around the black king.
uint8_t CountBlackPawnsNearBlackKing(const TChessboard& board);

// Two black pawns that can still make the rook pawn on p a win.
bool HasBlackPawnPairInReach(const TChessboard& board, uint8_t p);
