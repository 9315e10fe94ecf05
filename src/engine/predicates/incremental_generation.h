#pragma once
// White's moves handed out one piece at a time, Black's move list in the
// order the short searches build it, and White's captures onto one square.

#include <cstdint>

#include "board/position.h"

// White's moves a1..h8, or the check evasions, without the filter; throws
// ChessException past 256 moves (core::detail's generator of that name in
// board/detail/rules.h does not throw).
uint8_t GenerateWhiteMoveList(const TChessboard& board, TMove* moves);

// --- incremental white generation, black move lists ---
// Black's moves a1..h8 and the pass of one-colour play, or the check
// evasions, without the legality filter.
uint8_t GenerateBlackMoveList(const TChessboard& board, TMove* moves);
// The same black list through FilterLegalBlackMoves.
uint8_t GenerateLegalBlackMoves(TChessboard& board, TMove* moves);
// White's pseudo-legal captures of the man on `square` (no pin test; the
// king also next to a defended man): pawns from the a-file side first
// (on the last rank queen, knight, rook, bishop), the en-passant
// capture of a pawn that just double-stepped onto the square, knights,
// the first man of each diagonal (up-right, down-right, down-left,
// up-left) and line (right, left, up, down), the king last. The Tracked
// form reads the pieces from the tracked squares (valid only while they
// are): knights, queen, rooks, bishops. Only from, to and promotion are
// written.
uint8_t GenerateWhiteCapturesOnSquare(const TChessboard& board, TMove* moves, uint8_t square);
uint8_t GenerateWhiteCapturesOnSquareTracked(const TChessboard& board, TMove* moves, uint8_t square);

// White's moves one piece at a time from square `cursor` on: true with
// `count` moves written (cursor past that piece); in check all evasions
// at once, ADDED to count, and false; false when no piece is left.
bool GenerateNextWhitePieceMoves(const TChessboard& board, TMove* moves, uint8_t& count, uint8_t& cursor);
