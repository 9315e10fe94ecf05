#pragma once
// A board of a problem is mirrored through MirrorProblemBoardHorizontally
// (src/problems), which has the problem follow.

#include <cstdint>

#include "board/position.h"

// --- piece placement and derived fields ---
bool MirrorHorizontally(TChessboard& board);
