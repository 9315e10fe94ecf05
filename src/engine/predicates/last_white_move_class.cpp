// How much material Black can win right after White's last move: the class
// the white-move analysis weighs against what a candidate captures, and the
// material-offer test of a non-pawn candidate.
#include "engine/predicates/black_king_zone.h"
#include "engine/predicates/capture_exchange.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/last_white_move_class.h"
#include "engine/run/search_context.h"

using namespace core::detail;

namespace {

// The list calls below get a bare pointer and no size, so both attacker buffers take this length.
constexpr int kListRoom = 40;
// A black pawn diagonally above t that may take on t (pin rule applied).
bool CanBlackPawnTakeOn(const TChessboard& b, int t) {
    // Ranks count from 0 and a pawn that takes on t stands on tr + 1. From tr = 6 up that is the
    // last rank or off the board, where no black pawn can stand.
    const int tf = t & 7, tr = t >> 3;
    if (tr >= 6 || b.m_aPieceCounts[PC_BP] == 0) return false;
    for (const int df : {-1, 1}) {
        if (!OnBoard(tf + df, tr + 1)) continue;
        const int s = SquareOf(tf + df, tr + 1);
        if (b.m_aBoard[s] == BLACK_PAWN && IsMovePinLegal<Side::Black>(b, s, t)) return true;
    }
    return false;
}

}  // namespace

