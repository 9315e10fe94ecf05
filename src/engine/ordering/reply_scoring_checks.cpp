// Scoring of a reply that checks White: most checks come forward, weighed
// by what White can do against them (take the checker, interpose, lose a
// figure skewered behind its king); the discovered-check flag is left for
// the later phases.
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/check_answers.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/line_mobility.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/ordering/reply_ordering_king_zone.h"
#include "engine/ordering/reply_ordering_lines.h"
#include "engine/predicates/winning_checks.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/ordering/reply_scoring_detail.h"
#include "engine/bookkeeping/make_move.h"

using namespace core::detail;
using namespace reply_scoring;

namespace {

// C1: the kind of check. False when the rest of the check rules are skipped.
bool ScoreKindOfCheck(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    if (a.m_bSecondSweep) {
        s.m_shMajor -= 15;
        return false;
    }
    if (s.m_Move.PromotionKind() == KIND_KNIGHT) {
        s.m_shMinor -= 2;
    } else if (node.m_shSearchFlags & 0x2) {
        s.m_shMajor -= 3;
        if (s.m_byMoved == BLACK_QUEEN) s.m_shMinor -= 1;
    } else if (node.m_shPliesLeft > 19 && CanSideToMoveWinLastMovedPiece(r)) {
        const bool takesWithCheck = HasWhiteCheckingCaptureOnSquare(r, To(s));
        if (node.m_chBlackChecker >= 0 && a.m_shBlackWeight > a.m_shWhiteWeight && takesWithCheck) {
            s.m_shMinor += 1;
        } else {
            s.m_shMinor += int16_t(ReducedValue(s.m_byMoved, node, a, true) - 5);
            if (takesWithCheck) s.m_shMinor += 1;
        }
    } else {
        s.m_shMinor -= 6;
    }
    return true;
}

// C2: a discovered check by a moved piece White cannot simply take.
void ScoreDiscoveredCheck(TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t to = To(s);
    s.m_bDiscoveredCheck = r.m_chWhiteChecker != to;
    if (s.m_bDiscoveredCheck && KingDistance(to, r.WhiteKingSquare()) <= 1 && !r.IsSquareAttackedByBlack(FileOf(to), RankOf(to)))
        s.m_bDiscoveredCheck = false;
    if (!s.m_bDiscoveredCheck || WhiteFigureCount(node) > 2) return;
    const TReplyAnalysis none{};
    if (Captures(s)) s.m_shMinor -= int16_t(ReducedValue(s.m_byCapturedKind, node, none, false));
    // The moved piece hits White's queen (or rook) while the king is in
    // check: the figure is lost.
    const uint8_t q = FindWhiteQueenOrRookSquare(r);
    if (q < 64 && DoesPieceAttackSquare(r, q, to)) s.m_shMajor -= int16_t(ReducedValue(node.m_aBoard[q], node, none, false));
}

// C3: a figure skewered behind the white king. Returns its square (255 none).
uint8_t ScoreSkewer(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t skewered = FindSkeweredWhitePiece(r);
    if (skewered == NO_SQUARE || CanWhiteInterposeOnCheckLine(r)) return skewered;
    const int w = WhiteFigureCount(r);
    const int extra = w <= 2 ? 1 : 0;
    const uint8_t c = CheckerSquare(s);
    const uint8_t cf = FileOf(c), cr = RankOf(c);
    if (KingDistance(c, r.WhiteKingSquare()) > 1) {
        if (!r.IsSquareAttackedByWhite(cf, cr)) s.m_shMajor -= int16_t(1 + extra);
        return skewered;
    }
    uint8_t list[40];
    const uint8_t total = r.ListWhiteAttackersOfSquarePinFlagged(cf, cr, list);
    int n = total;
    if (total > 1) {
        n = 0;
        for (uint8_t i = 0; i < total; ++i) n += list[i] < 64;
    }
    const bool defended = r.IsSquareAttackedByBlack(cf, cr);
    if (n == 0 || (n == 1 && defended)) {
        s.m_shMajor -= int16_t(1 + extra);
    } else if (n == 1) {
        // The king takes the checker; can a black knight then get at the
        // skewered figure near the king?
        const uint8_t behind = node.m_aBoard[skewered];
        const bool worth = behind == WHITE_ROOK || behind == WHITE_QUEEN || WhiteFigureCount(node) <= 2;
        if (node.m_aPieceCounts[PC_BN] == 0 || !worth) return skewered;
        TChessboard* after = PrepareChild(r);
        if (after == nullptr) return skewered;
        TMove step{r.WhiteKingSquare(), c, 0, 0};
        MakeWhiteMove(*after, step);
        if (CanBlackKnightReachSquareNearWhiteKing(*after, skewered)) {
            s.m_shMajor -= int16_t(1 + extra);
            s.m_shMajor -= int16_t(ReducedValue(r.m_aBoard[c], node, a, true));
        }
    }
    return skewered;
}

}  // namespace

void ScoreCheckingReply(const TReplyAnalysis& a, TReplyScore& s) {
    if (!GivesCheck(s) || !ScoreKindOfCheck(a, s)) return;
    ScoreDiscoveredCheck(s);
    if (a.m_bQuick) return;
    TChessboard& r = *s.m_pReply;
    const uint8_t skewered = ScoreSkewer(a, s);
    // C4: a strong Black's checking piece that White cannot simply take.
    if (a.m_bBlackStrength) {
        const uint8_t to = To(s), tf = FileOf(to), tr = RankOf(to);
        const bool target = skewered != NO_SQUARE || HasBlackPieceUsableTarget(r, to);
        const bool safe = !IsSquareCapturableByWhitePawn(r, int8_t(tf), int8_t(tr)) &&
                          (!r.IsSquareAttackedByWhite(tf, tr) || r.IsSquareAttackedByBlackExceptKing(tf, tr));
        if (target && safe) s.m_shMajor -= 5;
    }
    // C5: the white king keeps a flight.
    if (!a.m_bShort && HasWhiteKingFlightSquareFiltered(r)) s.m_shMajor += 2;
}
