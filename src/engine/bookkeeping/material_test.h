#pragma once
// The material test: small endings decided before a search or a register
// lookup, from the piece counts where they suffice, else by exhaustive mate
// searches of one or two moves.

#include <cstdint>

#include "board/position.h"

// --- material test ---
// 0 no mate can be forced with this material, 255 the material decides
// nothing, else the answer of a short mate test (non-zero: a mate).
uint8_t IsMatePossibleWithMaterial(TChessboard& board);
// White to move: exhaustive mate in one (the mating move goes to the
// context's m_MateInOneMove) and mate within two moves.
bool IsMateInOneForMaterialTest(TChessboard& board);
bool IsMateInTwoForMaterialTest(TChessboard& board);
