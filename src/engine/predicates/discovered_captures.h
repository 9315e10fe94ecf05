#pragma once
// Captures a move makes possible: black pieces a white line piece wins
// through a square just vacated, black pieces near the king the white queen
// wins, an attack White can uncover on a square, a safe square on a white
// piece's rays, and whether White stops a black pawn on its way down.

#include <cstdint>

#include "board/position.h"

// --- captures a move makes possible ---
// Black pieces (not pawns) a white line piece wins through the empty
// square s: targets[i] taken by attackers[i].
uint8_t ListWhiteCapturesThroughVacatedSquare(TChessboard& board, uint8_t s, uint8_t* targets, uint8_t* attackers);
uint8_t FindBlackPieceWonByTrackedWhiteQueen(TChessboard& board);  // 255 none
uint8_t FindBlackPieceWonByWhiteQueen(TChessboard& board);         // 255 none
bool CanWhiteDiscoverAttackOnSquare(TChessboard& board, uint8_t square);
bool HasWhitePieceSafeSquareOnRays(TChessboard& board, uint8_t square);
// The black pawn on (file, rank): 0 White stops or wins it, 1 nothing
// stops it, 255 White stops it only with difficulty.
uint8_t EvaluateWhiteCaptureOnSquare(TChessboard& board, uint8_t file, uint8_t rank);
uint8_t EvaluateWhiteCaptureOnSquareNested(TChessboard& board, uint8_t file, uint8_t rank);
