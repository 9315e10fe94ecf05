/*
 * Judges a position after a white move: does White threaten mate if Black passes, can the moved
 * piece be taken, and is the black king confined. The threat tests share one path: copy the
 * position with a black pass, try mate in one, then a second search that differs per test.
 * RunThreatChoice picks between a quick and a full test from the capture just made. Some tests
 * lift a king off the caller's board for a moment, so no other code may read that board meanwhile.
 */
#include "engine/mate/threat_tests.h"

#include <cstdlib>

#include "board/geometry.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/safe_black_moves_after_pass.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_probes.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/candidate_predicates.h"
#include "engine/mate/quicker_mate.h"
#include "engine/predicates/candidate_filter_tests.h"

namespace {

// Black passes on a copy of C (the black null move): the copy's last move is
// from and to the black king's square, one half-move less, the slot's depth
// value cleared, White's check state carried over.
TChessboard* BlackPass(TChessboard& c) {
    TChessboard* copy = PrepareChild(c);
    if (copy == nullptr) return nullptr;
    const uint8_t k = c.BlackKingSquare();
    // From and to being equal marks the pass; it also ends any en-passant right, since the last
    // move is no longer a double step.
    copy->m_LastMove = TMove{k, k, 0, 0};
    // One half-move less gives White the move. The caller must have at least one left, or the
    // unsigned count wraps; the slot cleared next is the one at the caller's own count.
    copy->m_shPliesLeft = uint16_t(c.m_shPliesLeft - 1);
    copy->m_pSearchContext->m_aSlotDepth[copy->m_shPliesLeft + 1] = 0;
    return copy;
}

template <bool (*Second)(TChessboard&)>
bool ThreatAfterPass(TChessboard& c) {
    // Black may not pass while in check, so there is no threat to measure; a copy that cannot be
    // had also answers false.
    if (c.m_chBlackChecker != -1) return false;
    TChessboard* copy = BlackPass(c);
    if (copy == nullptr) return false;
    return IsMateInOne(*copy) || Second(*copy);
}

bool NothingMore(TChessboard&) { return false; }

bool CutAndRun(TChessboard& b, uint16_t cap, bool (*search)(TChessboard&)) {
    // Lowers the depth but never raises it: 7 with cap 3 becomes 3, while 2 stays 2. The caps in
    // use are odd, which keeps White to move.
    if (b.m_shPliesLeft > cap) b.m_shPliesLeft = cap;
    return search(b);
}

bool ShortAfterPass(TChessboard& b) { return b.m_shPliesLeft >= 2 && CutAndRun(b, 3, &IsMateInTwo); }
bool CappedAfterPass(TChessboard& b) {
    // 2 or 3 half-moves get the mate-in-two search, more get the deeper one cut to 5, and fewer
    // answer false because mate in one was already tried.
    if (b.m_shPliesLeft == 2 || b.m_shPliesLeft == 3) return IsMateInTwo(b);
    return b.m_shPliesLeft > 3 && CutAndRun(b, 5, &FindMateIn2Or3WithTempRegisterAllMoves);
}

bool IsBlack(uint8_t code) { return (code & COLOUR_BLACK) != 0; }

}  // namespace

bool HasWhiteMateInOneThreat(TChessboard& c) { return ThreatAfterPass<&NothingMore>(c); }
bool ThreatensMateInOneThorough(TChessboard& c) { return ThreatAfterPass<&IsMateInOneThorough>(c); }
bool HasWhiteShortMateThreat(TChessboard& c) { return ThreatAfterPass<&ShortAfterPass>(c); }
bool ThreatensMateCapped(TChessboard& c) { return ThreatAfterPass<&CappedAfterPass>(c); }
bool ThreatensQuickerMate(TChessboard& c) { return ThreatAfterPass<&LookForQuickerMate9B>(c); }
bool ThreatensMatePlain(TChessboard& c) { return ThreatAfterPass<&FindMatePlain>(c); }
bool ThreatensMateWithinDepth(TChessboard& c) { return ThreatAfterPass<&FindMatePlainDeep>(c); }

int WhiteMaterial(const TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    return 9 * n[PC_WQ] + 5 * n[PC_WR] + 3 * n[PC_WB] + 3 * n[PC_WN] + n[PC_WP];
}
int BlackMaterial(const TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    return 9 * n[PC_BQ] + 5 * n[PC_BR] + 3 * n[PC_BB] + 3 * n[PC_BN] + n[PC_BP];
}
int BlackFigureCount(const TChessboard& b) {
    const uint8_t* n = b.m_aPieceCounts;
    return n[PC_BQ] + n[PC_BR] + n[PC_BB] + n[PC_BN];
}

