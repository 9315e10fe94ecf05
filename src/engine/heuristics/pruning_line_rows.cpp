// Rows of the pruning test that follow one black piece along the line: the
// main-diagonal piece (row 19), the sea-snake queen (row 20), the bishop of
// the sweeping rook (row 21) and a promoted piece in one-colour play (row 22).
#include "board/geometry.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/pawn_patterns.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/mate_search.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/predicates/move_chain.h"

namespace {

bool OnOneDiagonal(uint8_t a, uint8_t b) {
    const int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
    return df == dr || df == -dr;
}

bool IsAttackedByWhite(const TChessboard& b, uint8_t s) { return b.IsSquareAttackedByWhite(s & 7, s >> 3); }

// TChessboard::FindDiagonalNeighbourNextToBlackKing: the first diagonal
// neighbour of the square (file - 1 first, rank - 1 first) one king step
// from the black king; 255 none.
uint8_t FindDiagonalNeighbourNextToBlackKing(const TChessboard& b, uint8_t s) {
    const uint8_t k = b.BlackKingSquare();
    for (const int df : {-1, 1})
        for (const int dr : {-1, 1}) {
            const int f = (s & 7) + df, r = (s >> 3) + dr;
            if (f < 0 || f > 7 || r < 0 || r > 7) continue;
            const uint8_t n = SquareOf(unsigned(f), unsigned(r));
            if (KingDistance(n, k) == 1) return n;
        }
    return NO_SQUARE;
}

// TChessboard::IsLastMoveByPromotedBlackPiece: the reply left the first rank
// with a piece Black promoted there on the line.
bool IsLastMoveByPromotedBlackPiece(const TChessboard& b) {
    return b.m_LastMove.m_byFrom < 8 && IsPieceFromPromotedBlackPawn(b, b.m_LastMove.m_byTo);
}

}  // namespace

bool IsMateInTwoLadder(TChessboard& b) {
    if (b.m_shPliesLeft <= 1) return IsMateInOne(b);
    // A longer mate than in two does not save the line.
    TChessboard* probe = ShortProbeBoard(b, 3);
    return probe == nullptr || IsMateInTwo(*probe);  // no room: keep the line
}

TRowOutcome MainDiagonalRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const TSearchContext& ctx = f.Context();
    if (!(b.m_nHeuristics & SH_KEEPKINGONTHEEDGE) || ctx.m_byMainDiagonalSquare == 0xFF ||
        !ctx.m_bKeepKingOnEdgeStrict)
        return RowPasses();
    const uint8_t m = TraceSquareThroughMoveChain(b, ctx.m_byMainDiagonalSquare);
    const uint8_t k = b.BlackKingSquare(), t = b.m_LastMove.m_byTo;
    if (m < 64 && !OnOneDiagonal(m, k)) {
        const bool takenBack = IsSquareCapturableByWhitePawn(b, int8_t(t & 7), int8_t(t >> 3)) ||
                               (IsAttackedByWhite(b, t) && !b.IsSquareAttackedByBlack(t & 7, t >> 3));
        if (!takenBack) return IsMateInOneThorough(b) ? RowKeeps() : DoubtfulCut(SH_DONTLEAVEMAINDIAGONAL);
    }
    const TChessboard* p = b.m_pParent;
    if (p != nullptr && p->m_aBoard[t] == WHITE_BISHOP && (t == k || OnOneDiagonal(t, k))) {
        if (!IsAttackedByWhite(b, t)) return DoubtfulCut(SH_DONTLEAVEMAINDIAGONAL);
        if (t == m) return RowPasses();
        return IsMateInTwoLadder(b) ? RowKeeps() : DoubtfulCut(SH_DONTLEAVEMAINDIAGONAL);
    }
    return RowPasses();
}

TRowOutcome SeaSnakeRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const TSearchContext& ctx = f.Context();
    // Inside the short searches the sea-snake lines are their own business.
    if (ctx.m_byShortMateNesting != 0 || ctx.m_byQuickerMateNesting != 0) return RowKeeps();
    const uint8_t t = b.m_LastMove.m_byTo;
    if (b.m_aBoard[t] != BLACK_QUEEN || IsAttackedByWhite(b, t)) return RowPasses();
    if (IsMateInOne(b)) return RowKeeps();
    if (ctx.m_bySeaSnakeExtraMoves == 0) return DoubtfulCut(SH_SEASNAKE);
    return IsMateInTwoLadder(b) ? RowKeeps() : DoubtfulCut(SH_SEASNAKE);
}

TRowOutcome SweepingRookRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    const TChessboard* p = b.m_pParent;
    const uint8_t from = b.m_LastMove.m_byFrom, t = b.m_LastMove.m_byTo;
    if (p == nullptr || p->m_aBoard[from] != BLACK_BISHOP) return RowPasses();
    if (SquareColour(t) == SquareColour(b.BlackKingSquare())) return RowPasses();
    // Back along the line to the bishop's square at its start.
    uint8_t o = from;
    for (const TChessboard* q = p; q != nullptr && q->m_pParent != nullptr; q = q->m_pParent)
        if (q->m_LastMove.m_byTo == o) o = q->m_LastMove.m_byFrom;
    const TChessboard* root = f.Context().m_pLineRootBoard;
    auto ladder = [&] { return IsMateInTwoLadder(b) ? RowKeeps() : DoubtfulCut(SH_SWEEPINGWHITEROOK); };
    if (root != nullptr && root->m_aBoard[o] == BLACK_PAWN) return ladder();  // a promoted bishop
    uint8_t n = NO_SQUARE;
    if (root != nullptr) {
        const uint8_t rk = root->BlackKingSquare();
        const int df = (o & 7) - (rk & 7), dr = (o >> 3) - (rk >> 3);
        if ((df == 0) != (dr == 0) && KingDistance(o, rk) == 1) n = FindDiagonalNeighbourNextToBlackKing(*root, o);
    }
    if (t == o || OnOneDiagonal(t, o) || (n != NO_SQUARE && (t == n || OnOneDiagonal(t, n)))) return RowPasses();
    if (!CanWhiteOccupySquareSafely(b, t & 7, t >> 3)) return ladder();
    return RowPasses();
}

TRowOutcome OneColourRow(TPruneFrame& f) {
    TChessboard& b = f.m_Board;
    if ((b.m_byOneColorPlay & 3) == 0 || !IsLastMoveByPromotedBlackPiece(b)) return RowPasses();
    // A mate in one only prevents the cut: the material tests still run.
    return IsMateInOne(b) ? RowPasses() : DoubtfulCut(SH_ONECOLORPLAYPOSSIBLE);
}
