#pragma once
// White's lines at the black king: a line White can clear in one move,
// rooks that already cut the king off along a file or rank, and rooks or
// queens that can close in on it.

#include <cstdint>

#include "board/position.h"

// --- white rooks and queens at the black king ---
// White rooks holding the black king's file or rank or a neighbouring
// one (the line walked with one minor piece of each side lifted), safe
// from Black's men and, next to the king, defended.
uint8_t CountWhiteRooksCuttingOffBlackKing(TChessboard& board);
// A white rook or queen within one file (rank) of the black king that is
// close to it or has the way along that line free; or a queen two steps
// off or a free diagonal walk from beside the king.
bool CanWhiteMajorPieceApproachBlackKing(const TChessboard& board);
// A white rook or queen next to the black king on its file or rank, or
// on a neighbouring file (rank) with a free walk to one step past the
// king's level, and safe there from Black's men (next to the king it
// must be defended; in check from elsewhere only that counts).
bool HasSafeWhiteRookOrQueenCuttingOffBlackKing(TChessboard& board);
// White moves that pin the black man on (file, rank) to its king along
// the line they share (diagonal: queens and bishops; file or rank:
// queens and rooks; a pawn on the king's file only when blocked): a
// white man in the way unmasking a line piece, promotions, line pieces
// moving onto the line; into `moves`, their number returned. Not tested
// for legality. The Tracked twin finds White's pieces through the
// tracked squares.
uint8_t GenerateWhiteMovesPinningBlackPiece(const TChessboard& board, TMove* moves, uint8_t file, uint8_t rank);
uint8_t GenerateWhiteMovesPinningBlackPieceTracked(const TChessboard& board, TMove* moves, uint8_t file, uint8_t rank);

// The squares between the two ends (on one line) are empty, or the one
// man between them can get out of the way with one White move.
bool CanLineBeCleared(const TChessboard& board, uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank);
