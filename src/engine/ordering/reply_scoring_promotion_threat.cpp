// White's pawns on the seventh rank in the reply scoring: can one promote
// at once, safely, after the reply? A reply that stops the node's promotion
// comes far forward; one that allows a promotion goes back.
#include <cstdint>
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/trapped_piece_tests.h"
#include "board/detail/rules.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/winning_checks.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/ordering/reply_scoring_detail.h"

using namespace core::detail;
using namespace reply_scoring;

namespace {

// Black takes back on t with the pawn on p lifted.
bool BlackRetakes(TChessboard& b, int p, int t) {
    return WithSquareEmptied(b, uint8_t(p), [&] { return CanBlackCaptureOnSquare(b, FileOf(t), RankOf(t)); });
}

// The pawn on p promotes by taking the checker (White in check).
bool PromotesTakingTheChecker(TChessboard& b, int p) {
    const int c = b.m_chWhiteChecker, f = p & 7;
    if (c == 64 || c < 56) return false;
    if (!((f > 0 && c == p + 7) || (f < 7 && c == p + 9))) return false;
    if (BlackRetakes(b, p, c)) return false;
    return IsPawnMoveLegal(b, p, c, false);
}

// A capture promotion Black can answer still counts when a second white
// pawn retakes and Black has at most one taker.
bool SupportedCapture(TChessboard& b, int p, int t) {
    const int side = (t & 7) - (p & 7);
    return WithSquareEmptied(b, uint8_t(p), [&] {
        if (!IsSquareCapturableByWhitePawn(b, int8_t(FileOf(t)), int8_t(RankOf(t)))) return false;
        const int other = p + 2 * side;
        if ((p & 7) + 2 * side < 0 || (p & 7) + 2 * side > 7 || b.m_aBoard[other] != WHITE_PAWN) return false;
        return WithSquareEmptied(b, uint8_t(other), [&] {
            uint8_t list[40];
            return b.ListBlackPiecesCapturingOnSquareWithXRay(FileOf(t), RankOf(t), list) <= 1;
        });
    });
}

bool PromotesSafely(TChessboard& b, int p) {
    const int f = p & 7;
    if (b.m_aBoard[p + 8] == NO_PIECE && !BlackRetakes(b, p, p + 8) && IsPawnMoveLegal(b, p, p + 8, false)) return true;
    for (const int side : {-1, 1}) {
        if ((side < 0 && f == 0) || (side > 0 && f == 7)) continue;
        const int t = p + 8 + side;
        if (!(b.m_aBoard[t] & COLOUR_BLACK)) continue;
        if (!BlackRetakes(b, p, t)) {
            if (IsPawnMoveLegal(b, p, t, false)) return true;
            continue;
        }
        if (SupportedCapture(b, p, t)) return true;
    }
    return false;
}

bool GuardedCheckBranch(TChessboard& b, int p) {
    const int f = p & 7;
    if (b.m_chWhiteChecker < 0 || std::abs(int(b.m_byBlackKingFile) - f) > 2 || b.m_byBlackKingRank < 5) return false;
    return !b.IsAttackedByWhiteWithSquareLifted(uint8_t(f), 7, uint8_t(p));
}

}  // namespace

uint8_t FindSafelyPromotingWhitePawn(TChessboard& b, bool guarded) {
    for (int p = 48; p < 56; ++p) {
        if (b.m_aBoard[p] != WHITE_PAWN) continue;
        const bool checkBranch = guarded ? GuardedCheckBranch(b, p) : b.m_chWhiteChecker >= 0;
        if (checkBranch ? PromotesTakingTheChecker(b, p) : PromotesSafely(b, p)) return uint8_t(p);
    }
    return NO_SQUARE;
}

void ScorePromotionThreat(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& node = *s.m_pNode;
    TChessboard& r = *s.m_pReply;
    const int P = a.m_byWhitePromotionPawn;
    const bool noQueen = r.m_aPieceCounts[PC_WQ] == 0;
    if (P == 0) {
        if (a.m_bQuick) return;
        if (FindSafelyPromotingWhitePawn(r, false) != NO_SQUARE) {
            s.m_shMajor += noQueen ? 2 : 1;
            return;
        }
        if (!a.m_bShort && r.m_chWhiteChecker == To(s) && CanSideToMoveWinLastMovedPiece(r) &&
            HasWhiteCheckingCaptureOnSquare(r, To(s)) && FindSafelyPromotingWhitePawn(r, true) != NO_SQUARE)
            s.m_shMajor += 1;
        return;
    }
    if (FindSafelyPromotingWhitePawn(r, false) != NO_SQUARE) return;
    // Does a check delay the promotion only?
    bool delayed = false;
    const int c = r.m_chWhiteChecker;
    if (To(s) != P && r.m_aBoard[P + 8] == NO_PIECE && IsPawnMoveLegal(r, P, P + 8, false) && c >= 0 && c != 64 &&
        HasWhiteCheckingCaptureOnSquare(r, uint8_t(c)))
        delayed = FindSafelyPromotingWhitePawn(r, true) != NO_SQUARE;
    // A single guard of the promotion square that White takes with check.
    const uint8_t promotion = uint8_t(56 + (P & 7));
    uint8_t guards[40];
    const uint8_t n = KingDistance(r.WhiteKingSquare(), promotion) == 1
                          ? ListReachersOfBackRankSquareA(r, promotion, uint8_t(P), guards)
                          : ListReachersOfBackRankSquareB(r, promotion, uint8_t(P), guards);
    if (n == 1 && HasWhiteCheckingCaptureOnSquare(r, guards[0] & 63)) return;
    if (delayed) return;
    int d = (node.m_shSearchFlags & 0x2) || a.m_byWhiteFigures <= 1 ? -6 : -4;
    if (node.m_shPliesLeft >= 19) s.m_shMinor -= 2;
    if (node.m_nHeuristics & (SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE)) {
        d -= 1;
        if (a.m_byWhiteFigures <= 2) d -= 2;
    }
    if (node.m_nHeuristics & SH_SAVEQUEENROOK) d -= 7;
    d -= noQueen ? 2 : 1;
    s.m_shMajor += int16_t(d);
}
