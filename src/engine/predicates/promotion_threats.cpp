// Does White have a pawn that promotes, now or on its next move, where Black
// cannot take the new piece? With Black to move: does every black move leave
// White such a promotion? The variant without the check test leaves out the
// condition that Black has no checking move after a 6th-rank advance.
#include "engine/predicates/black_guards.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/checking_move_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "board/geometry.h"
#include "engine/predicates/promotion_tests.h"
#include "engine/predicates/promotion_threats.h"

using namespace core::detail;

namespace {

// With the pawn on p lifted, Black cannot take a piece arriving on s.
bool IsSafeForPromotedPiece(TChessboard& b, int p, int s) {
    return WithSquareEmptied(b, uint8_t(p), [&] {
        const uint8_t f = FileOf(s), r = RankOf(s);
        uint8_t square;
        if (IsNextToBlackKing(b, s) && !b.IsSquareAttackedByWhite(f, r)) return false;
        return !b.FindBlackNonKingPieceCapturingOnSquare(f, r, &square);
    });
}

// The capture from p onto s is unsafe, but a second white pawn (two files to
// the side of p) covers s and at most one black man, x-rays counted, can take
// there once both pawns are lifted.
bool IsCoveredBySecondPawn(TChessboard& b, int p, int s) {
    const int second = s + (s - 8 - p) - 8;  // the pawn beside s on the far side
    if ((second & 7) == (p & 7) || std::abs((second & 7) - (s & 7)) != 1 || b.m_aBoard[second] != WHITE_PAWN)
        return false;
    return WithSquareEmptied(b, uint8_t(p), [&] {
        if (!IsSquareCapturableByWhitePawn(b, int8_t(s & 7), int8_t(s >> 3))) return false;
        return WithSquareEmptied(b, uint8_t(second), [&] {
            uint8_t list[40];
            return b.ListBlackPiecesCapturingOnSquareWithXRay(FileOf(s), RankOf(s), list) <= 1;
        });
    });
}

bool SeventhRankPromotes(TChessboard& b, int p) {
    const int f = p & 7;
    if (!b.m_aBoard[p + 8] && IsSafeForPromotedPiece(b, p, p + 8) && IsMovePinLegal<Side::White>(b, p, p + 8))
        return true;
    for (const int side : {-1, 1}) {
        const int s = p + 8 + side;
        if ((side < 0 && f == 0) || (side > 0 && f == 7) || !(b.m_aBoard[s] & COLOUR_BLACK)) continue;
        if (!IsMovePinLegal<Side::White>(b, p, s)) continue;
        if (IsSafeForPromotedPiece(b, p, s) || IsCoveredBySecondPawn(b, p, s)) return true;
    }
    return false;
}

// In check: the pawn takes the single checker on the 8th rank.
bool SeventhRankTakesChecker(TChessboard& b, int p) {
    const int checker = b.m_chWhiteChecker, f = p & 7;
    if (checker < 56 || checker > 63) return false;
    for (const int side : {-1, 1}) {
        const int s = p + 8 + side;
        if ((side < 0 && f == 0) || (side > 0 && f == 7) || s != checker) continue;
        if (IsSafeForPromotedPiece(b, p, s) && IsMovePinLegal<Side::White>(b, p, s)) return true;
    }
    return false;
}

template <bool CheckTest>
bool SixthRankPromotes(TChessboard& b, int p) {
    const int f = p & 7, front = p + 8, promotion = p + 16;
    const int bk = b.BlackKingSquare();
    // The black king beside the promotion square cannot stop a push that
    // White covers twice.
    if ((bk >> 3) == 7 && std::abs((bk & 7) - f) == 1 && !b.m_aBoard[front] && IsMovePinLegal<Side::White>(b, p, front)) {
        const bool covered = WithSquareEmptied(b, uint8_t(p), [&] {
            uint8_t square;
            for (const int s : {front, promotion})
                if (!b.IsSquareAttackedByWhite(FileOf(s), RankOf(s)) ||
                    b.FindBlackNonKingPieceCapturingOnSquareAlt(FileOf(s), RankOf(s), &square))
                    return false;
            return true;
        });
        if (covered) return true;
    }
    for (const int side : {-1, 1, 0}) {
        const int s = front + side;
        if ((side < 0 && f == 0) || (side > 0 && f == 7)) continue;
        if (side ? !(b.m_aBoard[s] & COLOUR_BLACK) : b.m_aBoard[s] != 0) continue;
        const int q = s + 8;
        if (b.m_aBoard[q] || b.IsSquareAttackedByBlack(FileOf(s), RankOf(s))) continue;
        uint8_t result;
        TChessboard* c = PlayOnChild<Side::White>(b, TMove{uint8_t(p), uint8_t(s), 0, 0}, result);
        if (!c || c->IsSquareAttackedByBlack(FileOf(q), RankOf(q)) || HasOtherBlackPieceToGuardSquare(*c, FileOf(q), RankOf(q))) continue;
        if (!CheckTest || !HasBlackCheckingMove(*c)) return true;
    }
    return false;
}

template <bool CheckTest>
bool ThreatensPromotion(TChessboard& b) {
    if (!b.IsWhiteToMove()) {
        if (!b.m_aPieceCounts[PC_WP]) return false;
        return ForEachBlackReply(b, [](TChessboard& c) { return ThreatensPromotion<CheckTest>(c); }) ==
               TReplies::AllPass;
    }
    const bool inCheck = b.m_chWhiteChecker >= 0;
    for (int p = 48; p < 56; ++p) {
        if (b.m_aBoard[p] != WHITE_PAWN) continue;
        if (inCheck ? SeventhRankTakesChecker(b, p) : SeventhRankPromotes(b, p)) return true;
    }
    if (inCheck) return HasPromotableWhitePawnOnSeventhRank(b);
    if (b.m_shPliesLeft == 1) return false;
    for (int p = 40; p < 48; ++p)
        if (b.m_aBoard[p] == WHITE_PAWN && SixthRankPromotes<CheckTest>(b, p)) return true;
    return false;
}

}  // namespace

uint8_t HasWhitePawnThreateningPromotion(TChessboard& board) { return ThreatensPromotion<true>(board); }
uint8_t HasWhitePawnThreateningPromotionWithoutCheckTest(TChessboard& board) { return ThreatensPromotion<false>(board); }
