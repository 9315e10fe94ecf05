#pragma once
// A small exhaustive search over a few half-moves: can Black win material up
// to a threshold against every White answer, once White's immediate
// counter-threats and a White mate in one are allowed for? The reply
// ordering searches first the replies that can.

#include <cstdint>

#include "board/position.h"

// --- material balance ---
// Odd halfMoves: Black to move, the successful replies go to out (null:
// stop at the first); even: White to move, 1 when Black succeeds against
// every move. Uses the ply slots below the position.
uint8_t SearchMaterialBalance(TChessboard& board, uint8_t halfMoves, int16_t threshold, int16_t balance, TMove* out);
// Alias CanWhiteWinMaterialNearBlackKing.
bool HasWhiteGainWithBlackKingZoneOverwhelmed(TChessboard& board);

// m_pfnPositionTest (alias m_pfnMaterialLineTest) of the pruning test.
bool IsBlackKingZoneOverwhelmed(TChessboard* position);
