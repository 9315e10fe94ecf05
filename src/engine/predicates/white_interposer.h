#pragma once
// A white piece other than the king that can legally step onto an empty
// square between a checking piece and the white king. Plays nothing.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// 1 with the piece's file and rank in out[0], out[1]; 0 (out untouched)
// when no piece can go there. Pawns first, then knights, then line pieces.
uint8_t FindWhiteInterposer(const TChessboard& board, int8_t file, int8_t rank, uint8_t* out);
// The white checking moves onto `square`: its capturers (the king only
// where Black does not attack the square), a pawn reaching the eighth rank
// tried as a queen (then rook and bishop when the queen checks) and always
// as a knight. White not in check, or the square holds the single checker.
uint8_t ListWhiteCheckingMovesToSquare(const TChessboard& board, uint8_t square, TMove* out);
