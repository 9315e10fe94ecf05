// Does a white move give check, found before the move is made: the direct
// attack of the moved piece, castling's rook, promotions, en passant, and the
// lines a move uncovers.
#include <cstdlib>

#include "board/position.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"

using namespace core::detail;

namespace {

// a and c share a file, rank or diagonal and every square between is empty.
bool IsClearLine(const TChessboard& b, int a, int c) {
    return AreSquaresAligned(uint8_t(a), uint8_t(c)) && IsPathClear(b, a, c);
}

// The piece `code` on `from` attacks `target` along a clear line or by a jump.
bool AttacksFrom(const TChessboard& b, uint8_t code, int from, int target) {
    const int adf = std::abs((from & 7) - (target & 7)), adr = std::abs((from >> 3) - (target >> 3));
    if ((code & KIND_MASK) == KIND_KNIGHT) return adf * adr == 2;
    if (!IsClearLine(b, from, target)) return false;
    const bool straight = adf == 0 || adr == 0;
    return straight ? (code & KIND_ROOK) != 0 : (code & KIND_BISHOP) != 0;
}

// A white move from f to t uncovers a white slider on the black king.
bool DoesMoveDiscoverCheck(const TChessboard& b, int f, int t) {
    const int k = b.BlackKingSquare();
    if (!IsClearLine(b, f, k)) return false;
    const int df = SignOf((k & 7) - (f & 7)), dr = SignOf((k >> 3) - (f >> 3));
    // Staying on the line through f and the king uncovers nothing. (Tested
    // as lying on that line: a knight's step whose direction signs happen to
    // match the line's still leaves it.)
    const int mf = (t & 7) - (f & 7), mr = (t >> 3) - (f >> 3);
    if (mf * dr == mr * df) return false;
    const int s = FirstOccupied(b, f & 7, f >> 3, -df, -dr);
    if (s < 0) return false;
    const uint8_t mask = (df == 0 || dr == 0) ? 0x48 : 0x44;
    return (b.m_aBoard[s] & mask) == mask;
}

// The en-passant capture of side S by the pawn on p (the taken pawn on the
// last move's to-square) uncovers a line of S onto the enemy king.
template <Side S>
bool DoesEnPassantUncoverCheck(TChessboard& b, int pf, int pr) {
    using T = SideTraits<S>;
    using E = SideTraits<T::kEnemy>;
    const int p = SquareOf(pf, pr), c = b.m_LastMove.m_byTo;
    const int kf = b.*E::kKingFile, kr = b.*E::kKingRank, k = SquareOf(kf, kr);
    const auto firstIs = [&](int from, int df, int dr, uint8_t mask) {
        const int s = FirstOccupied(b, from & 7, from >> 3, df, dr);
        return s >= 0 && (b.m_aBoard[s] & mask) == mask;
    };
    if (kr == T::kEnPassantRank) {
        const uint8_t saved = b.m_aBoard[c];
        b.m_aBoard[c] = 0;
        bool result = false;
        if (IsPathClear(b, k, p)) {
            const int far = std::abs((c & 7) - kf) > std::abs(pf - kf) ? c : p;
            result = firstIs(far, SignOf((far & 7) - kf), 0, T::kStraightMask);
        }
        b.m_aBoard[c] = saved;
        return result;
    }
    if (pf == kf) {
        if (IsPathClear(b, k, p) && firstIs(p, 0, SignOf(pr - kr), T::kStraightMask)) return true;
    } else if (std::abs(pf - kf) == std::abs(pr - kr)) {
        const int landing = c + T::kPawnStep;
        if (b.IsLineClearWithPiecePlaced(uint8_t(kf), uint8_t(kr), uint8_t(pf), uint8_t(pr), T::kPawn,
                                         uint8_t(landing)) &&
            firstIs(p, SignOf(pf - kf), SignOf(pr - kr), T::kDiagMask))
            return true;
    }
    // The squares between the king and c are not looked at here.
    const int cf = c & 7, cr = c >> 3;
    if (cf != kf && std::abs(cf - kf) == std::abs(cr - kr))
        return firstIs(c, SignOf(cf - kf), SignOf(cr - kr), T::kDiagMask);
    return false;
}

}  // namespace

