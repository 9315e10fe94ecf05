#pragma once
// Tests behind the white candidate filters: can Black simply take the piece
// that just moved, has Black exactly one legal move, and is a white piece
// the only guard against a black promotion.

#include <cstdint>

#include "board/position.h"

// --- tests behind the white candidate filters ---
bool CanBlackTakeLastMovedWhitePiece(TChessboard& board);

bool HasBlackExactlyOneLegalMove(TChessboard& board);
bool TestBlackPromotionsAgainstWhitePiece(TChessboard& board, uint8_t square);
