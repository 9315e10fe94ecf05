#pragma once
// Orderings of move records by their score byte (the fourth byte, the sort
// key of move ordering), in place, with the standard sort: equal keys keep
// no defined order. And the ordering that puts the moves of a given set
// first (the white-move analysis).
#include <set>

#include "engine/predicates/chessboard.h"
// SortMoveRecords, the same sort with the score read signed (128-255 first,
// the drop mark 127 last), lives with the generators' small services.
#include "engine/forced_mate/ffm_generators.h"

// The score read unsigned (0 .. 255).
void SortMovesBySortKey(TMove* first, TMove* last);

// A set of moves keyed by from, to and promotion kind.
struct TMoveSetLess {
    bool operator()(const TMove& a, const TMove& b) const {
        if (a.m_byFrom != b.m_byFrom) return a.m_byFrom < b.m_byFrom;
        if (a.m_byTo != b.m_byTo) return a.m_byTo < b.m_byTo;
        return a.PromotionKind() < b.PromotionKind();
    }
};
using TMoveSet = std::set<TMove, TMoveSetLess>;
// The moves contained in the set before all others.
void SortMovesInSetFirst(TMove* first, TMove* last, const TMoveSet& set);
