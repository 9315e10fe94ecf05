#pragma once
// How much freedom each side has, for the automatic choice of special
// heuristics and the pruning test: white pieces with a useful move, the
// black figures that are not stuck and the white figures black pawns do not
// trap. Trial moves and
// passes go to the next ply slots; the asking record is left as it was.

#include <cstdint>

#include "board/position.h"

// --- useful moves and free figures ---
// White pieces with a useful move (after a black pass when Black is to
// move; 0 with Black in check): not a pawn step under a secure black
// pawn with nothing to take, not giving the black king its first flight,
// not losing the moved piece; pieces the SH_DONTLETFIGUREUNBLOCK list
// keeps in place left out. Squares appended to the list (may be null).
uint8_t CountWhitePiecesWithUsefulMove(TChessboard& board, TSquareList* list);
// The list is cleared first. Free black figures: the queens not stuck;
// else the rooks not stuck; else the bishops not stuck and the knights
// not walled in. Untrapped white figures likewise: queens, else rooks,
// else bishops and knights that black pawns do not trap.
void ListFreeBlackFigures(TChessboard& board, TSquareList& list);
void ListUntrappedWhiteFigures(TChessboard& board, TSquareList& list);
