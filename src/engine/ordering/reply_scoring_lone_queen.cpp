// Attacks on White's lone queen: a reply whose piece attacks the queen from
// a square White cannot simply win comes forward, far forward when White has
// too little besides the queen to hold on; a check on top counts once more
// when the queen cannot answer it. Last, a reply that opens a black line
// piece's line onto the queen.
#include <cstdint>
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/discovered_captures.h"
#include "engine/predicates/last_move_lines.h"
#include "engine/predicates/promotion_threats.h"
#include "engine/predicates/winning_captures.h"
#include "engine/ordering/reply_scoring.h"
#include "engine/ordering/reply_scoring_detail.h"

using namespace core::detail;
using namespace reply_scoring;

namespace {

bool OnOneLine(uint8_t a, uint8_t b) {
    const int df = FileOf(a) - FileOf(b), dr = RankOf(a) - RankOf(b);
    return df == 0 || dr == 0 || df == dr || df == -dr;
}

// The guarded pin test: the piece on s pinned to the king on k, a pin along
// the line that also holds t not counting. The geometry comes first so that
// the pin routine runs only where a pin can be.
bool IsLinePinned(TChessboard& b, uint8_t s, uint8_t k, uint8_t t, bool black) {
    if (!OnOneLine(s, k) || s == k) return false;
    const int sf = FileOf(s), sr = RankOf(s), kf = FileOf(k), kr = RankOf(k);
    const bool edgeFile = sf == 0 || sf == 7, edgeRank = sr == 0 || sr == 7;
    if (edgeFile || edgeRank) {
        // A piece on the edge is pinned only along the edge itself.
        const bool kingOnEdge = black ? (b.m_shBoardFlags & BF_EDGE_DISTANCE) == 0
                                      : (kf == 0 || kf == 7 || kr == 0 || kr == 7);
        if (!kingOnEdge || !((edgeFile && kf == sf) || (edgeRank && kr == sr))) return false;
    }
    const int tf = FileOf(t), tr = RankOf(t);
    if ((sr - kr) * (sf - tf) == (sr - tr) * (sf - kf)) return false;
    return black ? b.IsPinnedToBlackKing(uint8_t(sf), uint8_t(sr)) : b.IsPinnedToWhiteKing(uint8_t(sf), uint8_t(sr));
}

struct LoneQueen {
    const TReplyAnalysis& a;
    TReplyScore& s;
    TChessboard& node;
    TChessboard& r;
    uint8_t q;
    bool flag2;

    bool PinnedAttacker() { return IsLinePinned(r, To(s), r.BlackKingSquare(), q, true); }
    bool PinnedQueen() { return IsLinePinned(r, q, r.WhiteKingSquare(), To(s), false); }
    int SmallWhite() const { return WhiteFigureCount(r) <= 2 ? 1 : 0; }
    bool BlackRetakesAfterQueenTakes() {
        return CanBlackCaptureOnSquareWithSquareLifted(r, FileOf(To(s)), RankOf(To(s)), q);
    }
    bool QueenAlreadyAttackable() { return CanBlackCaptureOnSquare(node, FileOf(q), RankOf(q)); }
    void NewAttack() {
        if (flag2) s.m_shMajor -= 1;
        else s.m_shMinor -= 2;
    }

    // White has nothing but the queen to hold on with.
    bool Unsupported() {
        const uint8_t* pc = r.m_aPieceCounts;
        return pc[PC_WR] == 0 && pc[PC_WB] + pc[PC_WN] <= 1 && !HasWhitePieceSafeSquareOnRays(r, q) &&
               HasWhitePawnThreateningPromotion(r) == 0;
    }

    // Rook and bishop rows; true when the attack was scored.
    bool LineRow(bool straight) {
        const uint8_t t = To(s), f = From(s);
        const int df = FileOf(q) - FileOf(t), dr = RankOf(q) - RankOf(t);
        const bool onLine = straight ? (df == 0 || dr == 0) : (df == dr || df == -dr);
        if (!onLine || t == q || !IsPathClear(r, t, q)) return false;
        if (PinnedAttacker()) return false;
        bool along;
        if (straight) {
            along = (FileOf(f) == FileOf(t) && FileOf(t) == FileOf(q)) ||
                    (RankOf(f) == RankOf(t) && RankOf(t) == RankOf(q));
        } else {
            const int move = (FileOf(f) - FileOf(t)) * (RankOf(f) - RankOf(t));
            const int toQueen = (RankOf(q) - RankOf(t)) * (FileOf(q) - FileOf(t));
            along = SignOf(move) == SignOf(toQueen);
        }
        if (a.m_bQuick) {
            if (!along || (Captures(s) && IsSquareBetween(t, f, q))) s.m_shMinor -= flag2 ? 4 : 2;
            else if (Captures(s)) s.m_shMinor -= flag2 ? 2 : 1;
            else return false;
            return true;
        }
        if (!PinnedQueen() && !BlackRetakesAfterQueenTakes()) return false;
        if (FindWhiteWinningCaptureOfSquare(r, FileOf(t), RankOf(t), q) < 64) return false;
        if (!QueenAlreadyAttackable()) s.m_shMinor -= flag2 ? 4 : 2;
        else if (Captures(s)) s.m_shMinor -= flag2 ? 2 : 1;
        else return false;
        if (Unsupported()) s.m_shMajor -= 7;
        return true;
    }

