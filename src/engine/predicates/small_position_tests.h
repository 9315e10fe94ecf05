#pragma once
// Small read-only tests of the heuristic choice, the pruning test and the
// search: the surrounded-king choice, white men held by black pawns, pawn
// captures, the vacated queen diagonal, a few neighbour and rectangle tests,
// black reach through pawn chains and White's safe capture of a square.

#include <cstdint>

#include "board/position.h"

// --- small position tests ---
bool ShouldAssertBlackKingSurrounded(TChessboard& board);
bool AreWhitePiecesBlockedByBlackPawns(const TChessboard& board);
bool CanWhitePawnLegallyCaptureOn(const TChessboard& board, uint8_t square);
bool TestBlackQueenOnVacatedDiagonal(TChessboard& board);
bool HasBlackBishopDiagonallyAdjacent(const TChessboard& board, uint8_t file, uint8_t rank);
// Kings count neither as takers of b nor as its defenders.
bool IsBlackMoveToSquareSafe(const TChessboard& board, uint8_t from, uint8_t to);
bool IsWhitePawnBelowWithOpenSides(const TChessboard& board, uint8_t file, uint8_t rank);
bool HasWhitePawnInRectangle(const TChessboard& board, uint8_t f1, uint8_t r1, uint8_t f2, uint8_t r2);
bool HasBlackPawnOnRanksInRange(const TChessboard& board, uint8_t f1, uint8_t r1, uint8_t f2);
// Some black piece but the king takes on the square, directly or by
// replacing a black pawn that can.
bool IsSquareReachableByBlackFigure(const TChessboard& board, uint8_t file, uint8_t rank);
bool CanBlackCaptureWhiteRookOrQueen(TChessboard& board);
// White can take the black piece on the square without losing the taker.
bool CanWhiteOccupySquareSafely(TChessboard& board, uint8_t file, uint8_t rank);
