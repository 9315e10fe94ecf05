#pragma once
// The key-square searches of the deep path: the shortest forcing line
// towards the context's key-search target, by depth.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// White to move: a forcing line of `depth` White moves towards the target
// exists; its first move goes to the context's m_KeySearchMove.
bool FindKeySquareWin(TChessboard& board, int depth);
bool FindKeySquareWinAlt(TChessboard& board, int depth);
bool FindKeySquareWinExtended(TChessboard& board, int depth);

using TKeySquareSearch = bool (*)(TChessboard&, int);
// The first of the depths 1..deepest at which `search` succeeds (`last`,
// when given, runs the deepest one), its move from the context in `move`;
// 0 when none does or the context has no target.
uint16_t FirstWinningDepth(TChessboard& board, TMove* move, TKeySquareSearch search, int deepest, TKeySquareSearch last);

// The first depth at which the search succeeds (1..7; 1..4 for the
// extended one), its first move in `move`; 0 when none does or the context
// has no target.
uint16_t FindKeySquareWinDepth(TChessboard& board, TMove* move);
uint16_t FindKeySquareWinAltDepth(TChessboard& board, TMove* move);
uint16_t FindKeySquareWinExtendedDepth(TChessboard& board, TMove* move);
// The same with the plain search over the depths 1..deepest (0 none, also
// for deepest 0): the forcing line towards the target of the deep path.
uint16_t FindForcingWinDepth(TChessboard& board, TMove* move, int deepest);

// When exactly one black piece can take on the square and it is a black
// pawn Black does not protect: that pawn's square; otherwise 0.
uint8_t FindLoneUnprotectedPawnGuard(const TChessboard& board, uint8_t square);
