// Two small tests of the special heuristics for the solve run and the
// pruning test.
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/unstoppable_pawn.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/heuristics/special_heuristics.h"

namespace {

// The white pawn on `square` can promote: from the 7th rank onto a free or
// black-held square Black does not cover, or, further back, when it is not
// stopped in time (the pawn-race test of the reach predicates).
bool HasWhitePawnPromotionChance(TChessboard& b, uint8_t square) {
    const int f = FileOf(square), r = RankOf(square);
    if (r == 6) {
        if (b.m_aBoard[SquareOf(f, 7)] == NO_PIECE && !b.IsSquareAttackedByBlack(uint8_t(f), 7)) return true;
        for (int df : {-1, 1}) {
            const int g = f + df;
            if (g < 0 || g > 7) continue;
            const uint8_t code = b.m_aBoard[SquareOf(g, 7)];
            if ((code & COLOUR_BLACK) && code != BLACK_KING && !b.IsSquareAttackedByBlack(uint8_t(g), 7)) return true;
        }
        return false;
    }
    return CanWhitePawnPromote(b, square);
}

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
