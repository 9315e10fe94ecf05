#pragma once
// Appends moves to a caller's buffer the way the move-list predicates write
// them: from, to and promotion; the score byte stays as the buffer had it.
#include <cstdint>

#include "engine/predicates/chessboard.h"

namespace core::detail {

struct TMoveWriter {
    TMove* out;
    uint8_t n = 0;
    void Add(int from, int to, uint8_t promotion = 0) {
        out[n].m_byFrom = uint8_t(from);
        out[n].m_byTo = uint8_t(to);
        out[n].m_byPromotion = promotion;
        ++n;
    }
};

}  // namespace core::detail
