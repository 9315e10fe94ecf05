#pragma once
// Appenders that widen a short list of white candidates: queen promotions
// from the seventh rank, escapes of the rear piece of a battery aimed at the
// black king, check evasions that check or keep a promotion threat, and
// pawn steps from the sixth rank that threaten a promotion with check.

#include <cstdint>

#include "board/position.h"

// --- white candidate appenders ---
uint8_t AppendWhiteBatteryRearPieceEscapes(TChessboard& board, uint8_t count, TMove* moves);
bool HasBlackQueenAtMostTwoMoves(const TChessboard& board, uint8_t square);
bool CanWhitePawnPromoteWithSafeCheck(TChessboard& board, uint8_t pf, uint8_t pr, uint8_t tf, uint8_t tr);

// Each appends to moves[0..count) and returns the new count (score
// bytes not set); the caller leaves room for the appended moves.
uint8_t AppendWhitePawnMovesFromSeventhRank(const TChessboard& board, uint8_t count, TMove* moves);
uint8_t AppendWhiteEvasionsWithCheckOrPromotionThreat(TChessboard& board, uint8_t count, TMove* moves);
uint8_t AppendWhitePawnMovesFromSixthRank(TChessboard& board, uint8_t count, TMove* moves);
