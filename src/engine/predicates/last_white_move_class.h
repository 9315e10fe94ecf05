#pragma once
// How much material Black can win right after White's last move: the class
// the white-move analysis weighs against what a candidate captures, and the
// material-offer test of a non-pawn candidate.

#include <cstdint>

#include "board/position.h"

// --- White's last move; Black to move ---
// What Black can win at once: 0 nothing .. 9 the queen or a heavy piece
// (the context's m_byEnPriseSquare, alias m_chLostPieceSquare, names a
// lone heavy piece en prise).
uint8_t ClassifyLastWhiteMove(TChessboard& board, bool bExchangeTieRule);
