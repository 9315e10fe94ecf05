#pragma once
// Small reach questions: can a black pawn walk down to a square, which is
// the next black figure on the board, which listed square lies nearest, and
// the two squares of a move.

#include <cstdint>

#include "board/position.h"

// --- reach lists ---
// A black pawn on `pawn` could walk down to (file, rank): pushes through
// empty squares and black pawns, captures of white pieces, at least one
// step. The static form reads any 64 squares (an indicated position).
bool CanBlackPawnReachSquare(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t pawn);
bool CanBlackPawnReachSquareOn(const uint8_t* squares, uint8_t file, uint8_t rank, uint8_t pawn);
// The first black figure after the square (255: from a1 on); 255 none.
uint8_t FindNextBlackFigureSquare(const TChessboard& board, uint8_t after);
