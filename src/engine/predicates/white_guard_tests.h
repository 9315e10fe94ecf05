#pragma once
// Can White bring a guard to a square with one move: some white piece (not
// the one standing there) attacks the square, or stands on it, afterwards.
// In check real moves decide; otherwise short walks per piece kind, castling
// and the unmasking of a white line piece.

#include <cstdint>

#include "board/position.h"

// --- a white move bringing a guard ---
// 1 when some white man other than the one on the square can make a move
// after which a white man attacks the square or stands on it. Asked
// about squares White does not attack yet (for others it promises
// nothing); squares emptied for a walk are put back.
uint8_t CanWhiteMoveToGuardSquare(TChessboard& board, uint8_t file, uint8_t rank);
