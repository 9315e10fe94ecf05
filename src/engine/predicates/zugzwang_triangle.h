#pragma once
// The zugzwang triangle of SH_ZUGZWANGTRIANGLES: a white queen pins a black
// rook against the black king on a diagonal and wins by moving between the
// corners of a triangle until Black runs out of useful moves. K, the two
// targets and the return square M (K reflected through the queen) are the
// corners of a square standing on its point, the queen in its middle.

#include <cstdint>

#include "board/position.h"

struct TZugzwangTrianglePattern;  // engine/run/search_context.h

// --- zugzwang triangle ---
TZugzwangTrianglePattern& FindRectangleCornersFromBlackKing(TChessboard& board, TZugzwangTrianglePattern& out, uint8_t a);
bool HasBlackKingFlightWithQueenOn(TChessboard& board, uint8_t t);
bool DoesTriangleMoveKeepPattern(TChessboard& board, uint32_t move);