bool TChessboard::DoesWhiteMoveGiveCheck(const TMove& move) const {
    const int f = move.m_byFrom, t = move.m_byTo, k = BlackKingSquare();
    const int kf = k & 7, kr = k >> 3;
    switch (m_aBoard[f]) {
    case WHITE_KING: {
        if (std::abs((f & 7) - (t & 7)) <= 1) return DoesMoveDiscoverCheck(*this, f, t);
        const int rook = (f + t) / 2;
        if (kr != 0) {
            if (kf != (rook & 7)) return false;
            for (int s = rook + 8; s < k; s += 8)
                if (m_aBoard[s]) return false;
            return true;
        }
        const int step = SignOf(kf - (f & 7));
        for (int file = (f & 7) + step; file != kf; file += step)
            if (m_aBoard[file]) return false;
        return true;
    }
    case WHITE_PAWN:
        if (t >= 56) return DoesWhitePromotionGiveCheck(move);
        if ((t >> 3) == kr - 1 && std::abs((t & 7) - kf) == 1) return true;
        if ((f & 7) == (t & 7) || m_aBoard[t]) return DoesMoveDiscoverCheck(*this, f, t);
        return DoesWhiteEnPassantGiveCheck(move);
    case WHITE_KNIGHT:
    case WHITE_BISHOP:
    case WHITE_ROOK:
        if (AttacksFrom(*this, m_aBoard[f], t, k)) return true;
        return DoesMoveDiscoverCheck(*this, f, t);
    case WHITE_QUEEN:
        return IsClearLine(*this, t, k);
    default:
        return DoesMoveDiscoverCheck(*this, f, t);
    }
}

bool TChessboard::DoesWhiteMoveUncoverCheck(const TMove& move) const {
    return DoesMoveDiscoverCheck(*this, move.m_byFrom, move.m_byTo);
}

bool TChessboard::DoesWhiteEnPassantGiveCheck(const TMove& move) const {
    const int f = move.m_byFrom, t = move.m_byTo, k = BlackKingSquare();
    const int kf = k & 7, kr = k >> 3;
    if ((t >> 3) == kr - 1 && std::abs((t & 7) - kf) == 1) return true;
    TChessboard& b = const_cast<TChessboard&>(*this);  // two pawns lifted and put back
    const int c = SquareOf(t & 7, f >> 3);
    bool check;
    {
        TLiftedPiece pawn(b, uint8_t(f));
        TLiftedPiece taken(b, uint8_t(c));
        check = DoesMoveDiscoverCheck(b, f, t);
        if (!check && AreSquaresAligned(uint8_t(c), uint8_t(k))) {
            const int cf = c & 7, cr = c >> 3;
            const bool diagonal = std::abs(cf - kf) == std::abs(cr - kr);
            const bool rank = cr == kr;
            if ((diagonal || rank) && IsPathClear(b, c, k)) {
                const int s = FirstOccupied(b, cf, cr, SignOf(cf - kf), SignOf(cr - kr));
                const uint8_t mask = diagonal ? 0x44 : 0x48;
                check = s >= 0 && (b.m_aBoard[s] & mask) == mask;
            }
        }
    }
    return check;
}

bool TChessboard::DoesWhitePromotionGiveCheck(const TMove& move) const {
    const int f = move.m_byFrom, t = move.m_byTo, k = BlackKingSquare();
    const uint8_t kind = move.PromotionKind() ? move.PromotionKind() : uint8_t(KIND_QUEEN);
    TChessboard& b = const_cast<TChessboard&>(*this);  // the pawn lifted and put back
    bool check;
    {
        TLiftedPiece pawn(b, uint8_t(f));
        check = AttacksFrom(b, uint8_t(COLOUR_WHITE | kind), t, k);
    }
    return check || DoesMoveDiscoverCheck(*this, f, t);
}

namespace {
// The piece of side S on `square`, moving as a queen, reaches a square from
// which it sees the enemy king, with a move its pin allows.
template <Side S>
bool QueenCheckFromSquare(const TChessboard& b, int s) {
    using T = SideTraits<S>;
    const int k = KingSquare<T::kEnemy>(b);
    const int sf = s & 7, sr = s >> 3;
    const int own = KingSquare<S>(b);
    // Pin line of the piece, settled once: none when off every line with
    // its king or when nothing can stand beyond it.
    const bool aligned = AreSquaresAligned(uint8_t(s), uint8_t(own));
    const bool pinned = aligned && IsPinnedToKing<S>(b, sf, sr);
    const int lf = SignOf(sf - (own & 7)), lr = SignOf(sr - (own >> 3));
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            // A pinned piece keeps to its pin line.
            if (pinned && df * lr != dr * lf) continue;
            for (int f = sf + df, r = sr + dr; OnBoard(f, r); f += df, r += dr) {
                const int d = SquareOf(f, r);
                const uint8_t code = b.m_aBoard[d];
                if (code & T::kColour) break;
                if (d != k && IsClearLine(b, d, k)) return true;
                if (code) break;
            }
        }
    return false;
}
}  // namespace

bool TChessboard::CanWhiteQueenCheckFromSquare(uint8_t square) const {
    return QueenCheckFromSquare<Side::White>(*this, square);
}
bool TChessboard::HasBlackQueenCheckingMove(uint8_t square) const {
    return QueenCheckFromSquare<Side::Black>(*this, square);
}

bool TChessboard::DoesWhiteEnPassantUncoverCheck(uint8_t file, uint8_t rank) {
    return DoesEnPassantUncoverCheck<Side::White>(*this, file, rank);
}
bool TChessboard::DoesBlackEnPassantUncoverCheck(uint8_t file, uint8_t rank) {
    return DoesEnPassantUncoverCheck<Side::Black>(*this, file, rank);
}
