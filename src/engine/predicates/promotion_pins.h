#pragma once
// Two answers White has to a black pawn about to promote: a move that pins
// the pawn off its way to the promotion square, and a king step that
// uncovers a white line piece onto that square.

#include <cstdint>

#include "board/position.h"

// --- pins and king steps against a promotion ---
// 1 when the white move (played in place for the test) pins the black
// piece on `a` to its king on a line that `b` does not lie on.
uint8_t DoesWhiteMovePinBlackPieceOnSquare(TChessboard& board, const TMove& move, uint8_t a, uint8_t b);
// The white king between the square and a white line piece behind it:
// its steps off that line to squares Black does not attack; the count.
uint8_t ListWhiteKingStepsUncoveringLine(TChessboard& board, uint8_t file, uint8_t rank, TMove* out);
