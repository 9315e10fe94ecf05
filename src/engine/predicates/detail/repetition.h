#pragma once
// The repetition test of the line of play, shared by the safe-check tests
// and the search for a check every reply of which must go back.
#include "engine/predicates/chessboard.h"

namespace core::detail {

// The position repeats an earlier one of the line: four or more reversible
// half-moves back, an even number of them, the same squares and (with the
// black king and a rook at home) the same black castling rights, the
// earlier position inside the running search.
bool RepeatsEarlierPosition(const TChessboard& n);

}  // namespace core::detail
