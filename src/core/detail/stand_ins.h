#pragma once
// Routines of other subsystems that the position predicates call before
// their own work has landed. Each answers so that nothing is claimed that
// was not shown: the predicates built on them then prune, order or prove
// less, never more. Remove an entry when its routine lands.
#include <cstdint>
#include <cstdlib>

#include "core/chessboard.h"
#include "core/detail/pending_services.h"
#include "core/square_lines.h"
#include "core/geometry.h"
#include "core/lifted_piece.h"
#include "core/detail/rules.h"
#include "core/detail/side_traits.h"
#include "core/search_context.h"

namespace core::detail {

// Kept with the other stand-ins of routines not built yet.

// TODO(HasSafeNonRepeatingWhiteMove): stand-in until the reach and safety
// predicates land; "no such move shown".
inline bool HasSafeNonRepeatingWhiteMove(TChessboard&, uint8_t /*255*/, uint8_t /*0*/) { return false; }

// TODO(HasWhiteMoveWithUncapturablePiece): stand-in until the reach and
// safety predicates land; "no such move shown".
inline bool HasWhiteMoveWithUncapturablePiece(TChessboard&) { return false; }


// TODO(CanBlackPawnRunFromSquare): stand-in until the reach and safety
// predicates land; "no run shown".
inline bool CanBlackPawnRunFromSquare(const TChessboard&, uint8_t /*file*/, uint8_t /*rank*/) { return false; }

// TODO(DoesPieceBearOnBlackKingZone): stand-in until the pruning test
// lands; every figure counts as bearing, so the capture filter drops only
// quiet moves and pawn captures.
inline bool DoesPieceBearOnBlackKingZone(const TChessboard&, uint8_t /*square*/) { return true; }



// TODO(IsBlackKingNearPromotingPawn): stand-in until the position analysis
// primitives land: the black king on ranks 1-4 with a black pawn of ranks
// 1-3 next to it, or two steps away on ranks 1-2 where Black guards it or
// White does not attack it.
bool IsBlackKingNearPromotingPawn(const TChessboard& b);


}  // namespace core::detail
