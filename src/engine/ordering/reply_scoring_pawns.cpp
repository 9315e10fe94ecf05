// Black pawns in the reply scoring: the capturable pawns judged again after
// the reply, and the rules for a reply by a pawn (a pawn that can still run
// to the first rank comes forward, most of all one on the second rank with
// the promotion square free).
#include <cstdint>
#include <cstdlib>

#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/discovered_captures.h"
#include "engine/predicates/king_neighbourhood_material.h"
#include "board/detail/rules.h"
#include "engine/predicates/promotion_races.h"
#include "engine/predicates/reach_and_region.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_queen_guard_check.h"
#include "engine/predicates/winning_checks.h"
#include "engine/run/run_problem_fields.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/ordering/reply_scoring_detail.h"

using namespace core::detail;
using namespace reply_scoring;

namespace {

bool BlackPawnBelow(const TSmallSquareList& list, int rank) {
    for (uint8_t i = 0; i < list.m_byCount; ++i)
        if (RankOf(list.m_aSquares[i]) < rank) return true;
    return false;
}

// Rule 3 with search flag 0x2 clear, a pawn on the second rank before a
// free promotion square q: is the run worth searching first?
void ScoreSecondRankRun(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t t = To(s), q = uint8_t(t - 8), qf = FileOf(q);
    const bool attacked = r.IsSquareAttackedByWhite(FileOf(t), RankOf(t));
    const bool defended = attacked && r.IsSquareAttackedByBlack(FileOf(t), RankOf(t));

    // A hanging pawn, or a promotion square White covers and Black does
    // not, goes straight to the defence of the promotion square.
    if (!attacked || defended) {
        const bool covered = r.IsAttackedByWhiteWithSquareLifted(qf, 0, t);
        if (!covered || r.IsSquareAttackedByBlackIgnoringSquare(qf, 0, t)) {
            bool counted = false;
            const bool besideFree = (qf == 0 || !(node.m_aBoard[q - 1] & COLOUR_WHITE)) &&
                                    (qf == 7 || !(node.m_aBoard[q + 1] & COLOUR_WHITE));
            const bool confined = node.m_nHeuristics & (SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE);
            if (!a.m_bShort && besideFree && (WhiteFigureCount(r) > 1 || !confined)) {
                const int n = RateWinnableBlackPiecesNearSquare(r, q);
                if (n != 0) {
                    s.m_shMajor += int16_t(n - 1);
                    counted = true;
                }
            }
            if (!counted) {
                s.m_shMinor -= node.m_aPieceCounts[PC_BQ] ? 3 : 6;
                if (attacked || covered) s.m_shMinor += 1;
            }
        }
    }
    if (a.m_bShort) return;
    // The defence of the promotion square under SH_SAVEQUEEN/ROOK.
    if (!(node.m_nHeuristics & SH_SAVEQUEENROOK) || IsBlackPieceEnPriseOnSquare(r, t)) return;
    if (!defended) {
        // An unattacked pawn asks the queen only when Black does not guard it.
        const bool ask = attacked || !r.IsSquareAttackedByBlack(FileOf(t), RankOf(t));
        if (ask && CanWhiteQueenCheckGuardingSquare(r, t)) return;
    }
    uint8_t reachers[40];
    const uint8_t n = ListBlackNonKingPiecesReachingSquare(r, qf, 0, reachers);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t sq = reachers[i] & 63;
        if (r.IsSquareAttackedByBlack(FileOf(sq), RankOf(sq))) {
            s.m_shMajor -= 7;
            return;
        }
    }
}

}  // namespace

