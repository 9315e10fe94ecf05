#pragma once
// Black's answers to a white threat on a square: a guard of it that does not
// allow a mate in one, and a pawn capture onto the first rank that a black
// piece backs up. The rook tests of the threat moves ask them.

#include <cstdint>

#include "board/position.h"

// --- Black's answers to a threat on a square ---
// A move bringing another black piece to guard the square is ruled an
// escape or leaves White no mate in one. With White to move, asked
// after a white pass; White in check or no slot: true (nothing won).
bool CanBlackGuardSquareWithoutMateInOne(TChessboard& board, uint8_t square);
// The lowest black pawn (the next one when the lowest is on `file`)
// stands below the fourth rank, and some first-rank square next to a
// black pawn on the second rank can be taken on by a black man but the
// king.
bool HasBlackCaptureOntoFirstRank(const TChessboard& board, uint8_t file);
