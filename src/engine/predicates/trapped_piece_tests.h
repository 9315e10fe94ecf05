#pragma once
// Whether a white piece is lost where it stands after a black reply, and
// the black pieces that reach an eighth-rank square once a square is
// emptied (a white pawn's promotion square, with the pawn itself lifted).
#include <cstdint>

#include "engine/predicates/chessboard.h"

// The white piece on the square has a legal move to a square where Black
// cannot take it.
bool CanWhitePieceEscapeToSafeSquare(TChessboard& board, uint8_t square);
// The white piece on `square` (255: none, false) can be taken, has no safe
// square to go to and no black figure to take instead.
bool IsWhitePieceLostOnSquare(TChessboard& board, uint8_t square);
// With `emptied` empty for the call: the black pieces other than the king
// that take on the eighth-rank `square`; A marks a pinned pawn as 64 +
// square and an x-ray piece with bit 7, B lists plain squares.
uint8_t ListReachersOfBackRankSquareA(TChessboard& board, uint8_t square, uint8_t emptied, uint8_t* out);
uint8_t ListReachersOfBackRankSquareB(TChessboard& board, uint8_t square, uint8_t emptied, uint8_t* out);
