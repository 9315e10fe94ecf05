#pragma once
// Can a black rook on (x, y) go somewhere? A square is usable when no white
// piece can take the rook there, or Black can retake, and in both cases
// White does not mate after the rook has been moved there (the relocation
// mate test, run last). A white rook or queen met on a line counts as usable
// at once. The position is unchanged on return.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// The square (f, r) beside the rook; capturers listed in `busy` are ignored.
bool IsSquareUsableByBlackRook(TChessboard& board, uint8_t f, uint8_t r, uint8_t x, uint8_t y,
                               const TSmallSquareList& busy);
// A square on one of the scanned lines; a capturer that takes the rook there
// unanswered is added to `unanswered`.
bool IsLineSquareUsableByBlackRook(TChessboard& board, uint8_t f, uint8_t r, uint8_t x, uint8_t y,
                                   TSmallSquareList& unanswered);
// Some square along the rank, then the file, through (f, r) is usable;
// squares next to the rook are passed over. On true the unanswered list is
// as it was handed in; on false it keeps the squares added by the scan.
bool HasBlackRookLineEscape(TChessboard& board, uint8_t f, uint8_t r, uint8_t x, uint8_t y,
                            TSmallSquareList& unanswered);
