#pragma once
// The small square lists and the growable move list.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "board/move.h"

// 23 squares + count in the 24th byte. No capacity check (callers keep
// within 23 distinct squares).
struct TSmallSquareList {
    uint8_t m_aSquares[23];
    uint8_t m_byCount;

    void Clear() { m_byCount = 0; }
    uint8_t* AddUnique(uint8_t square);
    bool Contains(uint8_t square) const;
    void Merge(const TSmallSquareList& other);
};
static_assert(sizeof(TSmallSquareList) == 24);

// 64 squares + count in the 65th byte.
struct TSquareList {
    uint8_t m_aSquares[64];
    uint8_t m_byCount;

    void Clear() { m_byCount = 0; }
    uint8_t* AddUnique(uint8_t square);
    bool Contains(uint8_t square) const;
};
static_assert(sizeof(TSquareList) == 65);

// Equal counts and every square of `a` in `b`.
bool AreSquareListsEqualAsSets(const TSmallSquareList& a, const TSmallSquareList& b);

// The 64 squares of a position (the layout of the registers' keys).
struct TPositionSquares {
    uint8_t m_aSquares[64];
};

// Growable move list that can refuse duplicates (TMove::IsSameMove).
struct TMoveList {
    std::vector<TMove> m_vMoves;
    bool m_bUnique = false;

    void Push(const TMove& move);
    void Assign(const TMoveList& other);
    size_t size() const { return m_vMoves.size(); }
};
