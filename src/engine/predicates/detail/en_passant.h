#pragma once
// A white pawn's double step (already made on `after`) that a black pawn
// beside it may take en passant without exposing its king: the pawn is not
// safe on its new square.
#include "engine/predicates/chessboard.h"

namespace core::detail {

inline bool IsDoubleStepOpenToEnPassant(const TChessboard& after, const TMove& m) {
    const uint8_t t = m.m_byTo;
    if (after.m_aBoard[t] != WHITE_PAWN || RankOf(t) != 3 || RankOf(m.m_byFrom) != 1) return false;
    for (const int df : {-1, 1}) {
        const int f = int(FileOf(t)) + df;
        if (f < 0 || f > 7 || after.m_aBoard[SquareOf(unsigned(f), 3)] != BLACK_PAWN) continue;
        if (!after.DoesBlackMoveExposeKing(TMove{SquareOf(unsigned(f), 3), uint8_t(t - 8), 0, 0})) return true;
    }
    return false;
}

}  // namespace core::detail
