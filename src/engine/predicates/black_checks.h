#pragma once
// Black's checking moves: direct checks of every piece kind, castling and
// promotion checks, en-passant captures that uncover a line, and the moves
// of a piece that steps off the line between the white king and a black
// line piece. Pseudo-legal (the make-move refuses what leaves the black king
// attacked); a move may be written twice, once as a direct and once as a
// discovered check.

#include <cstdint>

#include "board/position.h"

// --- Black's checking moves ---
// Pseudo-legal, grouped by piece a1..h8, direct checks before discovered
// ones; a move may appear twice (direct and discovered).
uint8_t GenerateBlackChecks(const TChessboard& board, TMove* out);

// --- White's last move; Black to move ---
uint8_t GenerateBlackKingMovesOffWhiteKingLine(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out);
uint8_t GenerateBlackPawnMovesOffWhiteKingLine(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out);
uint8_t GenerateBlackKnightChecksFromSquare(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out);
