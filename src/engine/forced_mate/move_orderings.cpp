/*
 * Sorts move records in place, by ascending unsigned score byte or by membership in a set.
 */
#include "engine/forced_mate/move_orderings.h"

#include <algorithm>

void SortMovesBySortKey(TMove* first, TMove* last) {
    std::sort(first, last,
              [](const TMove& a, const TMove& b) { return uint8_t(a.m_chScore) < uint8_t(b.m_chScore); });
}

void SortMovesInSetFirst(TMove* first, TMove* last, const TMoveSet& set) {
    // Two members, or two non-members, compare as equal, so their mutual order is unspecified.
    std::sort(first, last, [&set](const TMove& a, const TMove& b) { return set.count(a) != 0 && set.count(b) == 0; });
}
