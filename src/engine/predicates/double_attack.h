#pragma once
// Pieces of the double-attack tests: a move tried in place and the question
// whether Black then attacks a square, the safe black moves that bring a
// guard to an attacked square (and those that guard two at once), and a
// white king step that attacks two black targets Black cannot both save.

#include <cstdint>

#include "board/position.h"

// --- double attacks ---
// The move played in place; Black (king included) attacks the square?
bool IsSquareAttackedByBlackAfterMoveWithKing(TChessboard& board, uint8_t file, uint8_t rank, const TMove& move);
// Black's guard moves for the square that White cannot take on arrival
// (the piece on `excluded` left out).
uint8_t CollectSafeBlackMovesToGuardSquare(TChessboard& board, uint8_t file, uint8_t rank, TMove* out, uint8_t excluded);
// The same guard moves before the safety filter: moves of the black
// pieces that do not attack the square yet (frozen pieces left out).
uint8_t ListBlackMovesToGuardSquare(TChessboard& board, uint8_t file, uint8_t rank, TMove* out, uint8_t excluded = NO_SQUARE);
uint8_t ListBlackMovesGuardingBothSquares(TChessboard& board, uint8_t a, uint8_t b, TMove* out);
bool DoesWhiteKingStepMakeDoubleAttack(TChessboard& board, uint8_t file, uint8_t rank);
