#pragma once
// The pin test of the mate classification: a white rook, bishop or queen
// that pins a black piece against the mated king takes part in the mate.

#include <cstdint>

#include "board/position.h"

// --- mate classification ---
// The black piece the white piece on s pins against the black king, 0 none.
uint8_t FindBlackPiecePinnedByWhitePiece(const TChessboard& board, uint8_t s);
