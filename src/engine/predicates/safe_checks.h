#pragma once
// White's safe checks after a black reply (White to move): checks whose
// checking piece Black cannot simply take back, and the best capture among
// a list of White's moves. The reply ordering rates a reply by them when it
// looks for a forced mate.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Writes the safe checks among `moves` to `out` in list order (`out` may be
// `moves` itself: the list is filtered in place) and gives their number.
uint8_t FilterSafeChecksInHandedOverList(TChessboard& board, const TMove* moves, uint8_t count, TMove* out);
// The number of safe checks among all of White's checks.
uint8_t CountSafeWhiteChecks(TChessboard& board);
// The highest capture rating (pawn 1, bishop 2, knight 2, rook 3, queen 4,
// king 5) among the moves that take a black piece and whose mover may make
// the capture; a minor piece counts 3 on a board without rooks and queens
// unless `promotablePawn`. 0 none.
uint8_t BestCaptureInHandedOverList(TChessboard& board, const TMove* moves, uint8_t count, bool promotablePawn);
