#pragma once
// Winning captures: whether White's cheapest attacker wins a black piece,
// which black piece a white piece wins, whether a white bishop or rook wins
// a square, whether Black saves a threatened piece, and whether Black can
// take a white figure (also after a trial white move).

#include <cstdint>

#include "board/position.h"

// --- winning captures ---
// Removes the entries whose square holds no white rook (order and flag
// bits of the rest kept).
void KeepOnlyWhiteRookSquares(const TChessboard& board, uint8_t* list, uint8_t& count);
// The cheapest-attacker rule: White's winning capturer of the black
// piece on (file, rank), `excluded` left out; 255 none.
uint8_t FindWhiteWinningCaptureOfSquare(TChessboard& board, uint8_t file, uint8_t rank, uint8_t excluded);
// The most valuable black piece that White wins among the captures of
// the white piece on the square; 255 none.
uint8_t FindWinningCaptureTargetOfPiece(TChessboard& board, uint8_t square);
bool CanWhiteWinSquareAfterMove(TChessboard& board, uint8_t file, uint8_t rank, uint8_t from, uint8_t to);
bool CanWhiteBishopOrQueenWinOnSquare(TChessboard& board, uint8_t file, uint8_t rank);
bool CanWhiteRookOrQueenWinOnSquare(TChessboard& board, uint8_t file, uint8_t rank);
// Black to move: some reply saves the black piece on (file, rank).
bool CanBlackSaveThreatenedPiece(TChessboard& board, uint8_t file, uint8_t rank);
// Black can take a white queen (or, without one, a rook) other than on
// `excluded`.
bool CanBlackCaptureOtherWhiteHeavyPiece(TChessboard& board, uint8_t excluded);
bool CanBlackCaptureWhiteFigure(TChessboard& board);
bool CanBlackCaptureOtherWhiteFigure(TChessboard& board, uint8_t excluded);
bool CanBlackCaptureWhiteFigureAfterMove(TChessboard& board, uint8_t from, uint8_t to);

// --- line mobility, material and pressure ---
// A black queen, rook, bishop or knight that White wins by the cheapest
// attacker's rule (engine/predicates/winning_captures.cpp), 255 none.
uint8_t FindBlackPieceEnPrise(TChessboard& board);
