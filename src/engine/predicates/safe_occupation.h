#pragma once
// Can White put a piece on a square (normally taking what stands there)
// where Black cannot take it back, and which piece.

#include <cstdint>

#include "board/position.h"

// --- a white man to take a square safely ---
// 1 with the man's square in *out when White can put a piece on the
// square (en passant included) that Black cannot take back, else 0.
uint8_t FindWhitePieceToOccupySquareSafely(TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out);
// Every such man in the same order, their squares in out (room for 64);
// the count.
uint8_t FindWhitePieceToOccupySquareSafelyB(TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out);
uint8_t ListWhitePiecesOccupyingSquareSafely(TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out, uint8_t limit);
