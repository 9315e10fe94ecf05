// How many black pieces still have a useful move: one after which White has
// no mate in one and cannot win the piece that moved. Moves are tried on the
// next ply slot; with White to move the count is taken after a white pass.
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/safe_black_moves.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;

namespace {

bool IsSafeBlackMove(TChessboard& b, const TMove& move) {
    uint8_t result;
    TChessboard* c = PlayOnChild<Side::Black>(b, move, result);
    if (!c) return false;
    return IsEscape(result) || (!IsMateInOne(*c) && !CanSideToMoveWinLastMovedPiece(*c));
}

bool HasSafeMove(TChessboard& b, int s) {
    TMove moves[kMoveRoom];
    const uint8_t n = b.GenerateBlackPieceMoves(uint8_t(s), moves);
    for (int i = 0; i < n; ++i)
        if (IsSafeBlackMove(b, moves[i])) return true;
    return false;
}

// A figure that the SH_DONTLETFIGUREUNBLOCK list keeps in place is examined
// only when its slot's square is one of the root analysis's extra squares.
bool IsHeldByList(const TChessboard& b, int s) {
    if (!(b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) || !b.m_pSearchContext) return false;
    const TSearchContext& ctx = *b.m_pSearchContext;
    for (int i = 0; i < 8; ++i) {
        if (b.m_aDLFUBoardSquares[i] != s) continue;
        return i >= ctx.m_byDLFUCount || !ctx.m_DLFUExtraSquares.Contains(ctx.m_aDLFUSquares[i]);
    }
    return false;
}

template <bool FiguresOnly>
uint8_t CountWithSafeMove(TChessboard& b) {
    if (b.IsWhiteToMove()) {
        TChessboard* copy = PrepareChild(b);
        return copy && MakeNullMove(*copy) ? CountWithSafeMove<FiguresOnly>(*copy) : 0;
    }
    // After a white pass out of check the checking piece counts untested.
    int checker = -1;
    if (b.m_pParent && b.m_LastMove.IsPass() && b.m_pParent->m_chWhiteChecker >= 0 &&
        b.m_pParent->m_chWhiteChecker < 64)
        checker = b.m_pParent->m_chWhiteChecker;
    uint8_t count = 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aBoard[s];
        if (!(code & COLOUR_BLACK)) continue;
        const bool figure = code != BLACK_PAWN && code != BLACK_KING;
        if (FiguresOnly && !figure) continue;
        if (s == checker) {
            ++count;  // a checking pawn too: it attacks the white king
        } else {
            if (code == BLACK_PAWN) continue;
            if (FiguresOnly && IsHeldByList(b, s)) continue;
            if (HasSafeMove(b, s)) ++count;
        }
        if (!FiguresOnly && count >= 2) break;
    }
    return count;
}

}  // namespace

uint8_t CountBlackPiecesWithSafeMove(TChessboard& board) { return CountWithSafeMove<false>(board); }
uint8_t CountBlackFiguresWithSafeMove(TChessboard& board) { return CountWithSafeMove<true>(board); }
