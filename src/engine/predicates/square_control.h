#pragma once
// How White's heavy pieces hold the squares around a square (normally the
// black king's), whether a white rook already cuts the black king's lines,
// and whether Black's pawns hold the centre.

#include <cstdint>

#include "board/position.h"

// --- square control near the black king ---
// Neighbours of the square (the piece on it lifted) that the white queen
// (the rook: orthogonal neighbours, with rooks and knights) holds.
uint8_t CountQueenGuardedSquaresAroundSquare(TChessboard& board, uint8_t square);
uint8_t CountRookHeldSquaresAroundSquare(TChessboard& board, uint8_t square);
// The lines from a neighbour of that square that stay open for the
// piece's cover, the direction (df, dr) back to the centre left out (for
// the queen also its opposite): rook 0 to 3, queen 0 to 6. The Neighbours
// names are the same counts.
uint8_t CountRookFreeLinesFromSquare(TChessboard& board, uint8_t square, int8_t df, int8_t dr);
uint8_t CountQueenFreeLinesFromSquare(TChessboard& board, uint8_t square, int8_t df, int8_t dr);
uint8_t CountQueenHeldNeighbours(TChessboard& board, uint8_t square, int8_t df, int8_t dr);
uint8_t CountRookHeldNeighbours(TChessboard& board, uint8_t square, int8_t df, int8_t dr);
// A white rook next to the black king on its line (not one Black takes),
// or sweeping the rank or file just beyond it from the next line.
uint8_t HasWhiteRookControllingBlackKingLines(TChessboard& board);
// Black pawns guard d5, e5, e4, d4 (or three of them and two of c4, c5,
// f4, f5).
uint8_t DoBlackPawnsGuardCentre(const TChessboard& board);
