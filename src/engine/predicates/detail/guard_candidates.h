#pragma once
// Which black pieces the guard scans ask whether they can come to cover a
// square: the king always; a pawn that a pin could stop only in ways it does
// not care about (pushing along the king's file, or taking the piece that
// pins it from right beside the king); every other piece when no pin
// freezes it.
#include <cstdint>

#include "engine/predicates/chessboard.h"

namespace core::detail {

inline bool IsAskedForGuard(const TChessboard& b, int s) {
    const uint8_t code = b.m_aBoard[s];
    if (code == BLACK_KING) return true;
    if (code == BLACK_PAWN) {
        const int k = b.BlackKingSquare(), kf = k & 7, f = s & 7;
        if (f == kf && s >= 8 && !b.m_aBoard[s - 8]) return true;
        if (kf > 0 && s == k - 9 && (kf == 1 || (f > 0 && s >= 9 && (b.m_aBoard[s - 9] & COLOUR_WHITE)))) return true;
        if (kf < 7 && s == k - 7 && (kf == 6 || (f < 7 && s >= 7 && (b.m_aBoard[s - 7] & COLOUR_WHITE)))) return true;
    }
    return !b.IsBlackPieceFrozenByPin(FileOf(uint8_t(s)), RankOf(uint8_t(s)));
}

}  // namespace core::detail
