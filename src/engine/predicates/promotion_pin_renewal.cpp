// Whether pinning a black pawn one step from promotion really stops it: the
// black king may step beside the promotion square and renew the threat from
// there, leaving White without a sound answer.
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/careful_mode.h"
#include "engine/predicates/detail/probes.h"
#include "engine/predicates/detail/repetition.h"
#include "board/detail/rules.h"
#include "engine/predicates/king_flight.h"
#include "engine/predicates/promotion_answers.h"
#include "engine/predicates/promotion_pin_renewal.h"
#include "engine/predicates/safe_moves.h"

using namespace core::detail;

bool CanBlackKingRenewPromotionAfterPin(TChessboard& board, const TMove& move, uint8_t p, uint8_t g) {
    // Short lines leave no time for the king's detour.
    if (board.m_shPliesLeft <= 13) return false;
    const uint8_t bk = board.BlackKingSquare();
    if (KingDistance(bk, p) != 1 || KingDistance(bk, g) > 1) return false;
    if (!IsCarefulPromotionMode(board) || DoesWhiteMoveDiscoverCheck(board, move)) return false;
    uint8_t result;
    TChessboard* a = PlayOnChild<Side::White>(board, move, result);
    if (a == nullptr || RepeatsEarlierPosition(*a)) return true;
    if (a->m_chBlackChecker >= 0) return false;
    if (WithSquareEmptied(*a, bk, [&] { return CountBlackKingFlightSquares(*a); }) <= 1) return false;
    for (int df = -1; df <= 1; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = FileOf(bk) + df, r = RankOf(bk) + dr;
            if ((df == 0 && dr == 0) || !OnBoard(f, r)) continue;
            const uint8_t q = SquareOf(f, r);
            if (KingDistance(q, g) != 1 || (a->m_aBoard[q] & COLOUR_BLACK)) continue;
            if (WithPieceLifted(*a, p, [&] { return a->IsSquareAttackedByWhite(uint8_t(f), uint8_t(r)); })) continue;
            TChessboard* k = PlayOnChild<Side::Black>(*a, TMove{bk, q, 0, 0}, result);
            if (k == nullptr) continue;
            if (IsEscape(result)) return true;
            TMove answers[kMoveRoom];
            const uint8_t n = ListWhiteAnswersToBlackPromotion(*k, FileOf(p), RankOf(p), FileOf(g), RankOf(g), answers);
            bool sound = false;
            for (uint8_t i = 0; i < n && !sound; ++i) sound = answers[i].m_chScore != 1;
            if (!sound) return true;
        }
    }
    return false;
}
