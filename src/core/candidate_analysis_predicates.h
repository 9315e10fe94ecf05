#pragma once
// Position tests the white-move analysis applies to a candidate and the
// position around it: can a white piece check next move, safe checking
// captures, black pieces that can come next to their king, white rook lines
// through a square, a white pawn promoting beside the white king.
//
// Each is the TChessboard routine of the same name, written as a free
// function on the position. The position is left as it was; trial moves go
// to the ply-stack slots below it.
#include <cstdint>

#include "core/chessboard.h"

// The white piece on the square can give check with its next move: direct
// checks of its kind (castling for the king), and discovered checks except
// for a queen, a bishop on a diagonal and a rook on a rank or file. With
// Black to move Black passes first (false when Black is in check).
bool CanWhitePieceGiveCheck(TChessboard& board, uint8_t square);
// White to move: a legal checking capture that Black cannot answer by taking
// the capturer; true for the first one when `target` is -1 or the capture
// lands on it, or when the capture keeps `target` attacked through every
// evasion.
bool HasSafeCheckingCapture(TChessboard& board, int8_t target);
// White to move: after the move, White still attacks `target`, the moved
// piece is safe, and so through every black evasion.
bool KeepsSquareAttackedAfterCheck(TChessboard& board, uint8_t target, const TMove& move);
// The black piece on (file, rank) can step onto a free square next to its
// king in one move.
bool CanBlackPieceStepNextToKing(const TChessboard& board, uint8_t file, uint8_t rank);
// A white line piece moving along `file` (from `square`) would attack a
// black figure standing next to the black king.
bool CanFileMoveAttackFigureNextToBlackKing(const TChessboard& board, uint8_t square);
// Flags of the white rooks and queens on the rank and file through (file,
// rank): 1/2 scan completed, 4/8 a rook or queen there, 16/32 it is
// attacked, 64/128 it reaches the black king's zone (rank / file).
uint8_t ClassifyRookLinesThroughSquare(TChessboard& board, uint8_t file, uint8_t rank);
// The squares share a file or rank and every square between is empty or a
// rook or queen, at most one of them of the other colour than the piece on
// the first square.
bool IsLineBetweenOnlyRooks(const TChessboard& board, uint8_t file1, uint8_t rank1, uint8_t file2, uint8_t rank2);
// The white king on the last two ranks has a pawn beside it that promotes
// safely.
bool CanWhitePawnPromoteBesideKing(TChessboard& board);
