#pragma once
// Line and attacked-piece questions the black-reply ordering asks to score a
// reply: pins on a rank, black hits near the black king, material at stake,
// white lines through vacated squares, uncovered black figures and white
// pieces on the first rank beyond the white king's reach. Pure reads.

#include <cstdint>

#include "board/position.h"

// --- lines and attacked pieces of the reply ordering ---
uint8_t FindPinnedBlackPieceOnRankTowardKing(const TChessboard& board, uint8_t square);  // 0 none
bool DoesBlackPieceAttackWhitePieceNearBlackKing(const TChessboard& board, uint8_t square);
bool HasBlackPieceUsableTarget(const TChessboard& board, uint8_t square);
int8_t RateListedPieceStakes(TChessboard& board, uint8_t n, const uint8_t* squares, const uint8_t* flags, uint8_t extra);
uint8_t ListWhiteLinesThroughVacatedSquares(TChessboard& board, uint8_t* list1, uint8_t* list2);
uint8_t FindBlackFigureUncoveredByLastMove(TChessboard& board);  // 255 none
bool IsWhiteFirstRankPieceBeyondKingReach(TChessboard& board, uint8_t square);
bool CanBlackKnightReachSquareNearWhiteKing(const TChessboard& board, uint8_t square);
