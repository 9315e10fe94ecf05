#pragma once
// How many white pieces could move if Black passed: figures with a waiting
// move (no new flight for a stalemated black king, the piece not left en
// prise) and pieces with a legal move that the kept-blocked list does not
// hold still. Trials and passes go to the next ply slots; the asking record
// is left as it was.

#include <cstdint>

#include "board/position.h"

// --- mobile white pieces ---
// Asked as White would face the position after a black pass (0 when
// Black is in check). White figures (the king included) with a waiting
// move: one that gives a stalemated black king no flight and leaves the
// piece safe; their squares appended to the list (may be null). White
// pieces with a legal move, those the SH_DONTLETFIGUREUNBLOCK list holds
// still left out. The piece that checked before the pass counts. White
// in check: counted after the first king step made (0 with none legal;
// the list then names the king's old square); the NoEvasion members skip
// that step.
uint8_t ListWhiteFiguresWithTempoMove(TChessboard& board, TSquareList* list);
uint8_t ListWhiteFiguresWithTempoMoveNoEvasion(TChessboard& board, TSquareList* list);
uint8_t CountMobileWhitePieces(TChessboard& board);
uint8_t CountMobileWhitePiecesNoEvasion(TChessboard& board);
