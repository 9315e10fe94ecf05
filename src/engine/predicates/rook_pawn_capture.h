#pragma once
// Whether White's rook, imagined on a black pawn's square, wins it: shared
// by the rook test of the threat moves and the sweeping rook's capture of
// the white-move analysis.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// With Black to move and in check: true; with White in check: false.
// Otherwise the rook from `rook` stands on `pawn` for the question (record,
// tracked rook square and both squares put back before returning): a check
// along a clear line must leave Black no escape; without a check one of
// White's threat moves must force mate, Black unable to occupy, cover or
// guard its target.
bool IsRookCaptureOfPawnWinning(TChessboard& board, uint8_t pawn, uint8_t rook);
