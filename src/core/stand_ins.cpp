// Bodies of the longer stand-ins of core/detail/stand_ins.h.
#include <algorithm>
#include <cstdlib>

#include "core/chessboard.h"
#include "core/detail/probes.h"
#include "core/detail/stand_ins.h"
#include "core/mate_search_calls.h"
#include "core/search_context.h"
#include "core/special_heuristic.h"

namespace core::detail {

bool IsBlackKingNearPromotingPawn(const TChessboard& b) {
    const int k = b.BlackKingSquare();
    if ((k >> 3) > 3) return false;
    for (int s = 0; s < 24; ++s) {
        if (b.m_aBoard[s] != BLACK_PAWN) continue;
        const int d = KingDistance(uint8_t(s), uint8_t(k));
        if (d <= 1) return true;
        if (d == 2 && (s >> 3) <= 1 &&
            (b.IsSquareAttackedByBlack(FileOf(s), RankOf(s)) || !b.IsSquareAttackedByWhite(FileOf(s), RankOf(s))))
            return true;
    }
    return false;
}

}  // namespace core::detail
