#pragma once
// Whether pinning a black pawn one step from promotion really stops it: the
// black king may step beside the promotion square and renew the threat from
// there, leaving White without a sound answer.

#include <cstdint>

#include "board/position.h"

// --- answers to a black promotion ---
// After a white move pinning the pawn on p (promoting on g), can the black
// king step beside g and renew the threat? (engine/predicates/promotion_pin_renewal.cpp)
bool CanBlackKingRenewPromotionAfterPin(TChessboard& board, const TMove& move, uint8_t p, uint8_t g);
