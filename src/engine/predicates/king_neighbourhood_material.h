#pragma once
// Material around the kings after a black reply (White to move): the white
// figures next to the black king and how many of them hang, the black
// pieces White can win near a square, and a pinned white piece next to the
// white king that is about to be lost.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// 256 x (loose figures) + (white figures next to the black king); the loose
// count stays 0 below two figures. A figure is loose without a defender, or
// when its one defender is itself loose.
uint16_t CountWhiteFiguresNextToBlackKing(const TChessboard& board);
// 0 when White can win no black piece a knight jump from `square` or first
// on its sideways and upward lines; 3 when the piece won is Black's only
// figure (or only heavy piece), else 1 or 2.
uint8_t RateWinnableBlackPiecesNearSquare(TChessboard& board, uint8_t square);
// The value of the most valuable white piece next to the white king that a
// pin freezes while Black attacks it twice and White can neither guard it
// nor win the last-moved piece; 0 none. The B form also asks that Black's
// attackers include a piece that moves along the pin's kind of line.
uint8_t PinnedPieceLossNearWhiteKingA(TChessboard& board);
uint8_t PinnedPieceLossNearWhiteKingB(TChessboard& board);
// White takes on the square with a bishop or queen (rook or queen) where
// Black cannot take back.
bool CanWhiteBishopOrQueenTakeSafely(TChessboard& board, uint8_t file, uint8_t rank);
bool CanWhiteRookOrQueenTakeSafely(TChessboard& board, uint8_t file, uint8_t rank);
