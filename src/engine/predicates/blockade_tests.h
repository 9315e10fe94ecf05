#pragma once
// Material that cannot take part in the play: white figures shut in by their
// own blocked pawns, a black pawn on the 2nd rank stopped by a white figure,
// a white queen that is lost, and the values of the listed black figures
// bearing on a square.

#include <cstdint>

#include "board/position.h"
#include "engine/bookkeeping/material_verdicts.h"

// --- blockade and trap tests ---
// Values of the listed SH_DONTLETFIGUREUNBLOCK figures next to the square
// that attack it (0 with the heuristic off).
uint8_t SumDlfuFigureValuesGuardingSquare(const TChessboard& board, uint8_t square);
// White bishops, rooks and knights whose every neighbour (diagonal,
// orthogonal) or jump square holds a white pawn that cannot move.
uint8_t CountBlockedWhiteFigures(const TChessboard& board);
bool IsWhiteBishopWalledIn(const TChessboard& board, uint8_t square);
bool IsWhiteRookWalledIn(const TChessboard& board, uint8_t square);
// A black pawn on the 2nd rank under a white figure, protected by a pawn.
bool HasBlackPawnBlockedByWhiteFigureOnSecondRank(const TChessboard& board);
// The white queen is lost (1; *out = 1 when only the checker that attacks
// it can take it and White covers the checker at most once), else 0.
uint8_t IsWhiteQueenTrapped(TChessboard& board, uint8_t* out);
// The owner's name of HasBlackPawnPairInReach (engine/bookkeeping/material_verdicts.cpp).
inline bool HasBlackPawnPairAheadOfSquare(const TChessboard& b, uint8_t square) { return HasBlackPawnPairInReach(b, square); }
