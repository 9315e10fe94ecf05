#pragma once
// White's forcing moves as the king-march test deepens them: checks, and
// quiet moves that threaten a short mate.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// White to move: each of White's moves (the evasions in check) is played on
// the next ply slot and kept when it checks, or when after a black pass
// White mates in one or, for a capture that wins material outright, in two
// (the threat choice of the forcing appenders). `out` needs room for
// NODE_MOVE_LIST_SIZE moves; returns the count.
uint8_t GenerateWhiteForcingMoves(TChessboard& board, TMove* out);
