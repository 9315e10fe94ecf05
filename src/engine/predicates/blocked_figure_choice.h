#pragma once
// Which black figures are blocked and should be kept blocked under
// SH_DONTLETFIGUREUNBLOCK: three passes over the black figures (the blocked
// map and the counts, the list, a fallback), the forcing-line extension, and
// at the root the summary in the search context and the extra squares.

#include <cstdint>

#include "board/position.h"

// --- choice of the SH_DONTLETFIGUREUNBLOCK squares ---
// Up to 8 squares of blocked black figures to keep blocked; at the root
// also the summary in the search context and the extra squares. Trial
// moves use the next ply slot. The AfterBlackMove member counts the
// choice after the move and leaves the context's list as it was.
uint8_t ChooseDontLetFigureUnblockSquares(TChessboard& board, uint8_t* out, bool forcingLine);
uint8_t ChooseDontLetFigureUnblockSquaresAfterBlackMove(TChessboard& board, const TMove& move);
void ChooseDontLetFigureUnblockExtraSquares(TChessboard& board, const uint8_t* squares, uint8_t count);
// A figure marked blocked next to the square could step onto it.
bool IsSquareNextToBlockedFigure(const TChessboard& board, uint8_t file, uint8_t rank, const bool* blocked);
bool DoesBlackFigureBlockKeyWhiteFigureLine(const TChessboard& board, uint8_t file, uint8_t rank);
bool IsBlackRookHemmedIn(const TChessboard& board, uint8_t file, uint8_t rank);
// Targets of the legal moves of the black piece on `square` (after a
// white pass, or White's first evasion, when White is to move).
void ListBlackPieceTargetSquares(TChessboard& board, TSquareList& out, uint8_t square);
bool FindWhiteForcingLineMove(TChessboard& board, TMove& out);
// A pawn of either colour stands strictly between the two squares.
bool IsPawnBetweenSquares(const TChessboard& board, uint8_t f1, uint8_t r1, uint8_t f2, uint8_t r2);
// The black piece can move to a square White's pawns do not take and
// Black guards (the piece lifted).
bool CanBlackFigureReachGuardedSquare(TChessboard& board, uint8_t square);
