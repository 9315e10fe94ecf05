#pragma once
// White pawns on their way to the last rank: pawns that promote (in time,
// or away from the black king), a file free of blockers and of black pawn
// guards, promotions whose new piece Black cannot take (also when it checks
// along a line), and the pawns on the 7th rank. A piece lifted for a test
// is put back before the answer.

#include <cstdint>

#include "board/position.h"

// --- white pawn paths and promotions ---
// With the piece on `lifted` off the board: no pawn on the pawn's file
// up to the 7th rank and no black pawn beside those squares.
bool IsWhitePawnPathFreeWithPieceLifted(TChessboard& board, uint8_t pawn, uint8_t lifted);
// The pawn's move to the last rank is allowed (check, pin) and Black
// cannot take the new piece, judged with the pawn lifted; the LineCheck
// member also wants it on a clear line to the black king.
bool IsWhitePromotionSafe(TChessboard& board, uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank);
bool IsWhitePromotionLineCheckSafe(TChessboard& board, uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank);
uint8_t CountWhitePawnsOnSeventhRank(const TChessboard& board);
// Some white pawn runs through unstoppably and has the half-moves left
// for it (pawns from a1 up, the first one decides).
bool HasWhitePawnPromotingInTime(TChessboard& board);
// Some white pawn promotes. With a flag: 1 while every promoting pawn
// stands near the black king, set to 0 (and true at once) by the first
// one away from it; the flag is untouched without white pawns.
bool HasPromotingWhitePawn(TChessboard& board, uint8_t* awayFlag = nullptr);
