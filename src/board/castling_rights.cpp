// Castling values and en-passant chances read off the line of play, and the
// "plain position" test the registers ask before keying a position by its
// 64 squares.
#include "board/position.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"

using namespace core::detail;

namespace {

// The result is 2 for the long side plus 1 for the short, so 3 means both. A king or rook counts
// as unmoved if it stands at home here and at the line's root and no move of the line ended there;
// that last test catches a piece that left and came back.
template <Side S>
uint8_t CastlingValue(const TChessboard& b) {
    using T = SideTraits<S>;
    const int home = T::kHomeRank * 8;
    const int king = home + 4, longRook = home, shortRook = home + 7;
    const TChessboard* root = LineRoot(b);
    if (b.m_aBoard[king] != T::kKing || root->m_aBoard[king] != T::kKing || DidLineMoveEndOn(&b, uint8_t(king)))
        return 0;
    auto right = [&](int rook) {
        return b.m_aBoard[rook] == T::kRook && root->m_aBoard[rook] == T::kRook &&
               !DidLineMoveEndOn(&b, uint8_t(rook));
    };
    return static_cast<uint8_t>(2 * right(longRook) + right(shortRook));
}

// Side S to move: can it take en passant after the enemy's last move?
template <Side S>
bool HasEnPassantChance(const TChessboard& b) {
    using T = SideTraits<S>;
    using E = SideTraits<T::kEnemy>;
    // With White to move and Black's pawn just gone from 52 to 36, a step of -8 gives 36 + 16 =
    // 52, which marks the double step.
    const int t = b.m_LastMove.m_byTo;
    if (RankOf(t) != T::kEnPassantRank || int(b.m_LastMove.m_byFrom) != t - 2 * E::kPawnStep ||
        b.m_aBoard[t] != E::kPawn)
        return false;
    const int checker = b.*T::kChecker;
    if (checker >= 0 && checker != t) return false;
    return (FileOf(t) > 0 && b.m_aBoard[t - 1] == T::kPawn) || (FileOf(t) < 7 && b.m_aBoard[t + 1] == T::kPawn);
}

// Side S to move plays the double step u -> t.
template <Side S>
uint8_t EnPassantCapturers(const TChessboard& b, const TMove& move, uint8_t* out) {
    using T = SideTraits<S>;
    using E = SideTraits<T::kEnemy>;
    const int u = move.m_byFrom, t = move.m_byTo;
    const int kf = b.*E::kKingFile, kr = b.*E::kKingRank;
    const int uf = u & 7, ur = u >> 3;
    // Does the step uncover a line piece of S on the enemy king?
    if (kr == ur && kf != uf) {
        const int k = SquareOf(kf, kr);
        if (IsPathClear(b, k, u)) {
            // The board is still the one before the step, so the search starts at the pawn and
            // runs away from the king: pawn 12, king 15 and rook 8 give direction -1 and s = 8.
            // The enemy must answer that check, and taking the pawn would not. A shared file needs
            // no test, as the pawn stays on it.
            const int s = FirstOccupied(b, uf, ur, SignOf(uf - kf), 0);
            if (s >= 0 && (b.m_aBoard[s] & T::kStraightMask) == T::kStraightMask) return 0;
        }
    }
    if (std::abs(kf - uf) == std::abs(kr - ur) && kf != uf) {
        const int k = SquareOf(kf, kr);
        if (IsPathClear(b, k, u)) {
            const int s = FirstOccupied(b, uf, ur, SignOf(uf - kf), SignOf(ur - kr));
            if (s >= 0 && (b.m_aBoard[s] & T::kDiagMask) == T::kDiagMask) return 0;
        }
    }
    uint8_t n = 0;
    // At most two squares are written, lower file first; whether those pawns are pinned is not
    // tested.
    if ((t & 7) > 0 && b.m_aBoard[t - 1] == E::kPawn) out[n++] = static_cast<uint8_t>(t - 1);
    if ((t & 7) < 7 && b.m_aBoard[t + 1] == E::kPawn) out[n++] = static_cast<uint8_t>(t + 1);
    return n;
}

}  // namespace

uint8_t TChessboard::GetWhiteCastlingValue() const { return CastlingValue<Side::White>(*this); }
uint8_t TChessboard::GetBlackCastlingValue() const { return CastlingValue<Side::Black>(*this); }

bool TChessboard::HasNoCastlingOrEnPassantRights() const {
    // The mask leaves out bits 2 to 5, where MakeMoveByRules counts captures.
    if (m_byOneColorPlay & 3) return false;
    if (GetWhiteCastlingValue() > 0 || GetBlackCastlingValue() > 0) return false;
    if (!m_pParent) return true;
    return IsWhiteToMove() ? !HasEnPassantChance<Side::White>(*this) : !HasEnPassantChance<Side::Black>(*this);
}

uint8_t TChessboard::ListEnPassantCapturersAfterDoubleStep(const TMove& move, uint8_t* out) const {
    return IsWhiteToMove() ? EnPassantCapturers<Side::White>(*this, move, out)
                           : EnPassantCapturers<Side::Black>(*this, move, out);
}

bool TChessboard::CanSomeWhitePawnCapture() const {
    const int from = m_LastMove.m_byFrom, to = m_LastMove.m_byTo;
    // These bounds and the file tests keep s + 7 and s + 9 on the board. For a pawn on 36, a black
    // double step from 51 to 35 matches s + 15 and s - 1. Pins are ignored.
    for (int s = 8; s < 56; ++s) {
        if (m_aBoard[s] != WHITE_PAWN) continue;
        const bool fifth = RankOf(s) == 4;
        if (FileOf(s) > 0 && ((m_aBoard[s + 7] & COLOUR_BLACK) ||
                              (fifth && m_aBoard[s - 1] == BLACK_PAWN && from == s + 15 && to == s - 1)))
            return true;
        if (FileOf(s) < 7 && ((m_aBoard[s + 9] & COLOUR_BLACK) ||
                              (fifth && m_aBoard[s + 1] == BLACK_PAWN && from == s + 17 && to == s + 1)))
            return true;
    }
    return false;
}