bool IsLineToBlackKingClear(const TChessboard& b, uint8_t square) {
    const int kf = b.m_byBlackKingFile, kr = b.m_byBlackKingRank;
    const int sf = FileOf(square), sr = RankOf(square);
    const int vf = sf - kf, vr = sr - kr;
    if ((vf == 0 && vr == 0) || !(vf == 0 || vr == 0 || std::abs(vf) == std::abs(vr))) return false;
    const int df = (vf > 0) - (vf < 0), dr = (vr > 0) - (vr < 0);
    // Walks from the king to the square, then beyond it to the first piece; what stands on the
    // square itself is not examined. With the king on e8, the square e5 and a white rook on e1, e7
    // and e6 must be empty, then e4, e3 and e2 are passed and the rook answers true.
    for (int f = kf + df, r = kr + dr; f != sf || r != sr; f += df, r += dr)
        if (b.m_aBoard[r * 8 + f] != NO_PIECE) return false;
    const uint8_t slider = (df != 0 && dr != 0) ? KIND_BISHOP : KIND_ROOK;
    for (int f = sf + df, r = sr + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr) {
        const uint8_t code = b.m_aBoard[r * 8 + f];
        if (code == NO_PIECE) continue;
        return (code & COLOUR_WHITE) && (code & KIND_MASK) != KIND_KING && (code & KIND_MASK) != KIND_KNIGHT &&
               (code & KIND_MASK) != KIND_PAWN && (code & slider);
    }
    return false;
}

bool CanBlackCapturePieceOnSquare(TChessboard& c, uint8_t s) {
    const uint8_t f = FileOf(s), r = RankOf(s), king = c.BlackKingSquare();
    const int checker = c.m_chBlackChecker;
    // In check from another piece, only the king's own capture counts, as taking here with another
    // piece would leave the check standing. The king is lifted so that it does not shield the
    // square: a rook on a8 checking b8 also covers c8.
    if (checker >= 0 && checker != s) {
        if (KingDistance(s, king) != 1) return false;
        c.m_aBoard[king] = NO_PIECE;
        const bool attacked = c.IsSquareAttackedByWhiteScan(f, r);
        c.m_aBoard[king] = BLACK_KING;
        return !attacked;
    }
    if (KingDistance(s, king) <= 1 && !c.IsSquareAttackedByWhite(f, r)) return true;
    uint8_t capturer = 0;
    if (c.FindBlackNonKingPieceCapturingOnSquare(f, r, &capturer)) return true;
    const TMove& last = c.m_LastMove;
    // After e2-e4 (12 to 28) a black pawn on 27 or 29 can take on 20. The even count means Black
    // is to move, and the capture must not expose its king.
    if (c.m_aBoard[s] == WHITE_PAWN && r == 3 && last.m_byTo == s && last.m_byTo - last.m_byFrom == 16 &&
        (c.m_shPliesLeft & 1) == 0) {
        for (int nf : {int(f) - 1, int(f) + 1}) {
            if (nf < 0 || nf > 7 || c.m_aBoard[3 * 8 + nf] != BLACK_PAWN) continue;
            const TMove ep{uint8_t(3 * 8 + nf), uint8_t(2 * 8 + f), 0, 0};
            if (!c.DoesBlackMoveExposeKing(ep)) return true;
        }
    }
    return false;
}

