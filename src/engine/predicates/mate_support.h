#pragma once
// The white pieces a mate rests on: the sole guards of the black king's
// flights, and the pinners that keep a black piece from taking the mating
// piece. The sea-snake tests keep these pieces in place.

#include <cstdint>

#include "board/position.h"

// --- short mates of the pawn and sea-snake tests ---
// Adds to `keys` the white pieces the mate `mate` rests on: the sole
// guards of the black king's flights and the pinners of black pieces
// that could take the mating piece. 0 when some flight has no single new
// guard. (engine/predicates/mate_support.cpp)
uint8_t CollectMateSupportingWhitePieces(TChessboard& board, TSmallSquareList& keys, const TMove& mate);