void ScorePawnReply(const TReplyAnalysis& a, TReplyScore& s) {
    if (s.m_byMoved != BLACK_PAWN) return;
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const uint8_t from = From(s), t = To(s);
    const int rank = RankOf(t), file = FileOf(t);
    // Rules 1 to 3: a pawn that can still run to the first rank.
    if (r.m_shPliesLeft / 2 >= rank + 1 && rank != 0) {
        bool blocked = false;
        if (!a.m_bPawnCapture) {
            for (int k = rank - 1; k >= 0 && !blocked; --k) {
                const uint8_t man = r.m_aBoard[SquareOf(file, k)];
                blocked = (man & COLOUR_WHITE) || man == BLACK_PAWN;
            }
        }
        if (blocked) {
            if (a.m_byWhiteFigures + a.m_byBlackFigures < 3) s.m_shMinor += 4;
        } else if (node.m_shSearchFlags & 0x2) {
            if (a.m_bShort || !a.m_bPawnCapture) s.m_shMajor -= 1;
            else if (BlackPawnBelow(a.m_FlaggedPawns, rank) || BlackPawnBelow(a.m_CapturablePawns, rank)) s.m_shMinor -= 3;
            else s.m_shMajor -= 1;
            if (from - t == 16) s.m_shMinor -= 1;
            if (rank == 1) {
                s.m_shMinor -= 2;
                if (!a.m_bShort && node.m_aBoard[t - 8] == NO_PIECE && r.IsSquareAttackedByBlack(uint8_t(file), 1) &&
                    r.IsSquareAttackedByBlack(uint8_t(file), 0))
                    s.m_shMajor -= 4;
            }
        } else {
            s.m_shMinor -= rank <= 2 ? 2 : 1;
            if (rank != 1 || node.m_aBoard[t - 8] != NO_PIECE) {
                if (!a.m_bShort && EvaluateWhiteCaptureOnSquare(r, uint8_t(file), uint8_t(rank)) != 0) s.m_shMinor -= 1;
            } else {
                ScoreSecondRankRun(a, s);
            }
        }
    }
    // Rule 4: a pawn leaves the black king's side.
    const uint8_t bk = node.BlackKingSquare();
    if (KingDistance(from, bk) == 1 && KingDistance(t, bk) > 1 && !r.IsSquareAttackedByWhite(FileOf(from), RankOf(from))) {
        if (!a.m_bQuick && Material(r, true) < Material(r, false) && a.m_byNodeFlights >= 3) {
            s.m_shMinor -= 1;
        } else {
            s.m_shMajor -= 1;
            if (!HasBlackKingFlightFromSquare(node, FileOf(bk), RankOf(bk))) s.m_shMajor -= 1;
        }
    }
    // Rules 5 to 7.
    if (from - t == 16 && !a.m_bPawnCapture && node.m_byPass < 2 && !SafeModeOf(node))
        s.m_shMinor += 2;
    if ((node.m_shSearchFlags & 0x200) && file == rank) s.m_shMajor -= 1;
    const uint8_t last = node.m_LastMove.m_byTo;
    if (last < 64 && node.m_aBoard[last] == WHITE_KING && a.m_byWhiteFigures >= 3 && a.m_byBlackFigures >= 3)
        s.m_shMinor += 1;
}

void ScoreCapturablePawnsAgain(const TReplyAnalysis& a, TReplyScore& s) {
    if (a.m_CapturablePawns.m_byCount == 0 || !a.m_bCodesValid) return;
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const bool pawnMoved = s.m_byMoved == BLACK_PAWN;
    // With strict captures a capture that loses the capturer is none.
    auto strict = [&](int code) { return code == 1 && a.m_bStrictCapture ? 0 : code; };
    for (uint8_t i = 0; i < a.m_CapturablePawns.m_byCount; ++i) {
        const uint8_t p = a.m_CapturablePawns.m_aSquares[i];
        uint8_t sq = p;
        if (From(s) == p) {
            sq = To(s);
            if (RankOf(sq) == 0) continue;  // promoted
        }
        const uint8_t f = FileOf(sq), rk = RankOf(sq);
        const int t = strict(CanWhiteCaptureOnSquare(r, f, rk) ? (CanWhiteOccupySquareSafely(r, f, rk) ? 2 : 1) : 0);
        s.m_shMinor += int16_t(2 * (t - strict(a.m_aPawnCodes[i])));
        if (pawnMoved) continue;
        // A piece that blocks the pawn, or frees it.
        const uint8_t front = uint8_t(sq - 8);
        const bool emptyBefore = node.m_aBoard[front] == NO_PIECE, emptyAfter = r.m_aBoard[front] == NO_PIECE;
        s.m_shMinor += int16_t(2 * (int(emptyBefore) - int(emptyAfter)));
        if (t != 0 || rk != 1 || !emptyBefore || !emptyAfter) continue;
        if (r.m_shPliesLeft <= 24 && Material(r, true) <= Material(r, false)) continue;
        bool diagonalFree = true;
        for (const int side : {-1, 1})
            if (OnBoard(f + side, 0) && (node.m_aBoard[SquareOf(f + side, 0)] & COLOUR_WHITE)) diagonalFree = false;
        if (!diagonalFree) continue;
        // The reply newly guards the promotion square White could take on.
        if (CanWhiteCaptureOnSquareWithPieceLifted(node, f, 0, sq) && !CanBlackCaptureOnSquareWithSquareLifted(node, f, 0, sq) &&
            CanBlackCaptureOnSquare(r, f, 0))
            s.m_shMinor -= 2;
    }
}
