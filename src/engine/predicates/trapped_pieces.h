#pragma once
// White figures shut in, mostly by black pawns, so that they take no part in
// a mate for a long time: closed squares (held by a black pawn guard, or a
// blocked white pawn), the trap tests of the knight, rook and queen, the
// walls of the blocked-figure count, and the box of white men below a
// square. All read the board only; the bishop wall test moves its bishop on
// the record and writes the record back whole.

#include <cstdint>

#include "board/position.h"

// --- white figures trapped by black pawns ---
// Closed square: a blocked white pawn, or no black figure below the 7th
// rank with a black pawn guard that may take there. A line piece may
// pass a closed square but not stop on it.
bool IsSquareClosedByBlackPawns(const TChessboard& board, uint8_t file, uint8_t rank);
// Guarded by a black pawn (or a black bishop diagonally below) that no
// white pawn, bishop or knight can drive off by taking on the square.
bool IsSquareSafelyGuardedByBlackPawn(TChessboard& board, uint8_t file, uint8_t rank);
// Trap tests of a white knight, rook and queen on `square`.
bool AreKnightSquaresGuardedByBlackPawns(TChessboard& board, uint8_t square);
bool IsWhiteLinePieceTrappedByBlackPawns(TChessboard& board, uint8_t square);
bool IsWhiteQueenTrappedByBlackPawns(TChessboard& board, uint8_t square);
// The same over the four diagonals only: a white bishop, or the diagonals
// of a white queen, on `square`.
bool IsWhiteBishopTrappedByBlackPawns(TChessboard& board, uint8_t square);
// The trap test of the figure's kind (the bishop's is
// IsWhiteBishopTrappedAfterCaptures); false for other men.
bool IsWhiteFigureTrappedByBlackPawns(TChessboard& board, uint8_t square);
// Walls of the blocked-figure count: blocked white pawns, pawn-guarded
// squares and the edges (the bishop may bounce along an edge).
bool IsWhiteBishopBlocked(TChessboard& board, uint8_t square);
bool IsWhiteRookBlocked(TChessboard& board, uint8_t square);
// The same without the pinned-black-man rule.
bool AreWhiteFiguresBelowSquareUntrapped(TChessboard& board, uint8_t file, uint8_t rank);

// No white king, pawn or trapped figure bearing on the file in the box
// below (file, rank), and no pinned black man on the file.
bool AreWhiteFiguresBelowSquareUntrappedStrict(TChessboard& board, uint8_t file, uint8_t rank);
// A black pawn thought on the square could run down its file: the
// strict test, whose box below is the pawn's way and its guards.
inline bool CanBlackPawnRunFromSquare(TChessboard& b, uint8_t file, uint8_t rank) { return AreWhiteFiguresBelowSquareUntrappedStrict(b, file, rank); }
