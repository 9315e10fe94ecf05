#pragma once
// Move trials and line tests: a move played in place on the squares for one
// attack test, a line walk with one square counted as empty, and the
// promotions whose new piece would bear on a target square.

#include <cstdint>

#include "board/position.h"

// --- move trials and line tests ---
// The move (either colour, castling rook and en-passant victim included)
// played on the squares for the test; a black man but the king attacks
// the square? The squares are put back.
bool IsSquareAttackedByBlackAfterMove(TChessboard& board, uint8_t file, uint8_t rank, const TMove& move);
// The promotions from -> to whose new piece bears on the target from
// `to` (from emptied): a knight; else queen then rook (rank or file) or
// queen then bishop (diagonal). Score bytes untouched; the count written.
uint8_t MakeMovesAttackingSquare(const TChessboard& board, uint8_t fromFile, uint8_t fromRank, uint8_t toFile, uint8_t toRank,
                                 uint8_t targetFile, uint8_t targetRank, TMove out[2]);

// `to` is a knight's jump from `from`, or on one of its lines with every
// square between empty, the lifted square counted as empty.
bool IsPathClearWithSquareLifted(const TChessboard& board, uint8_t liftedFile, uint8_t liftedRank, uint8_t fromFile, uint8_t fromRank,
                                 uint8_t toFile, uint8_t toRank);
inline bool IsPathClearWithSquareLifted(const TChessboard& b, uint8_t lifted, uint8_t from, uint8_t to) {
    return IsPathClearWithSquareLifted(b, lifted & 7, lifted >> 3, from & 7, from >> 3, to & 7, to >> 3);
}
