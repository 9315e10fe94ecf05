#pragma once
// Small line questions of the search: does a white queen still have a
// telling check, is a white minor piece on a square's rank or file left
// undefended, does a piece stand on open lines to its king and to a square.

#include <cstdint>

#include "board/position.h"

// --- queen checks, undefended minors, open lines ---
bool TestEachWhiteQueen(TChessboard& board);
bool HasUndefendedWhiteMinorOnRankOrFile(const TChessboard& board, uint8_t square);
bool IsPieceOnOpenLinesToKingAndSquare(const TChessboard& board, uint8_t p, uint8_t t);
