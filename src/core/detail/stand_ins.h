#pragma once
// Routines of other subsystems that the position predicates call before
// their own work has landed. Each answers so that nothing is claimed that
// was not shown: the predicates built on them then prune, order or prove
// less, never more. Remove an entry when its routine lands.
#include <cstdint>

#include "core/chessboard.h"
#include "core/detail/pending_services.h"

namespace core::detail {

// Kept with the other stand-ins of routines not built yet.
using core::pending::HasWhitePawnThreateningPromotion;

// TODO(HasSafeNonRepeatingWhiteMove): stand-in until the reach and safety
// predicates land; "no such move shown".
inline bool HasSafeNonRepeatingWhiteMove(TChessboard&, uint8_t /*255*/, uint8_t /*0*/) { return false; }

// TODO(HasWhiteMoveWithUncapturablePiece): stand-in until the reach and
// safety predicates land; "no such move shown".
inline bool HasWhiteMoveWithUncapturablePiece(TChessboard&) { return false; }

// TODO(HasWhiteCheckWithUncapturableChecker): stand-in until the attack and
// capture predicates land; "no such check shown".
inline bool HasWhiteCheckWithUncapturableChecker(TChessboard&, uint8_t /*255*/, uint8_t /*0*/) { return false; }

// TODO(FindKeyWhiteFigureLine): stand-in until the white-move analysis
// lands; no key figure (255).
inline void FindKeyWhiteFigureLine(const TChessboard&, uint8_t* out) {
    out[0] = NO_SQUARE;
    out[1] = 0;
}

// TODO(CanBlackPawnRunFromSquare): stand-in until the reach and safety
// predicates land; "no run shown".
inline bool CanBlackPawnRunFromSquare(const TChessboard&, uint8_t /*file*/, uint8_t /*rank*/) { return false; }

// TODO(CountSafeWhiteChecks): stand-in until the reply-ordering scoring
// tests land; none counted.
inline uint8_t CountSafeWhiteChecks(TChessboard&) { return 0; }

// TODO(DoesPieceBearOnBlackKingZone): stand-in until the pruning test
// lands; every figure counts as bearing, so the capture filter drops only
// quiet moves and pawn captures.
inline bool DoesPieceBearOnBlackKingZone(const TChessboard&, uint8_t /*square*/) { return true; }

// TODO(IsWhiteBishopTrappedAfterCaptures, IsWhiteLinePieceTrappedByBlackPawns,
// IsWhiteQueenTrappedByBlackPawns, AreKnightSquaresGuardedByBlackPawns):
// stand-ins until the trap tests land; "not trapped".
inline bool IsWhitePieceTrappedByBlackPawns(TChessboard&, uint8_t /*square*/) { return false; }

}  // namespace core::detail
