#pragma once
// The packed list of the single-queen mating squares.
#include <cstdint>

#include "board/position.h"

// Sort order of the mating squares: farther from the edge first, corners last.
bool CompareSingleQueenSquares(uint8_t x, uint8_t y);
// Sorts the squares, keeps the first four and packs them: the value starts
// at 255 and takes each square as value * 256 + square, so that with fewer
// than four a 255 byte stands above them and readers, taking bytes from the
// lowest upward, stop at it; 255 alone for no square.
uint32_t PackSingleQueenSquareList(uint8_t* squares, unsigned count);

// --- single-queen mating squares ---
// The lone white queen can mate the black king on (file, rank) from a
// square no black figure can take on.
bool IsSingleQueenMatingSquare(const TChessboard& board, uint8_t file, uint8_t rank);
// Up to four such squares, packed (PackSingleQueenSquareList); 255 none.
uint32_t PackSingleQueenMatingSquares(const TChessboard& board);
