#pragma once
// The white pieces that can take the black piece on a square without Black
// winning the taker back (the list form of CanWhiteOccupySquareSafely).

#include <cstdint>

#include "board/position.h"

// --- White's safe captures ---
// The white pieces that take the black piece on (file, rank) safely,
// written to the front of out (room for every white piece + 2).
uint8_t ListWhitePiecesCapturingOnSquareSafely(TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out);
