#pragma once
// Ordering of Black's replies in the black-to-move node: best defence first,
// refuted replies dropped, and (in heuristic passes) replies cut by the
// pruning test.
#include <cstdint>

#include "core/chessboard.h"

// Black's replies, best defence first. k >= 0: the first k replies are to be
// searched; -1 doubtful, -2 no mate, -3 or below a repetition depth.
int OrderBlackReplies(TChessboard& board, uint8_t count, TMove* replies);
// The reduced ordering of the plain searches: negative = no verdict.
int OrderBlackRepliesReduced(TChessboard& board, uint8_t count, TMove* replies);
