#pragma once
// Whether a white piece has a legal move at all, judged square by square
// without playing: enough to know it can step out of a line.

#include <cstdint>

#include "board/position.h"

// --- a white piece's legal step ---
// The white piece on `square` has a legal move (its own king's safety
// judged for the king; pins for the others; a check on White ignored).
bool CanWhitePieceOnSquareMoveLegally(TChessboard& board, uint8_t square);
