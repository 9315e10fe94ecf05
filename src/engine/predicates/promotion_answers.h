#pragma once
// White's answers to a black pawn one step from promotion: captures and
// blocks, moves that cover the promotion square, pins and checks, each
// scored 0 (plain), 1 (Black may refute it) or 2 (a check), sorted by score.

#include <cstdint>

#include "board/position.h"

// --- answers to a black promotion ---
// Scores: 0 plain, 1 Black may refute, 2 check; sorted ascending. The
// buffer holds every white move of the position.
uint8_t ListWhiteAnswersToBlackPromotion(TChessboard& board, uint8_t pf, uint8_t pr, uint8_t gf, uint8_t gr, TMove* out);
uint8_t ListWhiteAnswersToBlackPromotionInCheck(TChessboard& board, uint8_t pf, uint8_t pr, uint8_t gf, uint8_t gr, TMove* out);
int8_t ClassifyWhiteMoveLegality(TChessboard& board, const TMove& move);  // 1 legal, 0 illegal, -1 to be played
// The caller lifts the black pawn around the call.
bool DoesWhiteMoveCoverPromotionSquare(TChessboard& board, const TMove& move, uint8_t square);

bool CanBlackTakeMovedWhitePiece(TChessboard& board, const TMove& move);
