#pragma once
// The free-to-capture rule of White's capturer searches: may the white piece
// on s leave its square for t without exposing its king?
#include <cstdlib>

#include "engine/predicates/chessboard.h"

namespace core::detail {

inline bool IsEdge(int f, int r) { return f == 0 || f == 7 || r == 0 || r == 7; }

// Free when s is off the king's lines; or on an edge where the line from the
// king ends (not sharing an edge file or edge rank with a king on the edge);
// or s, t and the king lie on one line; or the piece is not pinned at all.
inline bool IsWhitePieceFreeToCapture(const TChessboard& b, int s, int t) {
    const int fs = s & 7, rs = s >> 3, ft = t & 7, rt = t >> 3;
    const int fk = b.m_byWhiteKingFile, rk = b.m_byWhiteKingRank;
    if (fs != fk && rs != rk && std::abs(fs - fk) != std::abs(rs - rk)) return true;
    if (IsEdge(fs, rs)) {
        const bool sharesEdgeFile = fs == fk && (fs == 0 || fs == 7);
        const bool sharesEdgeRank = rs == rk && (rs == 0 || rs == 7);
        if (!(IsEdge(fk, rk) && (sharesEdgeFile || sharesEdgeRank))) return true;
    }
    if ((fs - ft) * (rs - rk) == (rs - rt) * (fs - fk)) return true;
    return !b.IsPinnedToWhiteKing(uint8_t(fs), uint8_t(rs));
}

}  // namespace core::detail
