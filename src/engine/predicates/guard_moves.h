#pragma once
// Moves after which a square is covered: a piece stepping to where it
// attacks the square (a line piece also onto the square itself), promotions
// whose new piece attacks it, castlings whose rook then sees it, and moves
// off a line that let a line piece behind see it (discovered guard). White's
// list covers all its pieces; Black's one given piece. One body per piece
// for both colours.

#include <cstdint>

#include "board/position.h"

// --- moves to guard a square ---
// White's moves after which White covers the square (White to move; the
// buffer holds every white move), and the moves of the black piece on
// `piece` after which Black covers `target`. Duplicates are kept.
uint8_t GenerateWhiteMovesToGuardSquare(TChessboard& board, uint8_t file, uint8_t rank, TMove* out);
uint8_t GenerateBlackPieceMovesToGuardSquare(TChessboard& board, uint8_t piece, uint8_t target, TMove* out);
