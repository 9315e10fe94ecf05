#pragma once
// How much the side to move can grab at once: a promotion that cannot be
// taken back (9), else the dearest enemy piece it can take (9, 5, 3, 1).

#include <cstdint>

#include "board/position.h"

// --- best capture value, pawn paths ---
uint8_t GetBestCaptureValue(TChessboard& board);  // 9, 5, 3, 1 or 0
