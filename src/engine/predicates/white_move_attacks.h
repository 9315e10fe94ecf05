#pragma once
// Can White, to move, bring one more attacker onto a square with a single
// move of a piece other than the king: a piece going to a square from which
// it sees the target, or a piece stepping off a line so that a white line
// piece behind it does. Reads only (trial placements are put back).

#include <cstdint>

#include "board/position.h"

// --- one more white attacker of a square ---
bool HasWhiteMoveAttackingSquare(TChessboard& board, uint8_t file, uint8_t rank);
