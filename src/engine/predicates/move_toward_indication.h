#pragma once
// The white move that leads toward a position the user indicated: only when
// the indication is near (at most one piece of each side still off its
// square, no figure the position lacks), the first move in the order toward
// it that reaches it or forces it within a few half-moves.

#include <cstdint>

#include "board/position.h"

// --- a white move toward an indicated position ---
// Adds to `moves` a white move after which the indicated position is
// reached or can be forced within two (else four) half-moves; only when
// at most one piece of each side stands off its indicated square and the
// indication has no figure the position lacks. True when a move was
// chosen (also when it was already in the set).
bool FindWhiteMoveTowardIndicatedPosition(TChessboard& board, const uint8_t* indicated, const TSmallSquareList& pawns,
                                          TIndicatedMoveSet& moves);
