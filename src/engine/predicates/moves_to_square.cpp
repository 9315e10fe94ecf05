// Moves of one side that end on a given square, from the pieces that can
// reach it rather than from a full generation: knights, line pieces, pawns
// (pushes, double steps, en passant, captures, promotions), the king last.
// One body for both sides: Black's plain form (no pin test, the king's step
// not tested for safety) and White's legal one (pins respected, the king's
// step only onto a square Black does not attack once the king has left).
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/move_writer.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/moves_to_square.h"

using namespace core::detail;

namespace {

constexpr uint8_t kPromotionOrder[4] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT};

// White's tracked sliders (queen, bishops, rooks) standing on a clear line to t.
template <class Add>
void ForEachTrackedWhiteSlider(const TChessboard& b, int t, Add&& add) {
    auto line = [&](int s, bool straight, bool diagonal) {
        if (s > 63 || s == t) return;
        if (!IsOnSliderLine((s & 7) - (t & 7), (s >> 3) - (t >> 3), straight, diagonal)) return;
        if (IsPathClear(b, s, t)) add(s);
    };
    if (b.m_aPieceCounts[PC_WQ]) line(b.m_byWhiteQueenSquare, true, true);
    for (int i = 0; i < b.m_aPieceCounts[PC_WB] && i < 2; ++i) line(b.m_aWhiteBishopSquares[i], false, true);
    for (int i = 0; i < b.m_aPieceCounts[PC_WR] && i < 2; ++i) line(b.m_aWhiteRookSquares[i], true, false);
}

// Legal: pins respected and the king's step tested with the king lifted
// (the board is changed only for that test, hence the mutable record).
template <Side S, bool Legal>
uint8_t MovesToSquareT(const TChessboard& cb, uint8_t square, TMove* out) {
    using T = SideTraits<S>;
    TChessboard& b = const_cast<TChessboard&>(cb);  // written only under Legal, on non-const records
    const int t = square, tf = t & 7, tr = t >> 3, k = KingSquare<S>(b);
    TMoveWriter w{out};
    auto pinLegal = [&](int from) { return !Legal || IsMovePinLegal<S>(b, from, t); };
    auto kingStep = [&] {
        if (!IsAdjacentOrSame(k & 7, k >> 3, tf, tr) || k == t) return;
        if constexpr (Legal) {
            const bool attacked = WithSquareEmptied(b, uint8_t(k), [&] {
                return IsAttackedBy<T::kEnemy, true, false>(b, tf, tr);
            });
            if (attacked) return;
        }
        w.Add(k, t);
    };
    const int checker = b.*T::kChecker;
    if (checker >= 0 && checker != t &&
        (checker == SEVERAL_SQUARES || !IsSquareBetween(square, uint8_t(k), uint8_t(checker)))) {
        kingStep();
        return w.n;
    }
    if (Count<S>(b, PC_WN)) {
        const uint8_t cls = KnightJumpRowIndex[t];
        for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
            const int s = t + KnightJumpRows[cls][i];
            if (b.m_aBoard[s] == T::kKnight && pinLegal(s)) w.Add(s, t);
        }
    }
    auto slider = [&](int s) {
        if (pinLegal(s)) w.Add(s, t);
    };
    if (S == Side::White && b.m_bPieceSquaresTracked) ForEachTrackedWhiteSlider(b, t, slider);
    else ForEachFirstSlider<S>(b, tf, tr, slider);

    // Pawns: rank index seen from S (0 its first rank).
    const int own = S == Side::White ? tr : 7 - tr;
    if (Count<S>(b, PC_WP) && own >= 2) {
        const int back = -T::kPawnStep;  // from the target toward S's pawns
        auto pawn = [&](int from) {
            if (!pinLegal(from)) return;
            if (own == 7)
                for (const uint8_t kind : kPromotionOrder) w.Add(from, t, kind);
            else
                w.Add(from, t);
        };
        const uint8_t target = b.m_aBoard[t];
        if (target == NO_PIECE) {
            if (b.m_aBoard[t + back] == T::kPawn) {
                pawn(t + back);
            } else if (own == 3 && b.m_aBoard[t + back] == NO_PIECE && b.m_aBoard[t + 2 * back] == T::kPawn) {
                pawn(t + 2 * back);
            } else if (own == 5) {
                // En passant: the enemy pawn that double-stepped across t
                // stands just behind it.
                const int e = t + back;
                const TMove& last = b.m_LastMove;
                if (last.m_byTo == e && last.m_byFrom == t - back && b.m_aBoard[e] == SideTraits<T::kEnemy>::kPawn) {
                    for (const int side : {-1, 1}) {
                        if (!OnBoard(tf + side, RankOf(uint8_t(e))) || b.m_aBoard[e + side] != T::kPawn) continue;
                        const int p = e + side;
                        if constexpr (Legal) {
                            const bool pinned =
                                S == Side::White
                                    ? b.IsPinnedToWhiteKingWithSquareLifted(FileOf(p), RankOf(p), tf, tr, uint8_t(e))
                                    : b.IsPinnedToBlackKingWithSquareLifted(FileOf(p), RankOf(p), tf, tr, uint8_t(e));
                            if (pinned) continue;
                        }
                        w.Add(p, t);
                    }
                }
            }
        } else if (target & T::kEnemyColour) {
            for (const int side : {-1, 1})
                if (OnBoard(tf + side, tr) && b.m_aBoard[t + back + side] == T::kPawn) pawn(t + back + side);
        }
    }
    kingStep();
    return w.n;
}

}  // namespace

uint8_t GenerateBlackMovesToSquare(const TChessboard& board, uint8_t square, TMove* out) {
    return MovesToSquareT<Side::Black, false>(board, square, out);
}
uint8_t GenerateWhiteMovesToSquare(TChessboard& board, uint8_t square, TMove* out) {
    return MovesToSquareT<Side::White, true>(board, square, out);
}
