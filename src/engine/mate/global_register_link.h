#pragma once
// The search's lookups in the global register of precalculated mates.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// 0 no mate, 1..0xFFFE mate in that many half-moves, 0xFFFF nothing known.
// The register comes from FindGlobalRegisterForSearch (loaded only under the
// search's policy).
uint16_t GlobalRegisterMateDepth(TChessboard& board);
// The same through FindGlobalRegister, which loads a missing register.
uint16_t GlobalRegisterMateDepthLoading(TChessboard& board);
// A register of the position's type is at hand for the search (the black
// node then leaves the child to it instead of a quicker-mate probe).
bool HasGlobalRegisterForSearch(TChessboard& board);
