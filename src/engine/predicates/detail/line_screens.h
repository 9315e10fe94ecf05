#pragma once
// A man on a line of a king with only empty squares between them, and the
// line piece standing first behind it: what a pin or a screen is made of.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"

namespace core::detail {

// The square of the white line piece of the line's kind (rook or queen on a
// rank or file, bishop or queen on a diagonal) first met beyond s on the
// line from k through s, with every square between k and s empty; -1 when
// there is none.
inline int WhiteSliderBehind(const TChessboard& b, int k, int s) {
    const int fd = (s & 7) - (k & 7), rd = (s >> 3) - (k >> 3);
    if (s == k || !(fd == 0 || rd == 0 || std::abs(fd) == std::abs(rd))) return -1;
    if (!IsPathClear(b, k, s)) return -1;
    const int df = SignOf(fd), dr = SignOf(rd);
    const int beyond = FirstOccupied(b, s & 7, s >> 3, df, dr);
    if (beyond < 0) return -1;
    const uint8_t mask = (df == 0 || dr == 0) ? WHITE_ROOK : WHITE_BISHOP;
    return (b.m_aBoard[beyond] & mask) == mask ? beyond : -1;
}

}  // namespace core::detail