// Splits by the man on the target square once the check cases are settled. Results given through
// finish or lone let the lone-heavy-piece test raise the class; the plain returns skip that test.
// The context may be null, hence the guards around its square.
uint8_t ClassifyLastWhiteMove(TChessboard& board, bool bExchangeTieRule) {
    TSearchContext* ctx = board.m_pSearchContext;
    if (ctx) ctx->m_byEnPriseSquare = NO_SQUARE;
    // The lone-heavy-piece test wins over a smaller class of our own.
    auto finish = [&](uint8_t c) -> uint8_t {
        const uint8_t l = IsLoneWhiteHeavyPieceEnPrise(board);
        if (l > c) return l;
        // The class returned here is not the lone test's, so the context must not name a square
        // beside it.
        if (ctx) ctx->m_byEnPriseSquare = NO_SQUARE;
        return c;
    };
    auto lone = [&]() { return IsLoneWhiteHeavyPieceEnPrise(board); };

    const int t = board.m_LastMove.m_byTo;
    const uint8_t tf = FileOf(t), tr = RankOf(t);
    const uint8_t p = board.m_aBoard[t];
    const int bk = board.BlackKingSquare();
    const uint8_t* c = board.m_aPieceCounts;

    if (board.m_chBlackChecker != -1) {
        // A double check leaves Black king moves alone, and the class is 0 without asking what the
        // king could take.
        if (board.m_chBlackChecker == SEVERAL_SQUARES) return 0;
        if (board.m_chBlackChecker != t) {
            // The moved man uncovered the check and does not give it, so the one capture counted
            // is by the king, from next to it, on a square White does not attack.
            if (KingDistance(uint8_t(t), uint8_t(bk)) != 1 || board.IsSquareAttackedByWhite(tf, tr)) return 0;
            uint8_t order = ReducedValueOfKind(p);
            if (order == 2 && c[PC_WR] + c[PC_BR] + c[PC_WQ] + c[PC_BQ] == 0) order = 3;
            return order;
        }
    }
    uint8_t black[kListRoom], white[kListRoom];

    if (p == WHITE_PAWN) {
        const uint8_t n = board.ListBlackPiecesCapturingOnSquareWithXRay(tf, tr, black);
        if (n > 0) {
            const uint8_t w = board.ListWhitePiecesCapturingOnSquareWithXRay(tf, tr, white);
            if (w == 0) return finish(1);
            // A pawn takes, the single defender retakes and the second attacker takes that
            // defender. With a dearer first capturer nothing is decided here and the en passant
            // test follows.
            if (w == 1 && n > 1) {
                const uint8_t cheapest = board.PickLeastValuablePieceSquare(n, black);
                if (cheapest < 64 && board.m_aBoard[cheapest] == BLACK_PAWN) return finish(1);
            }
        }
        // A difference of 16 is a double step: from 12 to 28 the capturing pawn lands on 20, which
        // is t - 8. The file tests below keep t - 1 and t + 1 on the pawn's own rank.
        if (board.m_LastMove.m_byTo - board.m_LastMove.m_byFrom == 16) {
            const int behind = t - 8;
            auto takesEnPassant = [&](int s) {
                return board.m_aBoard[s] == BLACK_PAWN && !board.DoesBlackMoveExposeKing(TMove{uint8_t(s), uint8_t(behind), 0, 0});
            };
            if (tf > 0 && takesEnPassant(t - 1) && !board.IsSquareAttackedByWhite(tf, uint8_t(tr - 1))) return finish(1);
            if (tf < 7) {
                if (!takesEnPassant(t + 1)) return lone();
                if (!board.IsSquareAttackedByWhite(tf, uint8_t(tr - 1))) return finish(1);
            }
        }
        return lone();
    }

    if (p == WHITE_QUEEN || board.m_LastMove.PromotionKind() != 0) {
        const int blackFigures = c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN];
        const int whiteFigures = c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN];
        if (board.m_LastMove.PromotionKind() != 0 && blackFigures == 1 && (whiteFigures > 1 || c[PC_WP] > 0) &&
            (whiteFigures > 0 || (board.m_shSearchFlags & 0x8))) {
            // Against a single capturer the white king may retake, as no other black man guards
            // the square. Against two or more he would step into an attack, so he is left out of
            // the count.
            const uint8_t n = board.ListBlackPiecesCapturingOnSquareMarkPinned(tf, tr, black);
            const bool noRecapture = n == 1   ? board.ListWhitePiecesCapturingOnSquareWithKing(tf, tr, white) == 0
                                     : n >= 2 ? board.ListWhitePiecesCapturingOnSquare(tf, tr, white) == 0
                                              : false;
            if (n > 0 && noRecapture) return 9;
            return lone();
        }
        if (CanBlackPawnTakeOn(board, t)) return 9;
        if (board.CanBlackKnightReachSquare(tf, tr) || board.CanBlackBishopReachSquare(tf, tr)) return 9;
        // A covered queen taken by a rook nets 9 - 5 = 4.
        if (board.CanBlackRookReachSquare(tf, tr)) return board.IsSquareAttackedByWhite(tf, tr) ? finish(4) : 9;
        if (board.CanBlackQueenReachSquare(tf, tr)) {
            uint8_t defender;
            if (!board.FindWhitePieceAttackingSquare(tf, tr, &defender)) return 9;
            // The defending queen would retake and fall to the second attacker.
            if (board.ListBlackPiecesCapturingOnSquareMarkPinned(tf, tr, black) >= 2 && defender < 64 &&
                board.m_aBoard[defender] == WHITE_QUEEN)
                return 9;
        }
        if (KingDistance(uint8_t(t), uint8_t(bk)) > 1 || board.IsSquareAttackedByWhite(tf, tr)) return 0;
        return 9;
    }

    if (p == WHITE_ROOK) {
        if (CanBlackPawnTakeOn(board, t)) return finish(5);
        if (board.CanBlackKnightReachSquare(tf, tr) || board.CanBlackBishopReachSquare(tf, tr)) return finish(2);
        const uint8_t n = board.ListBlackPiecesCapturingOnSquare(tf, tr, black);
        bool lost = n > 1 && !board.IsSquareAttackedByWhite(tf, tr);
        if (n == 1) {
            // The low six bits hold the square. The capturer is lifted so that a white line piece
            // behind it counts as a defender.
            const uint8_t only = black[0] & 0x3F;
            lost = !WithSquareEmptied(board, only, [&] { return board.IsSquareAttackedByWhiteScan(tf, tr); });
        }
        if (lost) return finish(uint8_t(5 - TryBlackKingMoveTo(board, tf, tr)));
        return lone();
    }

    // Bishop, knight, king.
    if (CanBlackPawnTakeOn(board, t)) return finish(3);
    TCaptureExchange exchange{};
    exchange.m_pBoard = board.m_aBoard;
    exchange.m_byFirstCount = board.ListBlackPiecesCapturingOnSquareMarkPinned(tf, tr, exchange.m_aFirst);
    if (exchange.m_byFirstCount == 0) return lone();
    exchange.m_bySecondCount = board.ListWhiteAttackersOfSquareFlagged(tf, tr, exchange.m_aSecond);
    if (exchange.m_bySecondCount == 0) return finish(3);
    const uint8_t v = PieceValueByKind[p & KIND_MASK];
    const uint8_t x = exchange.TakeCheapestSecond();
    if (x == 0) return finish(0);
    const uint8_t y = exchange.Evaluate(x);
    // Unsigned, so clamped: v = 3 with y = 1 gives 2, while y = 5 gives 0 instead of wrapping. On
    // a tie, y = 3, the tie rule turns the 0 into v - 1 = 2.
    const uint8_t r = v > y ? uint8_t(v - y) : 0;
    if (r == 0 && y == v && bExchangeTieRule) return finish(uint8_t(v - 1));
    return finish(r);
}
