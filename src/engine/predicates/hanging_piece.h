#pragma once
// Whether White wins the black piece that has just moved, and the cheapest
// white capturer of a square: material tests on one square that drop or
// rank moves. Values from the shared table (king 10, pawn 1, knight and
// bishop 3, rook 5, queen 9).

#include <cstdint>

#include "board/position.h"

// --- winning the moved piece ---
// White to move after a black move: White wins the black piece that just
// moved (a cheaper capturer, or more capturers than defenders with the
// dearest capturer worth no more than the cheapest defender).
bool IsLastMovedPieceHanging(const TChessboard& board);
// The code of the cheapest white man that can take on the square, 0 none.
uint8_t FindCheapestWhiteCapturerPiece(const TChessboard& board, uint8_t file, uint8_t rank);
// A white pawn stepping from (ff, fr) to the eighth rank: out[0] 1 when
// the step is worth making, out[1] the material White gains (8: a queen
// for a pawn). The pawn's square is emptied for the test and refilled.
void EvaluateWhitePromotionGain(TChessboard& board, uint8_t* out, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr);
