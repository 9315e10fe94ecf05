#pragma once
// The pieces that stand still while a single white queen gives the mate:
// every man but the queen and the black king, black pawns only on a column
// of listed men; and the listed black pawns no black figure can replace.

#include <cstdint>

#include "board/position.h"

// --- forcing services of the sea-snake lines ---
void ListStaticPieceSquares(const TChessboard& board, TSquareList& first, TSquareList& second);
