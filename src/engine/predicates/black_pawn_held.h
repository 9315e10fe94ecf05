#pragma once
// Whether White holds a black pawn on its way down: a man in its way, a
// white pawn it could take that is guarded or useless to take, a white pawn
// ready to take it when it steps, or a white rook that can settle on its
// promotion square. The pawn need not stand on its square (imagined pawns
// are tested too); the board is left as found.

#include <cstdint>

#include "board/position.h"

// --- a black pawn held on its way down ---
// White holds the black pawn on (file, rank) (the square may be empty:
// an imagined pawn): something stops it, a white pawn it could take is
// guarded or useless to take, a white pawn is ready to take it, or (with
// rookTestSquare 0 or more) a white rook settles on its promotion square,
// its square written to rookSquare (0xFF otherwise). The squares of the
// holding white pawns are appended to `blocks`; `keys` are squares the
// caller has committed. firstStep ignores white pawns on the capture
// squares of the first step.
bool IsBlackPawnHeld(TChessboard& board, uint8_t file, uint8_t rank, const TSmallSquareList& keys, TSmallSquareList& blocks,
                     uint8_t& rookSquare, int8_t rookTestSquare, bool firstStep);
// The white rook move from -> to leaves every black reply (pawn moves and
// the piece on `excluded` left out) quiet and answered by a white move
// that mates against every reply.
bool CanWhiteRookBlockPromotionSquare(TChessboard& board, uint8_t from, uint8_t to, int8_t excluded);
