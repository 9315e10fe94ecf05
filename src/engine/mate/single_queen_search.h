#pragma once
// The core of the single-queen mate search (SH_SINGLEQUEENMATE): White's
// lone queen mates a black king whose figures are blocked. Its move
// orderings steer the queen toward a corner or a mating square and take the
// black king's furthest escapes first; its black-to-move node gives a line
// up once the king is out of reach of the target; its driver runs the search
// per target square and reports the mating first moves. The white-to-move
// nodes are the search's (engine/mate/single_queen_mate.cpp).

#include <cstdint>

#include "board/position.h"

// --- single-queen mate search ---
// Alias OrderSingleQueenMoves.
bool OrderSingleQueenWhiteMoves(TChessboard& board, uint8_t count, TMove* moves, uint8_t target);
int32_t OrderSingleQueenBlackReplies(TChessboard& board, uint8_t count, TMove* moves, uint8_t target);
// The black-to-move node (alias FindMateForSingleQueenBlackToMove).
int8_t SearchSingleQueenBlackReplies(TChessboard& board, uint8_t flag);
bool AreBlackPawnsLocked(const TChessboard& board);  // alias AreBlackPawnsBlocked
bool FindSingleQueenMateMoves(TChessboard& board, TMoveList& moves);  // alias FindSingleQueenMates
