#pragma once
// Checking moves of the black queen: whether the queen on a square has a
// pin-legal move onto a square that sees the white king along a clear line,
// and whether White cannot take it there.

#include <cstdint>

#include "board/position.h"

// --- single-piece reach and checks ---
// The black queen on the square has a pin-legal move onto a square that
// sees the white king along a clear line (and, for the safe twin, where
// White cannot take it, the queen lifted).
bool CanBlackQueenGiveCheck(TChessboard& board, uint8_t square);
bool CanBlackQueenGiveSafeCheck(TChessboard& board, uint8_t square);
// The first white man but the king that can take on the square (pawns,
// knights, diagonals, lines), +64 when pinned off that capture; the
// capture scan's first-marked answer.
inline bool FindWhiteNonKingPieceReachingSquare(const TChessboard& b, uint8_t file, uint8_t rank, uint8_t* out) {
    return b.FindWhiteNonKingPieceCapturingOnSquareAlt(file, rank, out);
}
