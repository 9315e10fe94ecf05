#pragma once
// The forced-mate limit of the start position: in a few endgame patterns
// the relaxation of the forced-mate passes gets a custom limit, the normal
// one or raised to 3.

#include <cstdint>

#include "board/position.h"

// --- forced-mate limit choice ---
void ChooseForcedMateCustomLimit(TChessboard& board);
bool IsFindForcedMateLevelAbove3(const TChessboard& board);
