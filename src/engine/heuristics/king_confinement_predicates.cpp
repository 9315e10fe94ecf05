// A white piece pinned to its own king is held to that line: even where it
// reaches the black king's zone along the pin, it cannot be counted on to
// close the king in, so the choice counts the zone's white pieces without it.
#include "engine/heuristics/king_confinement_predicates.h"

#include "board/geometry.h"

void DropPinnedFromList(const TChessboard& b, TSmallSquareList& list) {
    uint8_t kept = 0;
    const uint8_t count = list.m_byCount < 23 ? list.m_byCount : 23;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t s = list.m_aSquares[i] & 63;
        const bool pinned = b.m_aBoard[s] != WHITE_KING && b.IsPinnedToWhiteKing(FileOf(s), RankOf(s));
        if (!pinned) list.m_aSquares[kept++] = list.m_aSquares[i];
    }
    list.m_byCount = kept;
}
