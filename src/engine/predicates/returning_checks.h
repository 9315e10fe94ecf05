#pragma once
// A white check after which every black reply must go back to the square
// Black's previous move came from, without repeating a position of the
// line: the test that keeps SH_KEYWHITEFIGURE on after a black king move.

#include <cstdint>

#include "board/position.h"

// --- forcing services of the sea-snake lines ---
uint8_t ListWhiteMovesWithoutRepetitionReply(TChessboard& board, TMove* moves);
