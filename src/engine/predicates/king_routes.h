#pragma once
// Steps of the white king across a region of squares toward a target: the
// depth-limited route search with its final step chosen by distance, the
// sea-snake generator's king step with its parity verdict, and the current
// squares of the problem's sea-snake squares.

#include <cstdint>

#include "board/position.h"

struct TWhiteKingRegionEntry;     // engine/predicates/king_region.h

// --- white-king route steps ---
uint8_t FindKingRouteStep(const TChessboard& board, int16_t depth, uint8_t s, const TWhiteKingRegionEntry& region, const TSquareList& path,
                          uint8_t avoid, uint8_t* outStep);
uint8_t ChooseSeaSnakeKingStep(TChessboard& board, const TWhiteKingRegionEntry* region, int8_t a, uint8_t* pawnFlag, uint8_t* outStep);
void CollectTracedSeaSnakeSquares(const TChessboard& board, TSmallSquareList& out);
