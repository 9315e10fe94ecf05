#pragma once
// Short mate searches around a reply: iterative deepening of the compact
// mate search with a mate-in-two shortcut, the choice of its budgets from
// the line, and two probes of the reply ordering on the position after a
// black reply (a white move after which Black, as the attacker on the
// colour-swapped board, has no mate in two; a white move after which every
// black check can be parried without a king move).

#include <cstdint>

#include "board/position.h"

// --- short mate searches around a reply ---
uint8_t TryShortMateExtension(TChessboard& board);
bool HasWhiteMoveAvoidingBlackShortMate(TChessboard& board);
bool HasWhiteMoveWithoutDangerousBlackCheck(TChessboard& board);
