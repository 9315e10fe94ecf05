// Rows of the pruning test that judge where a black line piece moved: along
// the problem's key line or key diagonal (row 8), or a black queen checking
// the white king again (row 9).
#include "board/geometry.h"
#include "engine/predicates/capture_tests.h"
#include "engine/run/problem_access.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/pruning_rows.h"

namespace {

const TChessboard* Up(const TChessboard* b, int n) {
    for (; b != nullptr && n > 0; --n) b = b->m_pParent;
    return b;
}

bool IsWhiteInCheck(const TChessboard* b) { return b->m_chWhiteChecker >= 0; }

}  // namespace

// TChessboard::IsQueenPawnMateNetOnH7: Kh7 held by Qf7 and Pg7 with the
// white king near g6 and neither square defended by a black man.
bool IsQueenPawnMateNetOnH7(const TChessboard& b) {
    constexpr uint8_t h7 = 55, g7 = 54, f7 = 53, g6 = 46;
    return b.BlackKingSquare() == h7 && b.m_aBoard[f7] == WHITE_QUEEN && b.m_aBoard[g7] == WHITE_PAWN &&
           KingDistance(b.WhiteKingSquare(), g6) <= 2 && !b.IsSquareAttackedByBlackExceptKing(5, 6) &&
           !b.IsSquareAttackedByBlackExceptKing(6, 6);
}

// TChessboard::HasBlackQueenCheckedFourTimes: the queen that just moved
// gives check, and White was in check from each square the queen left on
// its three moves before.
bool HasBlackQueenCheckedFourTimes(const TChessboard& b) {
    const uint8_t s = b.m_LastMove.m_byTo;
    if (b.m_aBoard[s] != BLACK_QUEEN || !(b.m_chWhiteChecker == int8_t(s) || b.m_chWhiteChecker == 64)) return false;
    uint8_t left = b.m_LastMove.m_byFrom;
    const TChessboard* p = Up(&b, 2);
    for (int more = 0; more < 3; ++more, p = Up(p, 2)) {
        if (p == nullptr || !(p->m_chWhiteChecker == int8_t(left) || p->m_chWhiteChecker == 64)) return false;
        left = p->m_LastMove.m_byFrom;
    }
    return true;
}

TRowOutcome KeyLineRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const uint8_t from = b.m_LastMove.m_byFrom, to = b.m_LastMove.m_byTo, piece = b.m_aBoard[to];
    const TKeyLines lines = ProblemKeyLines(b);
    if ((b.m_nHeuristics & SH_KEYLINE) && lines.m_byFile < 8 && (from & 7) == lines.m_byFile &&
        (to & 7) == lines.m_byFile && (piece & KIND_ROOK))
        return DoubtfulCut(SH_KEYLINE);
    if ((b.m_nHeuristics & SH_KEYDIAGONAL) && lines.m_aDiagonal[0] < 64 && lines.m_aDiagonal[1] < 64 &&
        IsSquareOnKeyDiagonal(b, from, lines.m_aDiagonal) && IsSquareOnKeyDiagonal(b, to, lines.m_aDiagonal) &&
        (piece & KIND_BISHOP))
        return DoubtfulCut(SH_KEYDIAGONAL);
    return RowPasses();
}

TRowOutcome BlackQueenCheckTwiceRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const uint8_t from = b.m_LastMove.m_byFrom, s = b.m_LastMove.m_byTo;
    if (!IsWhiteInCheck(&b) || b.m_aBoard[s] != BLACK_QUEEN) return RowPasses();
    // The queen checked from the square it has just left.
    const TChessboard* p2 = Up(&b, 2);
    if (Up(&b, 3) == nullptr || !IsWhiteInCheck(p2) || !(p2->m_chWhiteChecker == 64 || p2->m_chWhiteChecker == int8_t(from)))
        return RowPasses();
    // Along the edge a queen may shuffle beside its old square. The square
    // bounds are those the heuristic has always used (a2 and h7 count).
    const bool edge = (s & 7) == 0 || (s & 7) == 7 || s <= 8 || s >= 55;
    if (edge && KingDistance(s, from) <= 1) return RowPasses();
    if (b.m_aPieceCounts[PC_WQ] >= 2 || KingsDistance(b) <= 2) {
        const TChessboard* p4 = Up(&b, 4);
        if (p4 == nullptr || p4->m_pParent == nullptr || !IsWhiteInCheck(p4)) return RowPasses();
    }
    if (IsQueenPawnMateNetOnH7(b) && !HasBlackQueenCheckedFourTimes(b)) return RowPasses();
    if (CanWhiteWinLastMovedPiece(b)) return RowPasses();
    if (b.m_aPieceCounts[PC_WQ] <= 1) return DoubtfulCut(SH_DONTLETBLACKQUEENCHECKTWICE);
    uint8_t taker = 0;
    if (!b.FindWhiteNonKingPieceCapturingOnSquare(s & 7, s >> 3, &taker)) return DoubtfulCut(SH_DONTLETBLACKQUEENCHECKTWICE);
    return RowPasses();
}
