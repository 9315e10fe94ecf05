#pragma once
// The problem's sort indications as the forced-mate generators read them.
// The problem record lives above the search, so it installs the source;
// without one no move is indicated.
#include <cstdint>

#include "core/chessboard.h"

class TChessProblem;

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
// Writes the entries filed under `moveNumber` (0: any move), in their order,
// at most `room`; returns their number. Installed by the problem record.
using TIndicationSource = uint8_t (*)(const TChessProblem* problem, int16_t moveNumber, TIndicationEntry* out,
                                      uint8_t room);
void SetIndicationSource(TIndicationSource source);
// The installed source's entries (none without a source or a problem).
uint8_t ReadIndicationEntries(const TChessProblem* problem, int16_t moveNumber, TIndicationEntry* out, uint8_t room);