bool CanWhiteCapturePieceOnSquare(TChessboard& p, uint8_t s) {
    const uint8_t f = FileOf(s), r = RankOf(s), king = p.WhiteKingSquare();
    const int checker = p.m_chWhiteChecker;
    // The king is lifted during the attack test, as a slider's line may run through its square,
    // and put back before the answer is returned.
    auto kingTakes = [&] {
        p.m_aBoard[king] = NO_PIECE;
        const bool attacked = p.IsSquareAttackedByBlack(f, r);
        p.m_aBoard[king] = WHITE_KING;
        return !attacked;
    };
    if (checker >= 0 && checker != s) return KingDistance(s, king) == 1 && kingTakes();
    if (KingDistance(s, king) <= 1 && kingTakes()) return true;
    uint8_t capturer = 0;
    if (p.FindWhiteNonKingPieceCapturingOnSquare(f, r, &capturer)) return true;
    const TMove& last = p.m_LastMove;
    // The mirror case: after e7-e5 (52 to 36) a white pawn on 35 or 37 takes on 44. The parent
    // must exist for the last move to count.
    if (p.m_aBoard[s] == BLACK_PAWN && r == 4 && p.m_pParent != nullptr && last.m_byTo == s &&
        last.m_byFrom - last.m_byTo == 16 && (p.m_shPliesLeft & 1) == 1) {
        for (int nf : {int(f) - 1, int(f) + 1}) {
            if (nf < 0 || nf > 7 || p.m_aBoard[4 * 8 + nf] != WHITE_PAWN) continue;
            const TMove ep{uint8_t(4 * 8 + nf), uint8_t(5 * 8 + f), 0, 0};
            if (!p.DoesWhiteMoveExposeKing(ep)) return true;
        }
    }
    return false;
}

bool RunThreatChoice(TThreatTest quick, TThreatTest full, TChessboard& c) {
    // Needs a parent, whose board still shows what stood on the target square. A pass is no
    // capture, and neither is en passant here, since its target square was empty.
    TChessboard& p = *c.m_pParent;
    const TMove& m = c.m_LastMove;
    const uint8_t captured = p.m_aBoard[m.m_byTo];
    const bool capture = m.m_byFrom != m.m_byTo && captured != NO_PIECE;
    // The full test is kept for captures by a side with a rook or queen against at most 4 black
    // figures; Black's starting set has 7.
    if (!capture || (p.m_aPieceCounts[PC_WR] + p.m_aPieceCounts[PC_WQ]) == 0 || BlackFigureCount(p) > 4)
        return quick(c);
    if (PieceValueByKind[captured & KIND_MASK] <= 3 && p.m_aPieceCounts[PC_BQ] > 0) {
        // White took something small while it could have taken the queen.
        for (uint8_t q = 0; q < 64; ++q)
            if (p.m_aBoard[q] == BLACK_QUEEN && CanWhiteCapturePieceOnSquare(p, q)) return quick(c);
    }
    if (CanBlackCapturePieceOnSquare(c, m.m_byTo)) return quick(c);
    return full(c);
}

namespace {

// The confinement rule; Usable decides whether Black still has a move
// worth making.
template <bool (*Usable)(TChessboard&)>
bool IsConfiningT(TChessboard& c) {
    // White must be strictly ahead: 9 against 9 fails.
    if (c.m_shPliesLeft <= 2 || WhiteMaterial(c) <= BlackMaterial(c)) return false;
    const uint8_t king = c.BlackKingSquare();
    c.m_aBoard[king] = NO_PIECE;  // squares behind the king on a slider's line count as attacked
    const int t = CountBlackKingFlightSquares(c);
    c.m_aBoard[king] = BLACK_KING;
    // The number of flight squares the king may keep: none as a rule, one when the move took a
    // qualifying piece, or a pawn for which the promotion test holds.
    int w = 0;
    if (c.m_pParent != nullptr && !c.m_LastMove.IsPass()) {
        const uint8_t captured = c.m_pParent->m_aBoard[c.m_LastMove.m_byTo];
        if (IsBlack(captured) && (captured & KIND_MASK) >= KIND_BISHOP && (captured & KIND_MASK) != KIND_PAWN) w = 1;
        if (captured == BLACK_PAWN && TestBlackPromotionsAgainstWhitePiece(c, c.m_LastMove.m_byTo)) w = 1;
    }
    if (t > w) return false;
    if (candidate_predicates::FindWhitePieceEnPrise(c) != NO_SQUARE) return false;
    // With no flight square left Black must have no usable move; with the one allowed square it
    // must have one. So t = 0 with a usable move answers false, and t = 1 with one answers true.
    return Usable(c) == (t != 0);
}

// The template argument must be exactly a bool function taking a TChessboard reference, which this
// wrapper supplies.
bool HasSafeBlackMoveOn(TChessboard& c) { return HasSafeBlackMove(c); }

}  // namespace

bool IsConfiningWhiteMove(TChessboard& c) { return IsConfiningT<&candidate_predicates::HasLegalBlackMove>(c); }

bool IsConfiningWhiteMoveBySafeMoves(TChessboard& c) { return IsConfiningT<&HasSafeBlackMoveOn>(c); }
