#pragma once
// Filters of the search for a forcing line: the white moves after which
// Black stays bound, and Black's only defence, if there is exactly one.
// Moves are tried on the next ply slot; the position is not changed.

#include <cstdint>

#include "board/position.h"

// --- forcing-line filters ---
// White's moves (evasions in check) after which Black stays bound: in
// check, one legal move, a mate threat, or locked in; kept whole into
// `out`. Black's single defence: 1 with it in `out` when exactly one
// reply leaves White no mate within the half-moves left (at most a mate
// in three), or no mate in one (against a check: a king move, a capture
// of the checker).
uint8_t FilterWhiteMovesKeepingBlackBound(TChessboard& board, TMove* out);
uint8_t FindSingleBlackReplyWithoutMate(TChessboard& board, TMove& out);
uint8_t FindSingleBlackReplyAgainstMateInOne(TChessboard& board, TMove& out);
