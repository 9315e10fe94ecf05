#pragma once
// Counts and tests of the black figures on the SH_DONTLETFIGUREUNBLOCK
// list: how many listed queens, rooks, bishops and knights are still held,
// the listed heavy pieces, whether the last black move let a figure out or a
// pawn move could, and whether the piece that just moved came from a
// promotion.

#include <cstdint>

#include "board/position.h"

// --- counts and tests of the listed black figures ---
uint8_t CountHeldListedBlackQueens(TChessboard& board);
uint8_t CountHeldListedBlackRooks(TChessboard& board);
uint8_t CountHeldListedBlackBishops(TChessboard& board);
uint8_t CountHeldListedBlackKnights(TChessboard& board);
uint8_t CountListedBlackHeavyPieces(const TChessboard& board);
bool DidLastBlackMoveUnblockFigure(TChessboard& board);
bool CanBlackPawnMoveFreeListedFigure(const TChessboard& board);
bool IsLastMovedBlackPiecePromoted(const TChessboard& board);
