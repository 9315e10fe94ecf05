// Square and line geometry of the white-move analysis.
#include "engine/analysis/square_lines.h"

#include <cstdlib>

#include "board/detail/rules.h"
#include "board/geometry.h"

using namespace core::detail;

void ListCommonNeighbourSquares(uint8_t a, uint8_t b, TSmallSquareList& out) {
    out.Clear();
    const int fa = FileOf(a), ra = RankOf(a), fb = FileOf(b), rb = RankOf(b);
    const int df = std::abs(fa - fb), dr = std::abs(ra - rb);
    const int mf = (fa + fb) / 2, mr = (ra + rb) / 2;
    auto add = [&](int f, int r) { out.AddUnique(SquareOf(unsigned(f), unsigned(r))); };
    if (df == 2 && dr == 2) {
        add(mf, mr);
    } else if (df == 2 && dr == 1) {
        // With a1 and c2 the middle file is b, and the shared squares are b1 and b2, one on each
        // rank.
        add(mf, ra);
        add(mf, rb);
    } else if (df == 2 && dr == 0) {
        // On an edge rank one of the three would fall off the board: a1 and c1 share only b2 and
        // b1.
        if (ra < 7) add(mf, ra + 1);
        add(mf, ra);
        if (ra > 0) add(mf, ra - 1);
    } else if (df == 1 && dr == 2) {
        add(fa, mr);
        add(fb, mr);
    } else if (df == 0 && dr == 2) {
        if (fa > 0) add(fa - 1, mr);
        add(fa, mr);
        if (fa < 7) add(fa + 1, mr);
    } else {
        // Pairs closer than two steps: every square next to both, a1 upward.
        for (int q = 0; q < 64; ++q)
            if (q != a && q != b && KingDistance(uint8_t(q), a) == 1 && KingDistance(uint8_t(q), b) == 1)
                out.AddUnique(uint8_t(q));
    }
}

// The list carries piece kinds here instead of squares, and stays empty when the low bits name no
// promotion piece.
void ListAlternativePromotionKinds(uint8_t promotion, TSmallSquareList& out) {
    out.Clear();
    const uint8_t kind = promotion & KIND_MASK;
    if (kind != KIND_BISHOP && kind != KIND_ROOK && kind != KIND_QUEEN && kind != KIND_KNIGHT) return;
    for (const uint8_t k : {KIND_BISHOP, KIND_ROOK, KIND_QUEEN, KIND_KNIGHT})
        if (k != kind) out.m_aSquares[out.m_byCount++] = k;
}

// Compacts in place, so entries past the returned count are leftovers. A move onto s itself has
// distance 0 and goes too.
uint8_t RemoveMovesNearSquare(TMove* moves, uint8_t count, uint8_t from, uint8_t s) {
    uint8_t kept = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const TMove& m = moves[i];
        if (m.m_byFrom == from && KingDistance(m.m_byTo, s) <= 1) continue;
        moves[kept++] = m;
    }
    return kept;
}

// Only the target of m is used and nothing is played here, so lines are open or blocked as on the
// board passed in.
bool IsBlackLinePieceBehindSquare(const TChessboard& board, TMove m, uint8_t k) {
    const uint8_t t = m.m_byTo;
    if (t == k || !AreSquaresAligned(t, k) || !IsPathClear(board, t, k)) return false;
    const int df = SignOf(FileOf(k) - FileOf(t)), dr = SignOf(RankOf(k) - RankOf(t));
    const int s = FirstOccupied(board, FileOf(k), RankOf(k), df, dr);
    if (s < 0) return false;
    // Both bits of the mask must be set, hence the comparison with the mask and not with zero. A
    // target a1 with k on c3 gives the step +1, +1, so the diagonal mask 0x84 applies.
    const uint8_t mask = (df == 0 || dr == 0) ? 0x88 : 0x84;
    return (board.m_aBoard[s] & mask) == mask;
}

bool CanRouteStepNextToSquare(const TChessboard& board, const uint8_t* route, int8_t n, uint8_t t) {
    for (int i = 0; i < n; ++i) {
        const uint8_t r = route[i];
        const int d = KingDistance(r, t);
        if (d <= 1) return true;
        // The detour needs a further route square after this one; the last square counts only when
        // it is itself within one step of t.
        if (i + 1 < n && d == 2) {
            TSmallSquareList common;
            ListCommonNeighbourSquares(r, t, common);
            for (int j = 0; j < common.m_byCount; ++j) {
                const uint8_t q = common.m_aSquares[j];
                // A black piece on the square does not rule it out; a white one does. Attacks are
                // read from the board as it stands, with no route step played.
                if (!(board.m_aBoard[q] & COLOUR_WHITE) && !board.IsSquareAttackedByBlack(FileOf(q), RankOf(q))) return true;
            }
        }
    }
    return false;
}
