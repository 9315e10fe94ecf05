#pragma once
// Whether White's single queen can give a check that also guards a square
// (a black pawn's promotion square, say), from where Black cannot simply
// take it and the black king cannot reach the square at once.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// White to move. Without tracked piece squares the board's queen square is
// refreshed (255 none) as a side effect.
bool CanWhiteQueenCheckGuardingSquare(TChessboard& board, uint8_t square);
