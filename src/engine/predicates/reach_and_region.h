#pragma once
// Which pieces reach a square (with the pin rule of the capture lists), how
// much room Black's pieces and king have, and the black-king region and the
// kings' finders of the white-move analysis.

#include <cstdint>

#include "board/position.h"

// --- reach lists and black mobility ---
// The piece White could send to the square at once: the king next to it
// (or on it), else the first pawn, knight, diagonal and straight slider
// that attacks it and may leave its square that way.
bool FindWhitePieceReachingSquare(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out);
// White attackers, the king never listed: pinned pieces left out unless
// the target lies on their pin line; +128 marks a slider behind another
// white attacker of the same line (or behind a capturing pawn).
uint8_t ListWhiteAttackersOfSquareWithXRay(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out);
// Black capturers but the king, first piece of each ray only; +64 marks
// one pinned off the target's line.
uint8_t ListBlackNonKingPiecesReachingSquare(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out);
// Squares along the ray that Black cannot contest (reached by nothing, or
// only by undefended pawns); the walk goes through occupied squares.
uint8_t CountUncoveredSquaresOnRay(const TChessboard& board, uint8_t file, uint8_t rank, int8_t df, int8_t dr);
// Every square next to both squares (two king steps apart) is attacked by
// White (alias AreSquaresBetweenAllPassing).
bool AreCommonNeighbourSquaresWhiteAttacked(const TChessboard& board, uint8_t f1, uint8_t r1, uint8_t f2, uint8_t r2);
// First-step mobility of the black piece on the square, pins ignored
// (the king by its flights).
bool CanBlackPieceOnSquareMove(TChessboard& board, uint8_t file, uint8_t rank);
// The black king has more than n free, unattacked neighbours.
bool ExceedsBlackKingFlightLimit(TChessboard& board, uint8_t n);

// --- the black king's region and the kings' finders ---
// Squares the black king reaches step by step over unattacked squares
// (its own square first when not in check).
void ListBlackKingRegion(TChessboard& board, TSquareList& list);
uint8_t GetBlackKingRegionWidth(TChessboard& board);  // fewer of distinct files and ranks; 0 empty
uint8_t GetBlackKingRegionWidthAfterMove(const TChessboard& board, uint8_t from, uint8_t to);
// Breadth-first king-step distances from the frontier over the squares
// the white king may walk; entries still negative were not reached.
void FillKingApproachMap(TChessboard& board, int8_t* map, const TSquareList& frontier);
// The white king's walking distance to the black king minus 2; 255 when
// it is not met or already next to it.
uint8_t GetWhiteKingApproachDistance(TChessboard& board);
uint8_t CountBlackPiecesAroundSquare(const TChessboard& board, uint8_t file, uint8_t rank);
uint8_t FindBlackCheckingPiece(const TChessboard& board);  // 255 none
// White in check: the checking piece's code, its file and rank.
uint8_t GetWhiteKingChecker(const TChessboard& board, int8_t* file, int8_t* rank);
uint8_t FindFirstWhiteFigure(const TChessboard& board);  // 255 none
uint8_t FindFirstBlackFigure(const TChessboard& board);  // bishops, knights, rooks, queens; 255 none
