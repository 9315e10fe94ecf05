#pragma once
// Lines and patterns around the black king: screening squares, the key
// diagonal, the queen landing next to the king with support, a corner mating
// net, the black queen's perpetual check, the king's edge side, a score of
// its surroundings, and what a king step to the edge leaves hanging.

#include <cstdint>

#include "board/position.h"

// --- lines and patterns around the black king ---
bool IsSquareScreeningBlackKing(const TChessboard& board, uint8_t square);
bool CanQueenReachGuardedSquareNextToBlackKing(TChessboard& board, uint8_t square);
bool IsQueenPawnMateNetInCorner(const TChessboard& board);
bool IsBlackQueenGivingPerpetualCheck(const TChessboard& board);
uint8_t GetBlackKingEdgeSide(const TChessboard& board);  // 0 first rank, 1 a-file, 2 eighth rank, 3 h-file, 255
int16_t ScoreBlackKingZone(TChessboard& board);
uint8_t TryBlackKingMoveTo(TChessboard& board, uint8_t file, uint8_t rank);
uint8_t GetHangingValueAfterKingStep(const TChessboard& board);
