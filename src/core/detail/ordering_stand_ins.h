#pragma once
// Routines of other subsystems that the reply ordering's scoring tests call
// before those routines land. Where the routine is a few lines of plain rule
// the stand-in answers it exactly; otherwise it gives the answer that claims
// least. Every answer here feeds scores or the search's own exact tests, so
// none can change what the search proves. Remove an entry when its routine
// lands.
#include <cstdint>

#include "core/chessboard.h"
#include "core/detail/rules.h"
#include "core/lifted_piece.h"

namespace core::ordering_pending {

// TODO(HasWhiteMoveToSquare): stand-in until the reach predicates land: with
// the piece on the square lifted, White attacks the square.
inline bool HasWhiteMoveToSquare(TChessboard& b, uint8_t file, uint8_t rank) {
    return b.IsAttackedByWhiteWithSquareLifted(file, rank, SquareOf(file, rank));
}

}  // namespace core::ordering_pending
