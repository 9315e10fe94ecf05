#pragma once
// The problem's sort indications as the forced-mate generators read them,
// through the problem's fields; a position of no problem has none.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// One sort indication of the problem as the search reads it: the move, its
// own move number and, for one taken from a variant, the half-moves from the
// start of the search up to where it applies.
struct TIndicationEntry {
    uint8_t m_byFrom;  // 255: names no from-square
    uint8_t m_byTo;
    uint8_t m_byPromotion;
    int16_t m_shMoveNumber;
    const TMove* m_pLine;  // null: written as text, no line
    uint16_t m_shLineLength;
};
// Writes the entries of the problem `board` belongs to that are filed under
// `moveNumber` (0: any move), in their order, at most `room`; returns their
// number (0 without problem fields or their call).
uint8_t ReadIndicationEntries(const TChessboard& board, int16_t moveNumber, TIndicationEntry* out, uint8_t room);
