#pragma once
// Moves of one side that end on a given square, from the pieces that can
// reach it rather than from a full generation: knights, line pieces, pawns
// (pushes, double steps, en passant, captures, promotions), the king last.
// One body for both sides: Black's plain form (no pin test, the king's step
// not tested for safety) and White's legal one (pins respected, the king's
// step only onto a square Black does not attack once the king has left).

#include <cstdint>

#include "board/position.h"
#include "engine/predicates/promotion_tests.h"

// --- moves onto a square ---
// Black's moves ending on the square, pins and the king's safety not
// looked at (in check: only interpositions, captures of the checker or
// the king's step). White's legal moves ending on an empty square or a
// black piece, castling never.
uint8_t GenerateBlackMovesToSquare(const TChessboard& board, uint8_t square, TMove* out);
uint8_t GenerateWhiteMovesToSquare(TChessboard& board, uint8_t square, TMove* out);
// Pin-legal captures on the square (in check only of the checker); a
// pawn reaching the last rank takes as a knight. The recapture lists.
inline uint8_t ListBlackCapturesOfSquare(const TChessboard& b, uint8_t square, TMove* out) {
    return GenerateBlackRecapturesOnSquare(b, square, out);
}
inline uint8_t ListWhiteCapturesOfSquare(const TChessboard& b, uint8_t square, TMove* out) {
    return GenerateWhiteRecapturesOnSquare(b, square, out);
}
