#pragma once
// The global-register flag of the make-moves (search-flag bit 0x800): when
// the material changes, is a register of the new material at hand, so that
// the nodes may look the position up instead of asking the cache each time?

#include <cstdint>

#include "board/position.h"

// --- making moves (on a copy placed by PrepareChild) ---
// Search-flag bit 0x800: a global register is at hand for the material
// (run by the make-moves on the position after the move).
void UpdateGlobalRegisterFlag(TChessboard& board);
