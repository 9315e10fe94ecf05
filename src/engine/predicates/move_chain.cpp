// Walks along the line of play (m_pParent, m_LastMove): a square traced back
// to the line's first board or forward from its second move, promoted black
// pieces and recent white queen promotions; White's pass on a child slot;
// and the loaded global-register data of a position's material.
#include "engine/predicates/chessboard.h"
#include "engine/mate/global_register_finders.h"
#include "engine/predicates/move_chain.h"
#include "engine/predicates/run_queries.h"
#include "engine/run/search_context.h"
#include "engine/bookkeeping/make_move.h"

uint8_t TraceSquareBackToRoot(const TChessboard& board, uint8_t square) {
    uint8_t s = square;
    for (const TChessboard* p = &board; p->m_pParent; p = p->m_pParent)
        if (p->m_LastMove.m_byTo == s) s = p->m_LastMove.m_byFrom;
    return s;
}

namespace {

// Follows the piece on `square` back over the moves of the side that made
// the board's last move (the board's own, then every second board up the
// chain), at most `earlier` moves beyond the board's own: true when one of
// them started from a square that held a black pawn.
bool TracesBackToBlackPawn(const TChessboard& b, uint8_t square, int earlier) {
    // At the first board of the search the line goes on only when the search
    // runs from a position of the played line.
    if (b.m_shPliesLeft == b.m_shPliesTotal && (!b.m_pParent || !IsSolvingFromCurrentPosition(b))) return false;
    uint8_t followed = square;
    int moves = 0;
    for (const TChessboard* p = &b; p && p->m_pParent && moves <= earlier; p = p->m_pParent->m_pParent, ++moves) {
        const TMove& move = p->m_LastMove;
        if (move.m_byTo != followed) continue;
        followed = move.m_byFrom;
        if (p->m_pParent->m_aBoard[followed] == BLACK_PAWN) return true;
    }
    return false;
}

}  // namespace

bool IsPieceFromPromotedBlackPawn(const TChessboard& b, uint8_t square) {
    return TracesBackToBlackPawn(b, square, PLY_STACK_SLOTS);
}

bool IsPieceFromRecentBlackPawn(const TChessboard& board, uint8_t square) { return TracesBackToBlackPawn(board, square, 6); }

bool WasQueenPromotedRecently(const TChessboard& board) {
    if (board.m_aPieceCounts[PC_WQ] == 0 || (board.m_pSearchContext && board.m_pSearchContext->m_bStartPromotionThreat)) return false;
    // White's moves two, four and six half-moves back.
    const TChessboard* p = board.m_pParent;
    for (int i = 0; i < 3 && p && p->m_pParent; ++i) {  // a board without a parent had no move
        if (p->m_LastMove.PromotionKind() == KIND_QUEEN) return true;
        p = p->m_pParent ? p->m_pParent->m_pParent : nullptr;
    }
    return false;
}

bool MakeWhiteNullMove(TChessboard& board) {
    if (board.m_pParent && board.m_pParent->m_chWhiteChecker >= 0) return false;
    return MakeNullMove(board);
}

uint8_t TraceSquareForwardFromSecondMove(const TChessboard& board, uint8_t square) {
    if (!board.m_pParent) return square;
    const TChessboard* chain[PLY_STACK_SLOTS];  // newest first
    int n = 0;
    for (const TChessboard* p = &board; p->m_pParent && n < PLY_STACK_SLOTS; p = p->m_pParent) chain[n++] = p;
    // chain[n - 1] was reached by the line's first move: the walk starts after it.
    uint8_t s = square;
    for (int i = n - 2; i >= 0; --i) {
        const TMove& m = chain[i]->m_LastMove;
        if (m.m_byFrom == s) s = m.m_byTo;
        else if (m.m_byTo == s) return NO_SQUARE;
    }
    return s;
}
