// How much the side to move can grab at once: a promotion that cannot be
// taken back (9), else the dearest enemy piece it can take (9, 5, 3, 1).
#include <cstdlib>

#include "engine/predicates/best_capture.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"

using namespace core::detail;

namespace {

constexpr uint8_t kPromotion = 9;

template <Side S>
bool CanTakeOn(TChessboard& b, int x) {
    return S == Side::White ? CanWhiteCaptureOnSquare(b, FileOf(x), RankOf(x))
                            : CanBlackCaptureOnSquare(b, FileOf(x), RankOf(x));
}

// A promotion of side S's pawn on p to t that the enemy cannot take back:
// the enemy rule is asked with the pawn off the board.
template <Side S>
bool IsSafePromotion(TChessboard& b, int p, int t) {
    using E = SideTraits<SideTraits<S>::kEnemy>;
    const bool safe = WithPieceLifted(b, uint8_t(p), [&] { return !CanTakeOn<E::kSide>(b, t); });
    return safe && IsMovePinLegal<S>(b, p, t);
}

bool HasWhitePromotion(TChessboard& b) {
    const int checker = b.m_chWhiteChecker;
    for (int p = 48; p < 56; ++p) {
        if (b.m_aBoard[p] != WHITE_PAWN) continue;
        const int f = p & 7;
        if (checker >= 0) {
            if (checker == SEVERAL_SQUARES || (checker >> 3) != 7) continue;
            if (((f > 0 && checker == p + 7) || (f < 7 && checker == p + 9)) && IsSafePromotion<Side::White>(b, p, checker))
                return true;
            continue;
        }
        if (!b.m_aBoard[p + 8] && IsSafePromotion<Side::White>(b, p, p + 8)) return true;
        for (const int side : {-1, 1}) {
            if (f + side < 0 || f + side > 7) continue;
            const int t = p + 8 + side;
            if (!(b.m_aBoard[t] & COLOUR_BLACK)) continue;
            if (IsSafePromotion<Side::White>(b, p, t)) return true;
            // Taken back once, but a second white pawn takes again and
            // Black has no second taker.
            const bool blackTakes = WithPieceLifted(b, uint8_t(p), [&] { return CanTakeOn<Side::Black>(b, t); });
            if (!blackTakes) continue;
            const int second = p + 2 * side;
            const bool recaptured = WithPieceLifted(b, uint8_t(p), [&] {
                if (!IsSquareCapturableByWhitePawn(b, int8_t(FileOf(t)), int8_t(RankOf(t)))) return false;
                if (f + 2 * side < 0 || f + 2 * side > 7 || b.m_aBoard[second] != WHITE_PAWN) return false;
                return WithPieceLifted(b, uint8_t(second), [&] {
                    uint8_t list[40];
                    return b.ListBlackPiecesCapturingOnSquareWithXRay(FileOf(t), RankOf(t), list) < 2;
                });
            });
            if (recaptured) return true;
        }
    }
    return false;
}

bool HasBlackPromotion(TChessboard& b) {
    const int checker = b.m_chBlackChecker;
    if (checker == SEVERAL_SQUARES) return false;
    for (int p = 8; p < 16; ++p) {
        if (b.m_aBoard[p] != BLACK_PAWN) continue;
        const int f = p & 7;
        if (checker >= 0) {
            if (checker > 7) continue;
            if (((f > 0 && checker == p - 9) || (f < 7 && checker == p - 7)) && IsSafePromotion<Side::Black>(b, p, checker))
                return true;
            continue;
        }
        if (!b.m_aBoard[p - 8] && IsSafePromotion<Side::Black>(b, p, p - 8)) return true;
        // No second-pawn exception on this side.
        if (f > 0 && (b.m_aBoard[p - 9] & COLOUR_WHITE) && IsSafePromotion<Side::Black>(b, p, p - 9)) return true;
        if (f < 7 && (b.m_aBoard[p - 7] & COLOUR_WHITE) && IsSafePromotion<Side::Black>(b, p, p - 7)) return true;
    }
    return false;
}

// The first square of the codes, up to `count` of them from a1, on which
// side S can take.
template <Side S>
bool CanTakeOneOf(TChessboard& b, uint8_t codeA, uint8_t codeB, int count) {
    for (int s = 0; s < 64 && count > 0; ++s) {
        if (b.m_aBoard[s] != codeA && b.m_aBoard[s] != codeB) continue;
        --count;
        if (CanTakeOn<S>(b, s)) return true;
    }
    return false;
}

}  // namespace

uint8_t GetBestCaptureValue(TChessboard& board) {
    const uint8_t* c = board.m_aPieceCounts;
    if (board.IsWhiteToMove()) {
        if (HasWhitePromotion(board)) return kPromotion;
        if (CanTakeOneOf<Side::White>(board, BLACK_QUEEN, BLACK_QUEEN, c[PC_BQ])) return 9;
        if (CanTakeOneOf<Side::White>(board, BLACK_ROOK, BLACK_ROOK, c[PC_BR])) return 5;
        if (CanTakeOneOf<Side::White>(board, BLACK_BISHOP, BLACK_KNIGHT, c[PC_BB] + c[PC_BN])) return 3;
        if (CanTakeOneOf<Side::White>(board, BLACK_PAWN, BLACK_PAWN, c[PC_BP])) return 1;
        return 0;
    }
    if (HasBlackPromotion(board)) return kPromotion;
    // White's queen and rooks: the tracked squares while tracking is on.
    if (c[PC_WQ]) {
        if (board.m_bPieceSquaresTracked ? (board.m_byWhiteQueenSquare < 64 && CanTakeOn<Side::Black>(board, board.m_byWhiteQueenSquare))
                                   : CanTakeOneOf<Side::Black>(board, WHITE_QUEEN, WHITE_QUEEN, c[PC_WQ]))
            return 9;
    }
    if (c[PC_WR]) {
        bool rook;
        if (board.m_bPieceSquaresTracked) {
            rook = board.m_aWhiteRookSquares[0] < 64 && CanTakeOn<Side::Black>(board, board.m_aWhiteRookSquares[0]);
            if (!rook && c[PC_WR] > 1)
                rook = board.m_aWhiteRookSquares[1] < 64 && CanTakeOn<Side::Black>(board, board.m_aWhiteRookSquares[1]);
        } else {
            rook = CanTakeOneOf<Side::Black>(board, WHITE_ROOK, WHITE_ROOK, c[PC_WR]);
        }
        if (rook) return 5;
    }
    if (CanTakeOneOf<Side::Black>(board, WHITE_BISHOP, WHITE_KNIGHT, c[PC_WB] + c[PC_WN])) return 3;
    if (CanTakeOneOf<Side::Black>(board, WHITE_PAWN, WHITE_PAWN, c[PC_WP])) return 1;
    return 0;
}
