#pragma once
// Whether the white king on a square would let a black pawn near its
// promotion run on: the king-route maps pass over such squares.

#include <cstdint>

#include "board/position.h"

// --- black pawns against the white king ---
// With the white king imagined on the square: a black pawn on the second
// or third rank has its square ahead empty and not attacked by White.
// The record is put back.
bool DoesBlackPawnEscapeKingOnSquare(TChessboard& board, uint8_t square);
