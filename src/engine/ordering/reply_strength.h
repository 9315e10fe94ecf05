#pragma once
// Black's possibilities in a position: is a black reply strong (White has
// no cheap answer), a scoring of Black's replies that gives up at the first
// strong one, can Black win the white piece that just moved, can a black
// piece cover a square, and which black pieces can move at all.

#include <cstdint>

#include "board/position.h"

// --- strength of black replies ---
bool IsStrongBlackReply(TChessboard& board);  // of the reply that led here (White to move)
// 255 at the first reply that escapes or is strong (later scores left
// unwritten); else the accepted count, the list scored and sorted.
uint8_t SortBlackRepliesUnlessStrong(TChessboard& board, uint8_t count, TMove* moves);
bool IsLastMovedWhitePieceEnPrise(TChessboard& board);  // Black to move
bool HasBlackPieceGuardingSquare(TChessboard& board, uint8_t file, uint8_t rank);
// Black pieces with a legal move (after a white pass when White is to
// move); their squares go into `set` when given.
uint8_t ListMobileBlackPieces(TChessboard& board, TSmallSquareList* set);
