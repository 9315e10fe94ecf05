#pragma once
// The king-zone tests of the heuristic choice that go beyond counting: a
// lone white attacker next to the black king that Black can take, the black
// king wedged in by pawns or by a guarded bishop, and a quiet white move
// that threatens mate while the black king has no flight.

#include <cstdint>

#include "board/position.h"

// --- king-zone counts of the heuristic choice ---
// (engine/predicates/king_zone_threats.cpp) The first white piece that alone attacks
// a neighbour of the black king and that Black can take (the king only
// where White does not cover it, else with a second taker); a queen
// with a safe non-repeating check is passed over. The list is cleared
// and holds one square or none.
TSmallSquareList& FindCapturableLoneAttackerNearBlackKing(TChessboard& board, TSmallSquareList& list);
// The black king shut in by a white pawn wedge with the white king below,
// or by a guarded white bishop beside it backed by a pawn or the edge.
bool IsBlackKingWedgedIn(TChessboard& board);
// A quiet white move after which the black king has no flight, the moved
// piece stands where Black does not attack it, and White would mate in
// one if Black passed.
bool HasWhiteQuietMateThreat(TChessboard& board);
