#pragma once
// The careful mode of the promotion tests (the strict flag of the answers
// to a black promotion, the careful mode of the black pawn's path): on when
// White's few figures make every loose piece count.
#include <cstdint>

#include "engine/predicates/active_material.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/king_flight.h"
#include "engine/heuristics/special_heuristic.h"

namespace core::detail {

inline bool IsCarefulPromotionMode(TChessboard& b) {
    const uint8_t* c = b.m_aPieceCounts;
    const int whiteFigures = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
    const int blackFigures = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
    if (whiteFigures == 1) return true;
    if (whiteFigures == 2 &&
        ((c[PC_WQ] + c[PC_WR] == 0) || blackFigures + (c[PC_BQ] + c[PC_BR] >= 2 ? 1 : 0) >= 4))
        return true;
    if ((b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) && blackFigures > 0) {
        int advanced = 0;
        for (int s = 8; s < 24; ++s) advanced += b.m_aBoard[s] == BLACK_PAWN;
        if (advanced >= 3) return true;
    }
    const int blackMaterial = 9 * c[PC_BQ] + 5 * c[PC_BR] + 3 * (c[PC_BB] + c[PC_BN]);
    const int whiteMaterial = 9 * c[PC_WQ] + 5 * c[PC_WR] + 3 * (c[PC_WB] + c[PC_WN]);
    if (blackMaterial <= 10) return false;
    const int active = SumActiveBlackFigureMaterial(b);
    if (active <= 10 || active < whiteMaterial * 3 / 2) return false;
    return WithSquareEmptied(b, b.BlackKingSquare(), [&] { return CountBlackKingFlightSquares(b); }) > 2;
}

}  // namespace core::detail
