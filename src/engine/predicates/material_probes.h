#pragma once
// Material probes: the most valuable man a side can take at once, and a
// small exhaustive search for a white material gain of two points that a
// position test installed by the caller accepts.

#include <cstdint>

#include "board/position.h"

// --- material probes ---
// Value of the most valuable man of the other side that this side can
// take at once (in check: the checker or a man next to the king; else
// figures only), 0 none.
uint8_t GetBestWhiteCaptureValue(TChessboard& board);
uint8_t GetBestBlackCaptureValue(TChessboard& board);
// White forces, within `depth` half-moves (odd: White to move), a gain of
// two points net of Black's best answer that the context's position test
// accepts. Exhaustive, no ordering, no register: keep depth small.
uint8_t SearchWhiteMaterialGainWithTest(TChessboard& board, uint8_t depth, int16_t balance);
