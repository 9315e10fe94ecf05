// Scoring by where the reply lands: a capture on a square White cannot
// safely contest while the black king is on the edge, a piece stepping
// beside its own king, a promotion (and whether the new piece survives),
// and a running black pawn of the flagged list. The check rule of a
// promotion can settle the node, so the ordering frame applies it.
#include <cstdint>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/promotion_races.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/uncapturable_checks.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/ordering/reply_scoring_detail.h"
#include "engine/predicates/check_answers.h"

using namespace core::detail;
using namespace reply_scoring;

namespace {

bool KingOnEdge(const TChessboard& b) { return (b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0; }

}  // namespace

void ScoreSafeCaptureSquare(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    if (!Captures(s) || a.m_bShort || !(node.m_shSearchFlags & 0x2)) return;
    if (!KingOnEdge(node) || !KingOnEdge(r) || s.m_byReplyFlights < 3) return;
    const int captured = ReducedValue(s.m_byCapturedKind, node, a, false);
    if (r.m_aPieceCounts[PC_WR] + r.m_aPieceCounts[PC_WQ] != 0 && captured < 3) return;
    if (!CanWhiteOccupySquareSafely(r, FileOf(To(s)), RankOf(To(s)))) s.m_shMajor -= 3;
}

void ScoreStepBesideKing(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    if (s.m_byMoved == BLACK_KING) return;
    const uint8_t bk = node.BlackKingSquare();
    if (KingDistance(To(s), bk) > 1 || KingDistance(From(s), bk) <= 1) return;
    if (node.m_aBoard[To(s)] != NO_PIECE && To(s) != From(s)) return;
    if (a.m_bShort || Material(r, true) > Material(r, false) || s.m_byReplyFlights < 2 ||
        HasWhiteCheckWithUncapturableCheckerQuick(r) != 0)
        s.m_shMinor += 1;
}

bool ScorePromotion(const TReplyAnalysis& a, TReplyScore& s) {
    const uint8_t kind = s.m_Move.PromotionKind();
    if (kind == 0) return false;
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const int16_t savedMinor = s.m_shMinor;
    const uint8_t tf = FileOf(To(s)), tr = RankOf(To(s));
    s.m_shMinor -= 2;
    // The promotion attack value; in short mode it is not computed and
    // counts as minus one, so every test for at most 0 passes.
    const int attack = a.m_bShort ? -1 : (r.IsSquareAttackedByWhite(tf, tr) ? 1 : 0);
    if (attack == 1 && !r.IsSquareAttackedByBlack(tf, tr)) {
        // The new piece is lost unless White could already take the pawn.
        if (!CanWhiteCaptureOnSquare(node, FileOf(From(s)), RankOf(From(s))) && CanWhiteTakeOnSquareWithCheck(r, tf, tr))
            s.m_shMinor = savedMinor;
        if (kind == KIND_QUEEN) s.m_shMinor -= 1;
        return false;
    }
    const uint32_t mask = node.m_nHeuristics;
    if (kind == KIND_QUEEN) {
        s.m_shMajor -= (node.m_shSearchFlags & 0x2) || a.m_byWhiteFigures <= 1 ? 6 : 4;
        if (node.m_shPliesLeft >= 19) s.m_shMinor -= 2;
        if ((mask & (SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE)) && attack <= 0) {
            s.m_shMajor -= 1;
            if (a.m_byWhiteFigures <= 2) s.m_shMajor -= 2;
        }
        if (mask & SH_SAVEQUEENROOK) s.m_shMajor -= 7;
    } else {
        s.m_shMajor -= int16_t(ReducedValue(kind, node, a, true));
        if ((mask & SH_DONTLETPROMOTEDFIGUREMOVE) && attack <= 0) s.m_shMinor -= 2;
    }
    return true;
}

bool IsCheckingPromotionProbeCase(const TReplyScore& s) {
    return GivesCheck(s) && s.m_pNode->m_shPliesLeft >= 13 && CountWhiteKingFlightSquares(*s.m_pReply) <= 2;
}

void ScoreRunningFlaggedPawn(const TReplyAnalysis& a, TReplyScore& s) {
    if (a.m_bShort || a.m_FlaggedPawns.m_byCount == 0 || s.m_byMoved == BLACK_KING) return;
    TChessboard& r = *s.m_pReply;
    if (HasListedRunningBlackPawn(r, a.m_FlaggedPawns) && !CanSideToMoveWinLastMovedPiece(r)) s.m_shMinor -= 1;
}
