// Capture rules of the first scoring phase: every capture comes forward by
// the captured piece's reduced value, more when it also takes away the
// white piece that was winning a black figure; a captured white pawn is
// judged by how close it was to promoting.
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/king_zone_counts.h"
#include "engine/predicates/promotion_races.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/winning_captures.h"
#include "engine/predicates/winning_checks.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/ordering/reply_scoring_detail.h"

using namespace core::detail;
using namespace reply_scoring;

namespace {

// K2: the captured white piece was winning a black figure that is safe now.
void ScoreRescuedTarget(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    const TSearchContext& ctx = Context(node);
    const bool ffm = (node.m_nHeuristics & SH_FINDFORCEDMATE) != 0;
    if (a.m_bQuick) return;
    if (ffm && (ctx.m_bFFMPreliminary || ctx.m_bFFMCustom || (!ctx.m_bFFMAddKingZoneCaptures && ctx.m_chFFMLevel < 5)))
        return;
    const uint8_t t = FindWinningCaptureTargetOfPiece(node, To(s));
    if (t > 63 || t == From(s) || node.m_aBoard[t] == BLACK_KING || node.m_aBoard[t] == BLACK_PAWN) return;
    if (ffm && ctx.m_chFFMLevel < 5 && KingDistance(t, node.BlackKingSquare()) > 3) return;
    if (!IsBlackPieceEnPriseOnSquare(*s.m_pReply, t)) s.m_shMajor -= int16_t(ReducedValue(node.m_aBoard[t], node, a, true));
}

// K3: could the white pawn taken on the seventh rank have promoted?
bool CouldPromote(TChessboard& node, uint8_t p) {
    const int f = p & 7;
    const uint8_t push = uint8_t(p + 8);
    bool blackTakes = WithSquareEmptied(node, p, [&] { return CanBlackCaptureOnSquare(node, FileOf(push), 7); });
    if (node.m_aBoard[push] == NO_PIECE && !blackTakes && IsPawnMoveLegal(node, p, push, false)) return true;
    for (const int side : {-1, 1}) {
        if ((side < 0 && f == 0) || (side > 0 && f == 7)) continue;
        const uint8_t c = uint8_t(push + side);
        if (!(node.m_aBoard[c] & COLOUR_BLACK)) continue;
        blackTakes = WithSquareEmptied(node, p, [&] { return CanBlackCaptureOnSquare(node, FileOf(c), 7); });
        if (!blackTakes) {
            if (IsPawnMoveLegal(node, p, c, false)) return true;
            continue;
        }
        // Black takes back: a second white pawn on the same rank two files
        // away also covers the square and Black has at most one taker.
        const bool covered = WithSquareEmptied(node, p, [&] {
            if (!IsSquareCapturableByWhitePawn(node, int8_t(FileOf(c)), 7)) return false;
            const int other = p + 2 * side;
            if (node.m_aBoard[other] != WHITE_PAWN) return false;
            return WithSquareEmptied(node, uint8_t(other), [&] {
                uint8_t list[40];
                return node.ListBlackPiecesCapturingOnSquareWithXRay(FileOf(c), 7, list) <= 1;
            });
        });
        if (covered) return true;
    }
    return false;
}

void ScorePawnCapture(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t to = To(s), tf = FileOf(to), tr = RankOf(to);
    if (tr == 6) {
        // K3.
        if (CouldPromote(node, to)) {
            if (r.m_aPieceCounts[PC_WR] == 0 && r.m_aPieceCounts[PC_WQ] == 0) s.m_shMinor -= 10;
            else if (node.m_aPieceCounts[PC_WQ] == 0) s.m_shMinor -= 6;
        }
    } else {
        // K4.
        if (!(node.m_shSearchFlags & 0x2) && (a.m_bQuick || !CanWhitePawnPromoteSafely(node, int8_t(tf), int8_t(tr))))
            s.m_shMinor += 3;
        if (tr == 5 && !a.m_bQuick && a.m_byNodeFlights == 0 && s.m_byReplyFlights > 0) {
            const uint8_t bk = node.BlackKingSquare();
            bool nearPawn = false;
            for (const int side : {-1, 1})
                if (!nearPawn && OnBoard(tf + side, 6) && node.m_aBoard[SquareOf(tf + side, 6)] == WHITE_PAWN &&
                    KingDistance(SquareOf(tf + side, 6), bk) <= 1)
                    nearPawn = true;
            if (nearPawn && DoesWhitePieceBearOnBlackKingZone(node, FileOf(to), RankOf(to))) {
                s.m_shMajor -= 1;
                if (node.m_nHeuristics & SH_FINDFORCEDMATE) s.m_shMajor -= 1;
                if (a.m_shBlackWeight > a.m_shWhiteWeight) s.m_shMajor -= 1;
            }
        }
    }
    // K5: White without figures.
    if (WhiteFigureCount(node) == 0) {
        const bool counted = a.m_bQuick || node.m_aPieceCounts[PC_WP] == 1 || !CanWhiteCaptureOnSquare(r, tf, tr);
        if (counted) {
            if (a.m_byFreeWhitePawn < 64 && RankOf(a.m_byFreeWhitePawn) == tr) s.m_shMajor -= 1;
            else s.m_shMinor -= 1;
        }
    }
    if (a.m_bQuick) return;
    // K6: the captured pawn could have promoted safely.
    if (CanWhitePawnPromoteSafely(node, int8_t(tf), int8_t(tr))) {
        if (s.m_byMoved == BLACK_KING || s.m_byMoved == BLACK_PAWN) s.m_shMinor -= 2;
        else s.m_shMinor -= CanWhiteCaptureOnSquare(r, tf, tr) ? 1 : 2;
    }
}

}  // namespace

void ScoreCaptures(const TReplyAnalysis& a, TReplyScore& s) {
    if (!Captures(s)) return;
    const int v = ReducedValue(s.m_byCapturedKind, *s.m_pNode, a, false);
    s.m_byCapturedValue = uint8_t(v);
    s.m_shMajor -= int16_t(v);
    ScoreRescuedTarget(a, s);
    // Captures worth 2 or more go on with the heavy-capture rules of the
    // next phase; a white pawn is judged here.
    if (v == 1) ScorePawnCapture(a, s);
}
