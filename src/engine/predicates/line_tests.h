#pragma once
// Line and proximity tests: uncovered white lines, the discovered checker of
// a white en-passant capture, heavy pieces behind a square near the black
// king, black pieces near the white king, and the rectangle test.

#include <cstdint>

#include "board/position.h"

// --- line and proximity tests ---
bool DoesMoveUncoverWhiteLineToSquare(const TChessboard& board, const TMove& move, uint8_t square);
// The white piece giving a discovered check after the white en-passant
// capture `move`; 255 none.
uint8_t FindDiscoveredCheckerForWhiteEnPassant(TChessboard& board, const TMove& move);
bool IsWhiteQueenAmongAttackersNextTo(const TChessboard& board, uint8_t file, uint8_t rank);
bool IsWhiteHeavyPieceBehindSquare(const TChessboard& board, uint8_t file, uint8_t rank);
bool IsBlackPieceNearWhiteKing(const TChessboard& board, uint8_t file, uint8_t rank);
// SH_KEEPKINGONTHEEDGE or SH_KEEPKINGWITHINEXTEDGE, or with the flag
// SH_ASSERTBLACKKINGSURROUNDED.
bool HasKingConfinementHeuristic(const TChessboard& board, bool includeSurround);
