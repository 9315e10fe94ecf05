#pragma once
// Small side-effect-free tests about pawns, files and lines that the
// candidate search and the white-move analysis ask (files and ranks 0..7).
#include <cstdint>

#include "engine/predicates/chessboard.h"

// The white piece on (file, rank) has a legal one-square move (a knight:
// any legal move) off the line (dx, dy) through it.
bool CanWhitePieceMoveOffLine(TChessboard& b, uint8_t file, uint8_t rank, int8_t dx, int8_t dy);
// Some move of the black piece off the line (dx, dy) is followed by no white
// capture on `square`.
bool CanBlackPieceLeaveLineUncaptured(TChessboard& b, uint8_t file, uint8_t rank, int8_t dx, int8_t dy, uint8_t square);
// Black attacks a square of the file from the 7th rank down to rank + 1.
bool IsFileAboveAttackedByBlack(const TChessboard& b, uint8_t file, uint8_t rank);
// A white pawn on the file below rank n.
bool HasWhitePawnBelowOnFile(const TChessboard& b, uint8_t file, uint8_t n);
// A black pawn on the file above the rank, up to the 7th rank; the Near
// member also looks at the neighbouring files.
bool HasBlackPawnAheadOnFile(const TChessboard& b, uint8_t file, uint8_t rank);
bool HasBlackPawnAheadNearFile(const TChessboard& b, uint8_t file, uint8_t rank);
// The first square of the box of A and B (file by file, rank by rank; one
// file or rank either side when they share it), other than A and B, that
// Black does not attack; 255 when none.
uint8_t FindUnattackedSquareInBox(const TChessboard& b, uint8_t a, uint8_t c);
