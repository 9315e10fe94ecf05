#pragma once
// Tests on pawns: mobile white pawns, a pawn check on the black king, the
// way of a black pawn down the board, the black pawn that runs, black pawn
// moves covered by a figure, and undefended black pawns blocking a white one.

#include <cstdint>

#include "board/position.h"

// --- best capture value, pawn paths ---
uint8_t CountMobileWhitePawns(const TChessboard& board);
bool CanWhitePawnGiveCheck(const TChessboard& board);
bool IsBlackPawnPathBlocked(const TChessboard& board, uint8_t square, bool pawnFlag);
bool IsBlackPawnPathFreeAndUnguarded(const TChessboard& board, uint8_t square);
uint8_t FindRunningBlackPawn(const TChessboard& board);  // 255 none
bool HasFigureDefendedBlackPawnMove(const TChessboard& board);
void ListUndefendedBlackPawnBlockers(TChessboard& board, TSmallSquareList& out);
bool WouldWhitePawnRunFreeWithoutBlocker(TChessboard& board, uint8_t whitePawn, uint8_t blackPawn);
