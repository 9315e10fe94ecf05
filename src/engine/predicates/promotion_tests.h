#pragma once
// Promotion tests: safe and uncontested white promotions, forcing one,
// the lone guard of a promotion square, black pieces that stop a seventh-rank
// pawn, moves that keep Black's second-rank pawns stopped, the seventh-rank
// rule and what every black reply leaves White.

#include <cstdint>

#include "board/position.h"

// --- promotion tests ---
bool HasWhitePromotionMove(TChessboard& board);
uint8_t FindLoneGuardOfPromotionSquare(const TChessboard& board);  // 255 none; 0 an unguarded square
bool CanBlackPieceCaptureSeventhRankPawn(TChessboard& board, uint8_t square);
bool CanBlackPieceGuardFreePromotionSquare(TChessboard& board, uint8_t square);
bool DoesWhiteMoveKeepPromotionSquaresGuarded(TChessboard& board, uint8_t from, uint8_t to);
bool CanWhiteCaptureAndPromote(TChessboard& board, uint8_t square);
bool CanWhiteForcePromotion(TChessboard& board);
bool HasWhitePawnUncontestedPromotion(TChessboard& board);
bool CanWhitePawnOnSeventhRankPromote(const TChessboard& board, uint8_t square);
bool HasPromotableWhitePawnOnSeventhRank(const TChessboard& board);
bool CanBlackPawnOnSecondRankPromote(const TChessboard& board, uint8_t square);
uint8_t FindPromotableBlackPawnOnSecondRank(const TChessboard& board);  // 255 none
bool FindSafeSeventhRankPromotion(TChessboard& board);
// The seventh-rank rule for the white pawn on `square` alone: a push or
// capture promotion that is legal and that Black cannot take back (a
// capture square may be held by a second white pawn against a single
// taker); in check only the capture of a single checker on the eighth rank.
// `capturesOnly` leaves the push out.
bool CanPawnPromoteSafelyFromSeventhRank(TChessboard& board, uint8_t square, bool capturesOnly = false);
bool DoAllBlackRepliesAllowWhitePromotion(TChessboard& board);
bool HasWhitePromotionThreatWithPieceLifted(TChessboard& board, uint8_t square);
bool IsWhiteKingBesidePawnPath(const TChessboard& board, uint8_t file, uint8_t rank);
bool IsSafeWhitePromotion(TChessboard& board, uint8_t pf, uint8_t pr, uint8_t tf, uint8_t tr);

// Pin-legal captures on the square by pieces other than the king (in
// check only of the checker); a pawn reaching the last rank takes as a knight.
uint8_t GenerateWhiteRecapturesOnSquare(const TChessboard& board, uint8_t square, TMove* out);
uint8_t GenerateBlackRecapturesOnSquare(const TChessboard& board, uint8_t square, TMove* out);
