// Captures of a white piece of some weight: a capture that leaves White
// without the pieces it needs to mate comes forward, unless a white pawn on
// the seventh rank is about to promote and restore the balance.
#include <cstdint>

#include "engine/predicates/black_defence.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/line_mobility.h"
#include "engine/predicates/promotion_races.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/ordering/reply_scoring_detail.h"

using namespace core::detail;
using namespace reply_scoring;

namespace {

// The promotion threat is asked at most once per reply: rule 6 reuses what
// rule 5 found.
enum class TThreat : uint8_t { Unknown, None, Threat };

TThreat PromotionThreat(TChessboard& reply) {
    return FindSafelyPromotingWhitePawn(reply, false) < 64 ? TThreat::Threat : TThreat::None;
}

// Rules 1 to 4, for a captured value of 3 or more.
void ScoreHeavyLoss(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t* pc = node.m_aPieceCounts;
    const bool ffm = (node.m_nHeuristics & SH_FINDFORCEDMATE) != 0;
    const int heavy = pc[PC_WR] + pc[PC_WQ];
    const int kind = s.m_byCapturedKind & 0x1F;
    if (ffm) {
        // White's queen, or its last heavy piece, taken while no pawn can
        // promote in its place.
        if (kind == KIND_QUEEN && PromotionThreat(r) == TThreat::None) {
            s.m_shMajor -= 11;
            return;
        }
        if (kind == KIND_ROOK && heavy == 1 && PromotionThreat(r) == TThreat::None) {
            s.m_shMajor -= pc[PC_WP] != 0 || pc[PC_WB] + pc[PC_WN] >= 2 ? 7 : 11;
            return;
        }
    }
    if (heavy == 1) {
        s.m_shMinor -= ffm ? 6 : 2;
        if (pc[PC_WP] == 0 && pc[PC_WB] + pc[PC_WN] <= 1) s.m_shMajor -= 11;
        return;
    }
    if (pc[PC_BR] + pc[PC_BQ] == 0) return;
    s.m_shMinor -= 2;
    const int white = Material(r, true);
    const int black = int(Material(r, false)) - AnalyzeSeventhRankWhitePawns(r);
    if (black > white) {
        s.m_shMajor -= 2;
        if (!a.m_bQuick && CanBlackPawnPromoteNow(r)) s.m_shMajor -= 1;
    }
}

}  // namespace

void ScoreHeavyCapture(const TReplyAnalysis& a, TReplyScore& s) {
    if (!Captures(s) || s.m_byCapturedValue < 2) return;
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    if (s.m_byCapturedValue >= 3) ScoreHeavyLoss(a, s);
    // Rule 5: the material won counts only when no pawn promotes back.
    TThreat threat = TThreat::Unknown;
    const uint32_t mask = node.m_nHeuristics;
    if ((node.m_shSearchFlags & 0x100) ||
        ((mask & (SH_ASSERTBLACKKINGSURROUNDED | SH_FINDFORCEDMATE)) && a.m_byBlackFigures > 3 &&
         BlackFigureMaterial(node) > WhiteFigureMaterial(node))) {
        threat = PromotionThreat(r);
        if (threat == TThreat::None) s.m_shMajor -= s.m_byCapturedValue;
    }
    // Rule 6: a capture near a surrounded king while White is short of figures.
    if ((mask & SH_ASSERTBLACKKINGSURROUNDED) && a.m_byWhiteFigures <= 3 &&
        KingDistance(To(s), node.BlackKingSquare()) <= 2) {
        if (threat == TThreat::Unknown) threat = PromotionThreat(r);
        if (threat == TThreat::None) s.m_shMajor -= 5;
    }
}
