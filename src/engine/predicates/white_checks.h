#pragma once
// White's checking moves found by walking lines from the black king, without
// making a move: per white piece (a1..h8) its direct checks, then the moves
// that uncover a white line piece behind it. The list is pseudo-legal: pins
// of White's own pieces and king steps onto attacked squares are left to the
// callers' make-move.

#include <cstdint>

#include "board/position.h"

// --- White's checking moves ---
// King steps off the white king's line to the black king (targets not
// tested), then castling when the rook lands checking along the first rank.
uint8_t GenerateWhiteKingStepsFiltered(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out);

// Pseudo-legal, per white piece a1..h8 its direct checks then the moves
// that uncover a white line piece behind it; each move once; score bytes
// left as they were; at most WHITE_CHECKS_ROOM moves.
uint8_t GenerateWhiteChecks(const TChessboard& board, TMove* out);
