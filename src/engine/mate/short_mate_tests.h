#pragma once
// Small exhaustive searches of one or two moves used as cheap certainties:
// every black reply mated in one, a mate in two starting with a capture on a
// square, and the probe whether White can keep the black king on the edge.
// Children go into the ply-stack slots below the position.

#include <cstdint>

#include "board/position.h"

// --- short mate tests ---
// engine/mate/mate_search.h) ---
bool AreAllBlackRepliesMatedInOne(TChessboard& board);
bool AreAllBlackRepliesMatedInOneCopy(TChessboard& board);
bool HasWhiteMateInTwoByCaptureOnSquare(TChessboard& board, uint8_t square);
bool CanWhiteHoldBlackKingOnEdge(TChessboard& board, uint8_t depth, bool distanceFlag);
bool AreAllBlackRepliesHeldOnEdge(TChessboard& board, uint8_t depth, bool distanceFlag);
