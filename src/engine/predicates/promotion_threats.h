#pragma once
// Does White have a pawn that promotes, now or on its next move, where Black
// cannot take the new piece? With Black to move: does every black move leave
// White such a promotion? The variant without the check test leaves out the
// condition that Black has no checking move after a 6th-rank advance.

#include <cstdint>

#include "board/position.h"

// --- white pawn promotion threats ---
// White to move: a pawn promotes now, or on its next move, where Black
// cannot take the new piece. Black to move: every black move leaves such
// a promotion (0 when none can be made).
uint8_t HasWhitePawnThreateningPromotion(TChessboard& board);
// The same without asking, after a 6th-rank advance, whether Black has
// a checking move.
uint8_t HasWhitePawnThreateningPromotionWithoutCheckTest(TChessboard& board);
