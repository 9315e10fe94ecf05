#pragma once
// Small board scans that score or filter moves: how far a line piece
// reaches, the material on the board, where White's heavy pieces are,
// whether one already cuts the black king off, and the pressure White's men
// put on the black king's surroundings.

#include <cstdint>

#include "board/position.h"

// --- line mobility, material and pressure ---
uint8_t CountDiagonalMobilityForBlack(const TChessboard& board, uint8_t square);
uint8_t CountOrthogonalMobilityForWhite(const TChessboard& board, uint8_t square);
uint8_t CountOrthogonalMobilityForBlack(const TChessboard& board, uint8_t square);
// First white man along the diagonals (black men passed over), 255 none.
uint8_t FindWhitePieceOnDiagonals(const TChessboard& board, uint8_t square);
uint8_t FindWhiteQueenOrRookSquare(const TChessboard& board);  // 255 none
// Men but pawns (kings included), pawns, White's men but pawns, White's pawns.
void CountFiguresAndPawns(const TChessboard& board, uint8_t& figures, uint8_t& pawns, uint8_t& whiteFigures, uint8_t& whitePawns);
uint8_t WhiteFigureMaterial(const TChessboard& board);  // 9 Q + 5 R + 3 B + 3 N
uint8_t BlackFigureMaterial(const TChessboard& board);
// A white queen or rook two files (ranks) from the black king with its
// line clear to the king's rank (file).
bool HasWhiteHeavyPieceTwoLinesFromBlackKing(const TChessboard& board);
// Pressure on the black king's surroundings: per white man, by kind, and
// the line scores (squares reached, one more next to the black king); the
// Black members score Black's own lines the same way.
uint16_t ScoreWhitePressureOnBlackKing(const TChessboard& board);
uint16_t ScoreWhiteOrthogonalLines(const TChessboard& board, uint8_t file, uint8_t rank);
uint16_t ScoreWhiteDiagonalLines(const TChessboard& board, uint8_t file, uint8_t rank);
uint16_t ScoreBlackOrthogonalLines(const TChessboard& board, uint8_t file, uint8_t rank);
uint16_t ScoreBlackDiagonalLines(const TChessboard& board, uint8_t file, uint8_t rank);

// Squares a line piece on `square` reaches: every empty one and the first
// occupied one of each ray when it holds a man of the other colour.
uint8_t CountDiagonalMobilityForWhite(const TChessboard& board, uint8_t square);
