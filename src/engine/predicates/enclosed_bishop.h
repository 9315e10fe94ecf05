#pragma once
// The region of a black bishop shut in behind black pawns that white pawns
// block: such a bishop never takes part, so one-colour play may drop it.

#include <cstdint>

#include "board/position.h"

// --- enclosed black bishop ---
// The region of a black bishop walled in by blocked black pawns: true
// when closed. path: one byte per depth (64); the lists are appended to.
bool CollectEnclosedBishopRegion(const uint8_t* squares, int file, int rank, uint8_t* path,
                                 int32_t depth, TSmallSquareList& blockers, TSquareList& region);
