#pragma once
// Can one piece move at all: a white piece's one-step moves, black pawn
// pushes and captures (en passant included where asked), and the free
// diagonal steps of a piece. Only the move squares and pins are looked at.

#include <cstdint>

#include "board/position.h"

// --- single-piece mobility ---
bool IsWhitePieceMobile(TChessboard& board, uint8_t square);
bool HasMobileBlackPawn(const TChessboard& board);
bool CanBlackPawnMoveLegally(const TChessboard& board, uint8_t square);
bool CanBlackPawnCaptureFromSquare(const TChessboard& board, uint8_t square);
bool CanBlackPawnCaptureWhitePiece(const TChessboard& board);

// Diagonal neighbours on the board holding no man of the colour on `square`.
uint8_t CountDiagonalStepSquares(const TChessboard& board, uint8_t square);
