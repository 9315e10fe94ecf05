#pragma once
// Routines of other subsystems that the white-move analysis predicates call
// before their own work has landed. The predicates built on them only order
// candidates or choose plans, so each answer here keeps every search exact;
// where a Part gates a drop on one of them the answer is the one that drops
// nothing. Remove an entry when its routine lands.
#include <cstdint>

#include "core/chessboard.h"
#include "core/detail/probes.h"

namespace core::pending {


// TODO(CanBlackPieceReachSquareInTime): stand-in until the reach predicates
// land: every black knight counts as in time (the race is never called won).
inline bool CanBlackPieceReachSquareInTime(TChessboard&, uint8_t /*piece*/, uint8_t /*square*/) { return true; }

// TODO(CanWinBlackMinorPiece): stand-in until the position analysis
// primitives land: the piece is not won.
inline bool CanWinBlackMinorPiece(TChessboard&, uint8_t) { return false; }
}  // namespace core::pending
