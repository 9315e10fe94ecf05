#pragma once
// How many black pieces still have a useful move: one after which White has
// no mate in one and cannot win the piece that moved. Moves are tried on the
// next ply slot; with White to move the count is taken after a white pass.

#include <cstdint>

#include "board/position.h"

// --- black pieces with a safe move ---
// A move after which White has no mate in one and cannot win the moved
// man (or that a special heuristic rules an escape). Pieces but pawns,
// up to 2; figures, all, those the SH_DONTLETFIGUREUNBLOCK list holds
// left out unless the root analysis added their slot. With White to
// move, after a white pass.
uint8_t CountBlackPiecesWithSafeMove(TChessboard& board);
uint8_t CountBlackFiguresWithSafeMove(TChessboard& board);
