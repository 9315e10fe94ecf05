#pragma once
// White's quiet forcing moves: those after which White threatens mate (or,
// ahead in material, squeezes Black), whether one of them leaves its piece
// safe, and the test whether White's rook wins a black pawn standing above
// a square with a mating check or a forcing follow-up. Trials go to the next
// ply slots; the rook test imagines its capture on the record itself and
// puts every byte back before it returns.

#include <cstdint>

#include "board/position.h"

// --- threat moves and the rook capture of a black pawn ---
// White's moves (evasions in check) after which White threatens mate
// (the threat test chosen by what the move took and whether the moved
// piece can be taken), or, ahead in material with time left, squeezes
// Black; written to `out`, their number returned.
uint8_t ListWhiteThreatMoves(TChessboard& board, TMove* out);
// One of them leaves the moved piece (the checker in single check) where
// Black cannot take it.
bool HasSafeWhiteThreatMove(TChessboard& board);
// The first man above `square` on its file (up to the 7th rank) is a
// black pawn Black does not defend, and White's rook taking it wins: at
// once when Black's pawns are far from promoting, else by a mating check
// or a forcing threat from its square. The pawn's square, or 0. The
// capture is imagined on the record and undone before returning.
uint8_t FindWinningRookCaptureOfBlackPawnAbove(TChessboard& board, uint8_t square);
// After a black pass (none in check) White mates in one by the sweeping
// rook's test, which leaves its mating move in the context.
bool IsMateInOneSweepingRookAfterBlackPass(TChessboard& board);
// Black to move: a reply not landing on `excluded` is ruled an escape,
// or lets a black man but the king take on `square`, or lets the moved
// piece go on to guard it after a white pass.
bool CanBlackReplyCoverSquare(TChessboard& board, uint8_t square, uint8_t excluded);

// --- quicker-mate candidates ---
// White's checks, mate-threatening moves and squeezes (the threat moves
// of ListWhiteThreatMoves, every check added); written from out[0].
uint8_t ListWhiteForcingMovesForQuickerMate(TChessboard& board, TMove* out);
