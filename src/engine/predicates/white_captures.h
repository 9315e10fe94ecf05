#pragma once
// Captures of black pieces by one white piece: a fast, mostly pseudo-legal
// generator for the candidate lists and the short mate probes. Only the pawn
// in check looks at pins; every caller plays each capture with
// MakeWhiteMove, which refuses what is illegal. Moves get from, to and
// promotion; the score byte is not written. At most 8 captures per piece.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// By the piece on `square` (also TChessboard::GenerateWhitePieceCaptures):
// king, pawn, bishop, rook, queen (lines, then diagonals), knight; anything
// else 0.
uint8_t GenerateWhitePieceCaptures(const TChessboard& board, uint8_t square, TMove* out);

// Lines up, down, right, left; first piece of each, when black.
uint8_t GenerateWhiteRookCaptures(const TChessboard& board, uint8_t square, TMove* out);
// Diagonals +9, +7, -7, -9, never across an edge.
uint8_t GenerateWhiteBishopCaptures(const TChessboard& board, uint8_t square, TMove* out);
// Jumps -17, +15, -10, +6, -15, +17, -6, +10 that stay on the board.
uint8_t GenerateWhiteKnightCaptures(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out);
// The neighbouring squares, with no test whether they are attacked.
uint8_t GenerateWhiteKingCaptures(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out);
// Left target, then right: the capture (four promotions Q, R, B, N from the
// 7th rank), then en passant after the last move's double step beside the
// pawn. In check the work goes to the in-check twin.
uint8_t GenerateWhitePawnCaptures(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out);
// White in check: the capture of the checker and the en-passant capture of a
// checking pawn, unless the pawn is pinned off that line; nothing in double
// check.
uint8_t GenerateWhitePawnCapturesInCheck(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out);

// Every capture of every white piece, a1 to h8 (room: 8 per piece).
uint8_t GenerateAllWhitePieceCaptures(const TChessboard& board, TMove* out);
