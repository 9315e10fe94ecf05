#pragma once
// A move played on the squares only (castling rook and en-passant victim
// included; king squares, counts and check states untouched), for attack
// tests that read nothing but the squares. The caller restores the squares.
#include "engine/predicates/chessboard.h"

namespace core::detail {

void PlayMoveOnSquares(TChessboard& b, const TMove& move);

}  // namespace core::detail
