#pragma once
// The per-piece part of White's check generator, shared by the generator and
// the tests that look at one piece's checks.
#include "core/chessboard.h"

namespace core::detail {

// Appends the checks of the white piece on `square` (direct checks, then the
// moves uncovering a line piece behind it, no duplicates) behind the first n
// moves of `out`, never past `room`; returns the new count.
unsigned AppendWhiteChecksOfPiece(const TChessboard& b, int square, TMove* out, unsigned n, unsigned room);

}  // namespace core::detail
