#pragma once
// Does a white pawn move check the black king by the piece it promotes to or
// by a line it uncovers? The pawn's own direct attack is its caller's.

#include <cstdint>

#include "board/position.h"

// --- pawn-move checks ---
// The white pawn move checks by the promoted piece (the pawn lifted) or
// by a line it uncovers; the pawn's own attack is the caller's.
bool DoesWhitePawnMoveCheckByPromotionOrDiscovery(TChessboard& board, const TMove& move);
