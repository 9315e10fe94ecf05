#pragma once
// Whether White has a double check after which the black king keeps at
// most two flight squares, and at most two again wherever it steps. A double
// check needs a discovered one, so only the white men that mask a white line
// piece aimed at the king are moved.

#include <cstdint>

#include "board/position.h"

// --- surrounded black king after a double check ---
// White to move: a double check leaves the black king at most two
// flights, and at most two again after each step it can make.
bool IsBlackKingSurroundedAfterDoubleCheck(TChessboard& board);
