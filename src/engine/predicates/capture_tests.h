#pragma once
// Capture rules of a square (can the side take there now, after a trial
// move, with a piece lifted) and the capture tests of squares and of the last
// moved piece built on them.

#include <cstdint>

#include "board/position.h"

// --- capture rules ---
// Takes the piece off `square` with the count bookkeeping of TLiftedPiece;
// SetPiece puts it back.
void LiftPiece(TChessboard& board, uint8_t square);
// Can Black (White) take on the square now: the king, another piece, or
// en passant; in check from elsewhere only the king.
bool CanBlackCaptureOnSquare(TChessboard& board, uint8_t file, uint8_t rank);
bool CanWhiteCaptureOnSquare(TChessboard& board, uint8_t file, uint8_t rank);
bool CanBlackCaptureOnSquareAfterWhiteMove(TChessboard& board, uint8_t square, const TMove& move);
bool CanBlackCaptureOnSquareWithSquareLifted(TChessboard& board, uint8_t file, uint8_t rank, uint8_t liftedSquare);
bool CanWhiteCaptureOnSquareAfterMove(TChessboard& board, uint8_t square, const TMove& move);

// --- capture tests of squares and of the last moved piece ---
bool IsSquareCapturableByWhitePawn(const TChessboard& board, int8_t file, int8_t rank);
uint8_t FindWhitePawnCapturingOnSquare(const TChessboard& board, int8_t file, int8_t rank);
bool CanWhiteBishopReachSquare(const TChessboard& board, uint8_t file, uint8_t rank);
bool CanWhiteFigureCaptureOnSquare(const TChessboard& board, uint8_t file, uint8_t rank);
bool IsEdgeSquareGuardedOnlyByBlackKnight(const TChessboard& board, uint8_t square);
uint8_t IsLoneWhiteHeavyPieceEnPrise(TChessboard& board);
// Also IsLastMovedWhitePieceSafe: true when the man that made the last
// move can be won by the side now to move.
bool CanSideToMoveWinLastMovedPiece(TChessboard& board);
bool CanWhiteWinLastMovedPiece(TChessboard& board);
bool CanBlackWinLastMovedWhitePiece(TChessboard& board);
