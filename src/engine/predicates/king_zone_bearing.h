#pragma once
// Whether a figure bears on the black king's zone, from the board alone.

#include <cstdint>

#include "board/position.h"

// The bishop, rook, queen or knight on the square (either colour) stands
// by the black king's zone or reaches a square next to the king along a
// clear line (alias DoesPieceBearOnBlackKingZone).
bool DoesFigureBearOnBlackKingZone(const TChessboard& board, uint8_t square);
