#pragma once
// The legal moves of the side to move, in the search's order: the per-piece
// generators over the squares a1..h8 (or the check evasions when in check),
// then the side's legality filter.
#include <cstdint>

#include "board/position.h"

// Room for every legal move of a position (the known maximum is 218).
constexpr int MAX_MOVES = 256;

// White to move when board.IsWhiteToMove(). Each piece's list is filtered as
// it is made, so out needs room for the legal moves only (MAX_MOVES).
uint8_t CollectLegalMoves(TChessboard& board, TMove* out);
uint8_t CollectLegalWhiteMoves(TChessboard& board, TMove* out);
uint8_t CollectLegalBlackMoves(TChessboard& board, TMove* out);
