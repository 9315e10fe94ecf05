#pragma once
// Tests the sea-snake finder asks of a start position: whether the position
// is worth the search at all, how many safe moves the single mobile black
// figure has, whether one piece alone stops a short mate, and where the
// white king can triangulate far from the black king.

#include <cstdint>

#include "board/position.h"

// --- tests of the sea-snake finder ---
// The start position may hold a sea snake: long enough, not only heavy
// pieces, a white king that can move, a black king with little room,
// one or two mobile black figures and a white king march not stopped
// by checks.
bool IsSeaSnakeCandidatePosition(TChessboard& board);
// The safe moves of the black figure on `square` (White to move: after
// a pass; in check: 0 when some evasion leaves it none or takes it,
// else 1).
uint8_t CountSafeMovesOfNotedBlackFigure(TChessboard& board, uint8_t square);
// With the piece on `square` lifted and no special heuristics, White
// mates in one or two: 1 or 0; 255 when Black is in check or the piece
// screens a white slider from the black king (0 when it screens a black
// slider from the white king).
uint8_t DoesRemovingPieceAllowShortMate(TChessboard& board, uint8_t square);
// A square 4 or more king steps from the black king where the white king
// can triangulate on squares Black does not attack; 255 none or when the
// kings stand more than 3 apart.
uint8_t FindTriangulationSquare(TChessboard& board);
