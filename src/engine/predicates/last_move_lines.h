#pragma once
// Lines the last move made or opened, as the reply ordering reads them after
// a black reply: did the reply pin a white man against the white king (and
// can that man be held), is a square covered by a white man other than the
// king, and which held line piece stands behind the square the last move
// left. Reads only: a man lifted for a question is put back.

#include <cstdint>

#include "board/position.h"

// --- lines of the last move ---
// 0 no pin, 1 the pinned white man is held, 2 it cannot be held; B
// ignores pinned pawns, A asks whether the pin takes a move from them.
uint8_t TestLastMoveLineToWhiteKingA(TChessboard& board);
uint8_t TestLastMoveLineToWhiteKingB(TChessboard& board);
// A white man other than the king attacks the square.
bool IsSquareCoveredForBlackKing(const TChessboard& board, uint8_t file, uint8_t rank);
// The held line piece of the mover's colour first behind the square the
// last move left, seen from (file, rank); 255 none.
uint8_t TestLineFromLastMoveSource(TChessboard& board, uint8_t file, uint8_t rank);
