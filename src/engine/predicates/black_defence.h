#pragma once
// Defence questions of the reply ordering: can Black defend a square (bring
// a guard, or move the threatened piece to safety), the same after a piece
// is shifted for a trial, can White bring another man onto a square, and
// what a white pawn on the seventh rank gains by promoting at once.

#include <cstdint>

#include "board/position.h"

// --- defences of a square ---
// Some white piece other than the one on the square has a legal move
// onto it (a white man standing there counts as absent).
bool HasWhiteMoveToSquare(TChessboard& board, uint8_t file, uint8_t rank);
// White to move: what a white pawn on the seventh rank wins by promoting
// at once: 9 when the queen stays, else what it takes (3, 5, 9), 1 when
// White guards the square it is taken on, 0 when no pawn can promote.
int16_t AnalyzeSeventhRankWhitePawns(TChessboard& board);
// The black knight on `knight` gets onto the path of a white pawn whose
// next square is `square` before the pawn passes: jump by jump over safe
// squares that keep it as near, while the pawn steps on.
bool CanBlackPieceReachSquareInTime(TChessboard& board, uint8_t knight, uint8_t square);

// Some black move lands where White cannot simply take the moved piece:
// a legal move of the piece on the square (not a pawn), or a move that
// brings another black piece (not frozen by a pin) to guard the square.
// "Cannot take": no white man but the king takes there, and beside the
// white king Black still covers the square once the piece has left.
bool HasSafeBlackMoveForSquare(TChessboard& board, uint8_t file, uint8_t rank);
// The same question for `asked` with the piece on `from` shifted to `to`
// for the call (legality ignored, whatever stood on `to` put back).
bool CanBlackDefendSquareAfterShift(TChessboard& board, uint8_t asked, uint8_t from, uint8_t to);
inline bool CanBlackDefendPieceOnSquare(TChessboard& b, uint8_t file, uint8_t rank) { return HasSafeBlackMoveForSquare(b, file, rank); }
inline bool TestWithPieceRemoved(TChessboard& b, uint8_t asked, uint8_t from, uint8_t to) {
    return CanBlackDefendSquareAfterShift(b, asked, from, to);
}
