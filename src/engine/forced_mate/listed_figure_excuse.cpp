// The excuse test of the listed blocked figures (SH_DONTLETFIGUREUNBLOCK):
// does a black reply that White does not answer by mate count against
// White, given what it did to listed figure k?
#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/forced_mate/gathered_services.h"
#include "engine/forced_mate/quick_mate_solvers.h"

namespace {

uint8_t ValueOf(uint8_t code) { return PieceValueByKind[code & KIND_MASK]; }

// Another listed figure near figure k (within two king steps of k's square
// on this board, or of its listed square) worth more than k, or at least as
// much with OrEqual, is freed by what happened to k.
template <bool OrEqual>
bool IsNeighbourFigureFreed(const TChessboard& b, uint8_t k) {
    const TSearchContext* ctx = b.m_pSearchContext;
    if (ctx == nullptr || ctx->m_byDLFUCount == 1 || k >= 8) return false;
    const uint8_t a = b.m_aDLFUBoardSquares[k];
    const uint8_t listed = ctx->m_aDLFUSquares[k];
    if (listed > 63) return false;
    uint8_t v = 0;
    if (a != NO_SQUARE) {
        v = ValueOf(b.m_aBoard[a]);
    } else if (ctx->m_pLineRootBoard != nullptr) {
        v = ValueOf(ctx->m_pLineRootBoard->m_aBoard[listed]);
    }
    const uint8_t count = ctx->m_byDLFUCount < 8 ? ctx->m_byDLFUCount : 8;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t d = b.m_aDLFUBoardSquares[i];
        if (i == k || d == NO_SQUARE) continue;
        const uint8_t w = ValueOf(b.m_aBoard[d]);
        if (OrEqual ? w < v : w <= v) continue;
        const bool near = (a != NO_SQUARE && KingDistance(d, a) <= 2) || KingDistance(d, listed) <= 2;
        if (near && IsListedFigureFreed(b, i, k)) return true;
    }
    return false;
}

}  // namespace

bool IsStrongerListedFigureFreed(const TChessboard& board, uint8_t k) { return IsNeighbourFigureFreed<false>(board, k); }

bool IsEqualOrStrongerListedFigureFreed(const TChessboard& board, uint8_t k) {
    return IsNeighbourFigureFreed<true>(board, k);
}

bool IsListedFigureLoose(TChessboard& b, uint8_t k) {
    const TSearchContext* ctx = b.m_pSearchContext;
    // A figure that is not on the list excuses nothing.
    if (ctx == nullptr || k >= ctx->m_byDLFUCount || k >= 8) return true;
    const uint8_t a = b.m_aDLFUBoardSquares[k];
    if (a == NO_SQUARE) return IsStrongerListedFigureFreed(b, k);
    const uint8_t listed = ctx->m_aDLFUSquares[k];
    const TMove& last = b.m_LastMove;
    const bool quiet = b.m_pParent == nullptr || last.IsPass() || b.m_pParent->m_aBoard[last.m_byTo] == NO_PIECE;
    if (listed <= 63 && KingDistance(a, listed) <= 1 && quiet) {
        if (b.m_chWhiteChecker < 0) return false;
        if (!IsEqualOrStrongerListedFigureFreed(b, k)) return false;
    }
    if (!CanWhiteOccupySquareSafely(b, FileOf(a), RankOf(a))) return true;
    return IsEqualOrStrongerListedFigureFreed(b, k);
}
