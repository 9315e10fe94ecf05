/*
 * Goes through White's legal checks for one by the single queen that lands on the given square or
 * sees it along a clear line. A check that passes the tests on the current board is played on the
 * next ply's board to see whether Black can take the queen, and then the black king's distance
 * from the square decides. The queen's square must be current before the loop, because moves are
 * matched to the queen by it.
 */
#include "engine/predicates/white_queen_guard_check.h"

#include "engine/predicates/detail/free_to_capture.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/run/search_context.h"
#include "engine/bookkeeping/make_move.h"
#include "engine/predicates/white_checks.h"

using namespace core::detail;

namespace {

bool SeesAlongLine(const TChessboard& b, int from, int to) {
    const int df = FileOf(unsigned(to)) - FileOf(unsigned(from)), dr = RankOf(unsigned(to)) - RankOf(unsigned(from));
    if (from == to || !(df == 0 || dr == 0 || df == dr || df == -dr)) return false;
    return IsPathClear(b, from, to);
}

// The queen's check played on the next ply's board: accepted, and Black can
// take on `square` only with the king where White does not guard it.
bool QueenStandsSafely(TChessboard& b, const TMove& m, uint8_t square) {
    TChessboard* child = PrepareChild(b);
    // With no board for the next ply, or with the move refused, the check counts as failed.
    if (!child) return false;
    TMove played = m;
    if (!MakeWhiteMove(*child, played)) return false;
    const uint8_t f = FileOf(square), r = RankOf(square);
    uint8_t found;
    if (child->FindBlackNonKingPieceCapturingOnSquare(f, r, &found)) return false;
    return KingDistance(child->BlackKingSquare(), square) > 1 || child->FindWhitePieceAttackingSquare(f, r, &found);
}

}  // namespace

bool CanWhiteQueenCheckGuardingSquare(TChessboard& b, uint8_t t) {
    if (b.m_aPieceCounts[PC_WQ] != 1) return false;
    if (!b.m_bPieceSquaresTracked) {
        const int q = FirstSquareHolding(b, WHITE_QUEEN);
        b.m_byWhiteQueenSquare = q < 0 ? NO_SQUARE : uint8_t(q);
    }
    const uint8_t q = b.m_byWhiteQueenSquare;
    if (q >= 64) return false;
    TMove checks[WHITE_CHECKS_ROOM];
    const uint8_t n = b.FilterLegalWhiteMoves(checks, GenerateWhiteChecks(b, checks));
    const uint8_t bk = b.BlackKingSquare();
    for (uint8_t i = 0; i < n; ++i) {
        const TMove m = checks[i];
        if (m.m_byFrom != q) continue;
        const uint8_t to = m.m_byTo;
        // Landing on the square itself settles the answer either way, with no distance test.
        if (to == t) return QueenStandsSafely(b, m, t);
        if (!SeesAlongLine(b, to, t) || !IsPathClear(b, bk, to)) continue;
        if (!IsWhitePieceFreeToCapture(b, q, to)) continue;
        if (!QueenStandsSafely(b, m, to)) continue;
        // Beyond distance 2 the king cannot get next to the square in one move. At exactly 2 White
        // must attack the squares between: king on g8 and square e8 share f8 and f7. A closer king
        // rules this check out.
        const int k = KingDistance(bk, t);
        if (k > 2) return true;
        if (k == 2 && AreCommonNeighbourSquaresWhiteAttacked(b, FileOf(t), RankOf(t), FileOf(bk), RankOf(bk))) return true;
    }
    return false;
}
