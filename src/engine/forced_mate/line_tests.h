#pragma once
// Tests on the line of play shared by the forced-mate loop and nodes: the
// repetition test of a position just made, whether its 64 squares alone key
// it in the temporary register, and the store of a proven mate.
#include <cstdint>

#include "engine/predicates/chessboard.h"

namespace ffm {

// The position repeats one 4, 6, 8 ... half-moves back, every move between
// reversible (no pawn move, no capture), with equal squares and equal Black
// castling rights (White's are not compared), the earlier one inside the
// running search. Alias IsPositionRepetition.
bool IsPositionRepeated(const TChessboard& position);

// No en-passant capture open and the castling rights the squares show are
// the rights along the line: the squares alone describe the position.
// HasRightsBeyondSquares is its negation.
bool IsTemporaryRegisterKeyValid(const TChessboard& position);
inline bool HasRightsBeyondSquares(const TChessboard& position) { return !IsTemporaryRegisterKeyValid(position); }

// The depth a proven mate of `position` is stored with: the half-moves
// searched (its half-moves left, at most `budget`) plus twice the
// quicker-mate allowance when a mate counted only thanks to it. Worked out
// in 32 bits; 0 when it does not fit a register entry.
uint32_t ProvenMateDepth(const TChessboard& position, uint32_t budget);

// Stores `position` (White to move) as a mate within ProvenMateDepth in the
// problem's temporary register, when the store's conditions hold: a search
// of 10 or more half-moves, 3 or more left, no skip or stop for the thread,
// not abandoned, a faithful key, a free square for the one-colour marker,
// and no skip request having cut the search short. Declining is silent.
// A node searched with `bound` has the budget 2 x bound - 1.
void StoreProvenPositionWithin(TChessboard& position, uint32_t budget);
inline void StoreProvenPosition(TChessboard& position, uint16_t bound) {
    StoreProvenPositionWithin(position, 2u * bound - 1u);
}

}  // namespace ffm