    void KnightRow() {
        const uint8_t t = To(s);
        if (std::abs(FileOf(t) - FileOf(q)) * std::abs(RankOf(t) - RankOf(q)) != 2) return;
        if (PinnedAttacker()) return;
        if (!a.m_bQuick && CanWhiteCaptureOnSquare(r, FileOf(t), RankOf(t))) return;
        if (!QueenAlreadyAttackable()) {
            NewAttack();
            if (!a.m_bQuick && Unsupported()) s.m_shMajor -= 7;
        }
        if (GivesCheck(s) && (a.m_bQuick || !CanWhitePieceMoveLegally(r, q))) s.m_shMajor -= int16_t(3 + SmallWhite());
    }

    // True when the row goes on to the check follow-up.
    bool PawnRow() {
        const uint8_t t = To(s);
        if (RankOf(t) != RankOf(q) + 1 || std::abs(FileOf(t) - FileOf(q)) != 1) return false;
        if (PinnedAttacker()) return false;
        if (!a.m_bQuick && !PinnedQueen() && !BlackRetakesAfterQueenTakes()) return false;
        if (!QueenAlreadyAttackable()) {
            NewAttack();
            if (!a.m_bQuick && Unsupported()) s.m_shMajor -= 7;
        }
        return true;
    }

    void CheckFollowUp() {
        if (!GivesCheck(s)) return;
        if (a.m_bQuick) {
            s.m_shMajor -= int16_t(2 + SmallWhite());
            return;
        }
        const uint8_t t = To(s);
        if (KingDistance(t, r.WhiteKingSquare()) == 1 && !CanBlackCaptureOnSquare(r, FileOf(t), RankOf(t))) return;
        if (r.m_chWhiteChecker == int8_t(t) && !PinnedQueen() && !BlackRetakesAfterQueenTakes()) return;
        if (!CanWhitePieceMoveLegally(r, q)) s.m_shMajor -= int16_t(2 + SmallWhite());
    }

    void DiscoveredAttack() {
        const uint8_t f = From(s);
        if (!OnOneLine(f, q) || f == q || !IsPathClear(r, f, q)) return;
        if (TestLineFromLastMoveSource(r, FileOf(q), RankOf(q)) & 0x80) return;
        if (Unsupported()) s.m_shMajor -= 7;
    }
};

}  // namespace

bool reply_scoring::CanWhitePieceMoveLegally(TChessboard& b, uint8_t square) {
    if (b.m_chWhiteChecker == 64) return false;
    TMove moves[256];
    const uint8_t generated =
        b.m_chWhiteChecker >= 0 ? b.GenerateWhiteCheckEvasions(moves) : b.GenerateWhitePieceMoves(square, moves);
    const uint8_t n = b.FilterLegalWhiteMoves(moves, generated);
    for (uint8_t i = 0; i < n; ++i)
        if (moves[i].m_byFrom == square) return true;
    return false;
}

void ScoreLoneQueenAttacks(const TReplyAnalysis& a, TReplyScore& s) {
    TChessboard& r = *s.m_pReply;
    if (r.m_aPieceCounts[PC_WQ] != 1) return;
    const int q = WhiteQueenSquareOf(r);
    if (q < 0) return;
    LoneQueen rule{a, s, *s.m_pNode, r, uint8_t(q), (s.m_pNode->m_shSearchFlags & 0x2) != 0};
    bool followUp = false;
    switch (s.m_byMoved) {
        case BLACK_ROOK: followUp = rule.LineRow(true); break;
        case BLACK_BISHOP: followUp = rule.LineRow(false); break;
        case BLACK_KNIGHT: rule.KnightRow(); break;
        case BLACK_PAWN: followUp = rule.PawnRow(); break;
        default: break;
    }
    if (followUp) rule.CheckFollowUp();
    rule.DiscoveredAttack();
}
