#pragma once
// Where should the white king march to help mate a black king already short
// of room: a safe square for a black line piece, a square beside the black
// king from which an attack on a black piece is supported, and the squares
// from which a given white capture would mate.

#include <cstdint>

#include "board/position.h"

// --- target squares of the white king; 255 none ---
uint8_t FindSafeSquareForBlackLinePiece(TChessboard& board, uint8_t s, const TSmallSquareList* ignored,
                                        const TSmallSquareList& excluded);
uint8_t FindWhiteKingSquareBesideBlackKing(TChessboard& board);
uint8_t FindWhiteKingSquareForCapture(TChessboard& board, uint8_t a, uint8_t b);
void ListWhiteKingSquaresForMatingMove(TChessboard& board, TSquareList& out, const TMove& move);
