// The pawn race: when White must win by promoting its most advanced free
// pawn, replies that take the pawn or tighten Black's hold on its square
// and on the square in front of it are searched first.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "board/geometry.h"
#include "board/detail/rules.h"
#include "engine/predicates/promotion_tests.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/ordering/reply_scoring_detail.h"

using namespace core::detail;
using namespace reply_scoring;

namespace {

// A negative change is applied only when the moved piece is not simply lost
// on its new square.
bool MovedPieceHolds(TReplyScore& s) {
    TChessboard& r = *s.m_pReply;
    const uint8_t t = To(s);
    uint8_t attackers[40], reacher = 0;
    const uint8_t n = r.ListWhiteAttackersOfSquareFlagged(FileOf(t), RankOf(t), attackers);
    if (n == 0) return true;
    if (!r.FindBlackPieceReachingSquare(FileOf(t), RankOf(t), &reacher)) return false;
    return n == 1 && KingDistance(t, s.m_pNode->WhiteKingSquare()) == 1;
}

}  // namespace

void ScorePawnRace(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t w = a.m_byFreeWhitePawn;
    if (!(node.m_shSearchFlags & 0x8) || w >= 64) return;
    const uint8_t front = uint8_t(w + 8);
    const bool frontOnBoard = front < 64;
    if (r.m_aBoard[w] != WHITE_PAWN) {
        if (node.m_aPieceCounts[PC_WP] == 1) {
            s.m_shMajor -= 10;
        } else if (RankOf(w) == 6) {
            const bool guardedRetake = From(s) == front && r.IsSquareAttackedByWhite(FileOf(w), 6);
            if (!guardedRetake) s.m_shMajor -= 5;
        }
        return;
    }
    if (!frontOnBoard) return;
    const bool kingMoves = s.m_byMoved == BLACK_KING;
    int d = 0;
    if (kingMoves || s.m_byMoved == BLACK_KNIGHT) d = KingDistance(To(s), front) - KingDistance(From(s), front);
    const int a0 = r.IsSquareAttackedByBlack(FileOf(w), RankOf(w)) ? 1 : 0;
    bool a1 = WithSquareEmptied(r, w, [&] { return r.IsSquareAttackedByBlackExceptKing(FileOf(front), RankOf(front)); });
    if (!a1 && KingDistance(r.BlackKingSquare(), front) <= 1)
        a1 = (a.m_bFreePawnStepAttacked && !kingMoves) || r.m_chWhiteChecker >= 0 ||
             !IsWhiteKingBesidePawnPath(r, FileOf(w), RankOf(w)) || (!a.m_bQuick && HasBlackCheckNotRefutedByCapture(r));
    const int b0 = a.m_bFreePawnAttacked ? 1 : 0, b1 = a.m_bFreePawnStepAttacked ? 1 : 0;
    const int m = int8_t(d + 4 * (2 * (b1 - (a1 ? 1 : 0)) + b0 - a0));
    if (m >= 0 || MovedPieceHolds(s)) s.m_shMinor += int16_t(m);
}
