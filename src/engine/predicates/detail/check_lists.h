#pragma once
// The per-piece part of White's check generator, shared by the generator and
// the tests that look at one piece's checks; and the capture test of a white
// checker that those tests share with the forcing-line filters.
#include "engine/predicates/chessboard.h"

namespace core::detail {

// Appends the checks of the white piece on `square` (direct checks, then the
// moves uncovering a line piece behind it, no duplicates) behind the first n
// moves of `out`, never past `room`; returns the new count.
unsigned AppendWhiteChecksOfPiece(const TChessboard& b, int square, TMove* out, unsigned n, unsigned room);

// The white piece that has just moved to t (Black to move in c) can be
// taken: by the black king (t next to it and not covered by White), by
// another black man, or en passant after its double step.
bool CanBlackTakeMovedWhitePiece(TChessboard& c, int t);

// The same question for a checking piece: with Black in check from
// elsewhere, or twice, only the black king could take it.
bool IsWhiteCheckerTaken(TChessboard& c, int t);

// A one-step white king move that uncovers a check (the front piece of a
// battery stepping off the kings' line); any king step of at most one file.
bool IsUncoveringKingStep(const TChessboard& b, const TMove& m);
bool IsKingStep(const TChessboard& b, const TMove& m);

}  // namespace core::detail
