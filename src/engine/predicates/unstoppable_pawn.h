#pragma once
// Whether a white pawn promotes whatever Black does: a race count in the
// manner of the rule of the square, in White's moves left, with special
// rules for a lone black knight and for a pawn that black pawns oppose.
// Figures still held on the SH_DONTLETFIGUREUNBLOCK list do not count as
// free defenders.

#include <cstdint>

#include "board/position.h"

// --- unstoppable white pawns ---
// The pawn on `square` promotes whatever Black does: a race in White's
// moves left against no free black figure (the twin: at most one), then
// the rules for a lone black knight and for opposed pawns.
bool CanWhitePawnPromote(TChessboard& board, uint8_t square);
bool CanWhitePawnPromoteAgainstOneFigure(TChessboard& board, uint8_t square);
// Two white bishops on squares of different colours.
bool HasWhiteBishopPair(const TChessboard& board);
