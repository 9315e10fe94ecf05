#pragma once
// How freely each side's men move: a rough sum the automatic choice of
// heuristics compares between the sides.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// King flights (king lifted; nothing for a king on its back rank that an
// enemy pawn on the next rank of its file shuts in), line squares of
// bishops, rooks and queens, and per knight jump 1 for a square free of own
// men plus 1 when the square is next to the own king. Pawns add nothing.
uint16_t SumWhiteMobility(TChessboard& board);
uint16_t SumBlackMobility(TChessboard& board);
