#pragma once
// Whether a white pawn promotes whatever Black does: a race count in the
// manner of the rule of the square, in White's moves left, with special
// rules for a lone black knight and for a pawn that black pawns oppose.
// Figures still held on the SH_DONTLETFIGUREUNBLOCK list do not count as
// free defenders.

#include <cstdint>

#include "board/position.h"
#include "engine/predicates/pawn_structure.h"

// --- unstoppable white pawns ---
// The pawn on `square` promotes whatever Black does: a race in White's
// moves left against no free black figure (the twin: at most one), then
// the rules for a lone black knight and for opposed pawns.
bool CanWhitePawnPromote(TChessboard& board, uint8_t square);
bool CanWhitePawnPromoteAgainstOneFigure(TChessboard& board, uint8_t square);
// Two white bishops on squares of different colours.
bool HasWhiteBishopPair(const TChessboard& board);
// Black pawns ahead of a white pawn on its file (from rank + 1) and the
// neighbouring files (from rank + 2), up to the 7th rank.
inline uint8_t CountBlackPawnsAheadOfWhitePawn(const TChessboard& b, uint8_t file, uint8_t rank) {
    return CountBlackPawnsAheadOnFileAndNeighbours(b, file, rank);
}
