// Two small tests of the special heuristics for the solve run and the
// pruning test.
#include "core/search_context.h"
#include "core/special_heuristic.h"
#include "search/heuristics_patterns.h"
#include "search/special_heuristics.h"

namespace {

// TODO(HasWhitePawnPromotionChance): stand-in until the reach and safety
// predicates land: no pawn has a chance.
bool HasWhitePawnPromotionChance(TChessboard&, uint8_t) { return false; }

}  // namespace

bool SwapEdgeForSurroundedKing(TChessboard& b) {
    const TSearchContext& ctx = *b.m_pSearchContext;
    if (ctx.m_chFFMCustomLimit != 0 || !(b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) || !ctx.m_bKeepKingOnEdgeStrict)
        return false;
    const uint8_t* n = b.m_aPieceCounts;
    if (n[PC_WQ] != 1 || n[PC_WB] != 1 || n[PC_WR] + n[PC_WN] != 0) return false;
    b.m_nHeuristics = (b.m_nHeuristics & ~uint32_t(SH_KEEPKINGONTHEEDGE)) | SH_ASSERTBLACKKINGSURROUNDED;
    b.m_nHeurParams = ComputeHeurParams(b);
    return true;
}

bool IsSquareHeldWithPromotionChance(TChessboard& b, uint8_t square) {
    const uint8_t* n = b.m_aPieceCounts;
    if (n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN] > 1 || n[PC_WQ] + n[PC_WR] + n[PC_WB] + n[PC_WN] == 0) return false;
    if (!b.IsSquareAttackedByWhite(FileOf(square), RankOf(square)) ||
        b.IsSquareAttackedByBlack(FileOf(square), RankOf(square)))
        return false;
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == WHITE_PAWN && HasWhitePawnPromotionChance(b, s)) return true;
    return false;
}
