#pragma once
// Square and line helpers of the white-move analysis that read no position:
// the common neighbours of two squares, the other promotion kinds of a
// promotion, and the removal of one piece's moves around a square.
// (IsSquareBetween lives in board/geometry.h beside the other line tables.)
#include <cstdint>

#include "engine/predicates/chessboard.h"

// The squares next to both a and b, written into `out` (count set to 0
// first). Exact for two squares two king steps apart; other pairs are not
// asked for.
void ListCommonNeighbourSquares(uint8_t a, uint8_t b, TSmallSquareList& out);
// The three promotion kinds other than the one in the low five bits of
// `promotion`, in the order bishop, rook, queen, knight; empty for no kind.
void ListAlternativePromotionKinds(uint8_t promotion, TSmallSquareList& out);
// Removes the moves from `from` onto `s` or a neighbour of it, keeping the
// order of the rest; the new count.
uint8_t RemoveMovesNearSquare(TMove* moves, uint8_t count, uint8_t from, uint8_t s);

// --- square and line geometry on a position ---
// Beyond k, seen from m's target along their shared line (empty between),
// the first piece is a black slider of that line's kind.
bool IsBlackLinePieceBehindSquare(const TChessboard& board, TMove m, uint8_t k);
// Some square of the route reaches next to t, directly or through a
// free common neighbour Black does not attack.
bool CanRouteStepNextToSquare(const TChessboard& board, const uint8_t* route, int8_t n, uint8_t t);
