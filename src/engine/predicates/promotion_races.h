#pragma once
// Pawns near promotion: can a black pawn promote now, can a white pawn run
// through safely, did the last move change a black pawn's race.

#include <cstdint>

#include "board/position.h"

// --- promotion races ---
bool AreAllWhitePawnsOnOneRookFile(const TChessboard& board);
bool HasWhiteKingOrPawnNearFileLow(const TChessboard& board, uint8_t file, int8_t rankCount);
bool CanBlackPawnPromoteNow(TChessboard& board);
bool CanWhitePawnPromoteSafely(TChessboard& board, int8_t file, int8_t rank);
// The position must have a parent: the last move changed the race of
// the black pawn on `square` on some square of its path.
bool IsBlackPawnRunning(TChessboard& board, uint8_t square);
bool HasListedRunningBlackPawn(TChessboard& board, const TSmallSquareList& list);
// White's capture rule on (file, rank) with the piece on `lifted` taken off.
bool CanWhiteCaptureOnSquareWithPieceLifted(TChessboard& board, uint8_t file, uint8_t rank, uint8_t lifted);
// With the black pawn on `pawnSquare` lifted and White's check state
// ignored: White could take a piece arriving on (file, first rank).
bool CanWhiteTakeOnPromotionSquare(TChessboard& board, uint8_t file, uint8_t pawnSquare);
// White's capture rule with White's check state ignored, after the pieces
// on a and b (or on s) are taken off; everything is put back.
bool CanWhiteCaptureOnSquareWithTwoPiecesLifted(TChessboard& board, uint8_t file, uint8_t rank, uint8_t a, uint8_t b);
bool CanWhiteCaptureOnFirstRankWithSquareLifted(TChessboard& board, uint8_t file, uint8_t s);
