#pragma once
// Checks and threats White has after a black reply: a checking move onto
// the square the reply went to, a check that wins the black piece there,
// the last moved piece en prise (for either side to move) and a white move
// threatening mate. Trial moves go to the ply-stack slots below the
// position; the position itself is left as it was.

#include <cstdint>

#include "board/position.h"

// --- white checks and threats after a reply ---
bool HasWhiteCheckingCaptureOnSquare(TChessboard& board, uint8_t square);
bool CanWhiteWinPieceWithCheck(TChessboard& board, uint8_t square);
// The side to move wins the piece that made the last move (either side).
bool IsLastMovedPieceEnPrise(TChessboard& board);
// White's cheapest attacker (rooks only under SH_SWEEPINGWHITEROOK) wins
// the black piece on the square: it is worth more, or nothing else of
// Black's guards it (a lone attacker not next to the black king).
bool IsBlackPieceEnPriseOnSquare(TChessboard& board, uint8_t square);
bool HasWhiteMoveThreateningMate(TChessboard& board);
