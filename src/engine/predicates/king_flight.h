#pragma once
// The black king's flight squares: counted and listed on the position, after
// a trial move or every black reply, around another square, two steps out,
// and whether one white move confines the king to the edge.
//
// "King lifted": the black king's square is emptied for the count, so a white
// slider checking along a line also covers the square behind the king.

#include <cstdint>

#include "board/position.h"

// --- black king flight squares ---
uint8_t CountBlackKingFlightSquares(const TChessboard& board);
uint8_t ListBlackKingFlightSquares(TChessboard& board);
uint8_t CountBlackKingFlightsAfterMove(TChessboard& board, const TMove& move);
uint8_t MaxBlackKingFlightsAfterBlackReply(TChessboard& board);
uint8_t CountBlackKingFlightSquaresAround(TChessboard& board, uint8_t file, uint8_t rank);
uint8_t CountFreeSquaresAroundWithPieceRemoved(TChessboard& board, uint8_t file, uint8_t rank, uint8_t square);
bool CanBlackKingEscapeTwoSteps(TChessboard& board);
bool HasWhiteMoveConfiningBlackKingToEdge(TChessboard& board);

// --- passes and the white king's flights ---
// Neighbours of the white king on the board, not White's, not attacked
// by Black (the king stays on its square).
uint8_t CountWhiteKingFlightSquares(const TChessboard& board);
bool HasWhiteKingUnattackedNeighbour(const TChessboard& board);
