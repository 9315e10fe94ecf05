#pragma once
// Counts around the black king (free squares two steps away, black men and
// white pawns in boxes, advanced black pawns) and the test whether a white
// piece bears on the king's neighbourhood: cheap measures of confinement.

#include <cstdint>

#include "board/position.h"
#include "engine/predicates/piece_mobility.h"

// --- counts around the black king ---
// Boxes are clipped to the board; "free" is without a black man and not
// attacked by White, the black king lifted.
uint8_t CountFreeSquaresTwoFromBlackKing(TChessboard& board);
// Black figures within two steps; one on `square` (255 none) counts only
// when White does not attack it.
uint8_t CountBlackFiguresNearBlackKing(const TChessboard& board, uint8_t square);
uint8_t CountBlackPiecesNearBlackKing(const TChessboard& board);  // the king not counted
uint8_t CountWhitePawnsInWideBlackKingZone(const TChessboard& board);
bool DoesWhitePieceBearOnBlackKingZone(const TChessboard& board, uint8_t file, uint8_t rank);
uint8_t CountAdvancedBlackPawns(const TChessboard& board, uint8_t n);  // black pawns on ranks 2..n+1
inline uint8_t CountOpenDiagonalNeighbours(const TChessboard& b, uint8_t square) { return CountDiagonalStepSquares(b, square); }
