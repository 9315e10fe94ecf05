#pragma once
// Moves of a piece that leave a line (a rank, file or diagonal given by a
// direction): a black piece between the white king and a black line piece
// checks by stepping aside, and a piece blocking a line keeps it closed only
// while it stays there.

#include <cstdint>

#include "board/position.h"

// --- moves off a line ---
// (dx, dy) and (-dx, -dy) are the line; every other step leaves it.
bool CanBlackPieceMoveOffLine(TChessboard& board, uint8_t file, uint8_t rank, int8_t dx, int8_t dy);
uint8_t CollectBlackPieceMovesOffLine(TChessboard& board, uint8_t file, uint8_t rank, int8_t dx, int8_t dy, TMove* out);
bool CanWhiteKnightMoveLegally(const TChessboard& board, uint8_t file, uint8_t rank);
