#pragma once
// Short mate searches around a reply: iterative deepening of the compact
// mate search with a mate-in-two shortcut, the choice of its budgets from
// the line, and two probes of the reply ordering on the position after a
// black reply (a white move after which Black, as the attacker on the
// colour-swapped board, has no mate in two; a white move after which every
// black check can be parried without a king move).

#include <cstdint>

#include "board/position.h"

// 0, or the first non-zero answer of the compact search over budgets
// first, first + 2, ... last (ffm::FindShortMateIterative, the forced-mate
// services' test of that name, ignores the budgets).
uint8_t FindShortMateIterative(TChessboard& board, uint16_t first, uint16_t last, bool skipMateInOne);

// --- short mate searches around a reply ---
uint8_t TryShortMateExtension(TChessboard& board);
bool HasWhiteMoveAvoidingBlackShortMate(TChessboard& board);
bool HasWhiteMoveWithoutDangerousBlackCheck(TChessboard& board);
