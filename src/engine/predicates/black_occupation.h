#pragma once
// Whether Black can put a piece on a square without allowing White a mate
// in one: asked by the key-figure choice of the special heuristics, the
// threat tests and the candidate analysis. Trials use the ply slots below
// the board; the board itself is not changed.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// TChessboard::CanBlackOccupySquareSafely. Black to move: the first black
// piece other than the king that can take on the square tries its moves
// there. White to move in check: some such piece can take there. White to
// move otherwise: the Black-to-move answer after a white pass.
bool CanBlackOccupySquareSafely(TChessboard& board, uint8_t file, uint8_t rank);
