#pragma once
// The thread split of a white-to-move node: its candidates shared out among
// worker threads, each searching its share to the end.
#include <cstdint>

#include "core/chessboard.h"

// "No thread split took place" answer of the split.
constexpr int8_t SPLIT_NOT_SPLIT = -128;

// The node's answer over all candidates, or SPLIT_NOT_SPLIT when the caller
// must search alone.
int8_t FindMateMultithreadingLevel(TChessboard& board, uint8_t count, TMove* moves, bool bProbeRegisters,
                                   bool extraSplit);
