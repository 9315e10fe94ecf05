#pragma once
// White moves that bring a piece to bear on a first-rank square (a black
// pawn's promotion square), and whether one of them lands where Black cannot
// take the moved piece. The list holds for a target on the first rank only.

#include <cstdint>

#include "board/position.h"

// --- White moves that attack a first-rank square ---
// White's moves after which a white piece attacks the first-rank square
// of file tf (the moved piece or a slider it uncovers; rank must be 0);
// at most 248, the count returned.
uint8_t ListWhiteMovesAttackingSquare(TChessboard& board, uint8_t tf, uint8_t rank, TMove* out);
// One of those moves (or of GenerateWhiteMovesToGuardSquare) lands where
// Black cannot take the moved piece.
bool HasSafeWhiteMoveAttackingSquare(TChessboard& board, uint8_t file);
bool HasSafeWhiteMoveToGuardSquare(TChessboard& board, uint8_t file);
