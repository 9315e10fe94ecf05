#pragma once
// The packed list of the single-queen mating squares.
#include <cstdint>

// Sort order of the mating squares: farther from the edge first, corners last.
bool CompareSingleQueenSquares(uint8_t x, uint8_t y);
// Sorts the squares, keeps the first four and packs them: the value starts
// at 255 and takes each square as value * 256 + square, so that with fewer
// than four a 255 byte stands above them and readers, taking bytes from the
// lowest upward, stop at it; 255 alone for no square.
uint32_t PackSingleQueenSquareList(uint8_t* squares, unsigned count);
