// The line of play walked back through the parent chain: a cycle of white
// checks, a knight among the checkers, in which White has only picked off
// black men and otherwise returned to an earlier position.
#include "engine/predicates/chessboard.h"
#include "engine/predicates/knight_tour_repetition.h"

bool IsCheckingKnightTourRepetition(const TChessboard& b, int16_t n) {
    if (b.m_shPliesTotal - b.m_shPliesLeft < 2 * n || !b.m_pParent || !b.m_aPieceCounts[PC_WN]) return false;
    bool capture = false, knight = false;
    int pairs = 0;
    for (const TChessboard* p = &b;;) {
        const TChessboard* q = p->m_pParent;  // after White's move
        if (!q) return false;
        const TMove& black = p->m_LastMove;
        if (!black.IsPass() && q->m_aBoard[black.m_byTo]) return false;
        const TChessboard* before = q->m_pParent;
        if (!before || q->m_chBlackChecker < 0) return false;
        const TMove& white = q->m_LastMove;
        capture |= !white.IsPass() && before->m_aBoard[white.m_byTo] != 0;
        knight |= q->m_aBoard[white.m_byTo] == WHITE_KNIGHT;
        p = before;
        if (++pairs < n || !capture || !knight) continue;
        // Back in place, up to black men that have been taken since.
        bool same = true;
        for (int s = 0; s < 64 && same; ++s)
            same = p->m_aBoard[s] == b.m_aBoard[s] || ((p->m_aBoard[s] & COLOUR_BLACK) && !b.m_aBoard[s]);
        if (same) return true;
    }
}
