#pragma once
// The search's lookups in the global register of precalculated mates.
#include <cstdint>

#include "core/chessboard.h"

// 0 no mate, 1..0xFFFE mate in that many half-moves, 0xFFFF nothing known.
uint16_t GlobalRegisterMateDepth(TChessboard& board);
// A register of the position's type is at hand for the search (the black
// node then leaves the child to it instead of a quicker-mate probe).
bool HasGlobalRegisterForSearch(TChessboard& board);
