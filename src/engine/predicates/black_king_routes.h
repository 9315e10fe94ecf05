#pragma once
// The black king's freedom as the reply ordering measures it: steps to the
// centre (files c-f, ranks 3-6) over squares White does not attack, and
// black pawns near the king that the last move left unguarded.
//
// The route searches are memoised depth-first walks whose answers depend on
// their visiting order and memo rules (a square first reached while a
// neighbour was on the path can keep a longer value); the ordering's scores
// are tuned to exactly these numbers, so the order below is part of the
// contract.

#include <cstdint>

#include "board/position.h"

// --- the black king's way to the centre ---
// King steps to files c-f, ranks 3-6 over squares White does not attack,
// capped at 6 (6 also: no route). The first may take an unguarded white
// piece on its second step; RouteLength enters empty squares only.
int8_t BlackKingStepsToCentre(TChessboard& board);
int8_t BlackKingRouteLength(TChessboard& board);
// The two route searches under them, the black king lifted by the
// caller: king steps from `square` (reached after `depth` steps) to the
// centre, 64 for none. `attacks` caches IsSquareAttackedByWhite (0xFF
// not asked), `steps` holds found lengths (-1 unknown, -2 on the path);
// the caller fills both with 0xFF first. From may take a white piece
// with the king's second step; OverEmpty enters empty squares only.
int8_t CountBlackKingStepsToCentreFrom(const TChessboard& board, uint8_t square, uint8_t* attacks, int8_t* steps, uint8_t depth);
int8_t CountBlackKingStepsToCentreOverEmpty(const TChessboard& board, uint8_t square, uint8_t* attacks, int8_t* steps, uint8_t depth);
// A black pawn within three files and ranks of the black king is
// unguarded here and was guarded on the parent position.
bool HasBlackPawnNearKingLostGuard(const TChessboard& board);
