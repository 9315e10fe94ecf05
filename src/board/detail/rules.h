#pragma once
// Board walks, the attack test and the pin rule shared by the attack tests,
// the generators, the filters and the make-moves (inline: these are the
// innermost loops of every search).
#include <cstdlib>

#include "board/position.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "board/line_masks.h"
#include "board/square_masks.h"
#include "board/lifted_piece.h"
#include "engine/run/search_context.h"

namespace core::detail {

inline bool IsAdjacentOrSame(int f1, int r1, int f2, int r2) {
    return f1 - f2 <= 1 && f2 - f1 <= 1 && r1 - r2 <= 1 && r2 - r1 <= 1;
}

// First occupied square from (f, r) stepping by (df, dr), the start
// excluded; -1 when the walk leaves the board.
inline int FirstOccupied(const TChessboard& b, int f, int r, int df, int dr) {
    for (f += df, r += dr; OnBoard(f, r); f += df, r += dr)
        if (b.m_aBoard[SquareOf(f, r)]) return SquareOf(f, r);
    return -1;
}

// Every square strictly between a and b (on one line) is empty.
inline bool IsPathClear(const TChessboard& b, int a, int c) {
    const int df = SignOf((c & 7) - (a & 7)), dr = SignOf((c >> 3) - (a >> 3));
    const int step = dr * 8 + df;
    for (int s = a + step; s != c; s += step)
        if (b.m_aBoard[s]) return false;
    return true;
}

// The same for squares known to share a line (LineKinds(a, c) != 0): the
// step comes from the table.
inline bool IsAlignedPathClear(const TChessboard& b, uint8_t a, uint8_t c) {
    const int step = board_masks::LineStep(a, c);
    for (int s = a + step; s != c; s += step)
        if (b.m_aBoard[s]) return false;
    return true;
}

// A slider standing (df, dr) away from the target lies on one of its lines
// of the kinds asked for (straight: file or rank; diagonal).
inline bool IsOnSliderLine(int df, int dr, bool straight, bool diagonal) {
    const bool onStraight = df == 0 || dr == 0;
    const bool onDiagonal = df == dr || df == -dr;
    return (straight && onStraight) || (diagonal && onDiagonal);
}

// Calls ray(df, dr, mask) for the eight slider rays of side S in the order of
// the attacker lists: diagonals up-right, down-right, up-left, down-left
// (when S has a diagonal slider), then down, up, left, right (when S has a
// straight one).
template <Side S, class Ray>
inline void ForEachSliderRay(const TChessboard& b, Ray&& ray) {
    using T = SideTraits<S>;
    if (HasDiagonalSliders<S>(b)) {
        ray(1, 1, T::kDiagMask);
        ray(1, -1, T::kDiagMask);
        ray(-1, 1, T::kDiagMask);
        ray(-1, -1, T::kDiagMask);
    }
    if (HasStraightSliders<S>(b)) {
        ray(0, -1, T::kStraightMask);
        ray(0, 1, T::kStraightMask);
        ray(-1, 0, T::kStraightMask);
        ray(1, 0, T::kStraightMask);
    }
}

// Calls add(square) for the first man on each line from (tf, tr) that is a
// slider of side S moving along that line: diagonals (-1,-1), (-1,+1),
// (+1,-1), (+1,+1), then the rank left and right, the file down and up.
template <Side S, class Add>
inline void ForEachFirstSlider(const TChessboard& b, int tf, int tr, Add&& add) {
    using T = SideTraits<S>;
    auto ray = [&](int df, int dr, uint8_t mask) {
        const int s = FirstOccupied(b, tf, tr, df, dr);
        if (s >= 0 && (b.m_aBoard[s] & mask) == mask) add(s);
    };
    if (HasDiagonalSliders<S>(b)) {
        ray(-1, -1, T::kDiagMask);
        ray(-1, 1, T::kDiagMask);
        ray(1, -1, T::kDiagMask);
        ray(1, 1, T::kDiagMask);
    }
    if (HasStraightSliders<S>(b)) {
        ray(-1, 0, T::kStraightMask);
        ray(1, 0, T::kStraightMask);
        ray(0, -1, T::kStraightMask);
        ray(0, 1, T::kStraightMask);
    }
}

// Runs test() with `square` emptied in the board array only (counts and
// tracked squares untouched) and puts the code back afterwards.
template <class Test>
inline auto WithSquareEmptied(TChessboard& b, uint8_t square, Test&& test) {
    const uint8_t saved = b.m_aBoard[square];
    b.m_aBoard[square] = 0;
    const auto result = test();
    b.m_aBoard[square] = saved;
    return result;
}

// Runs test() with the piece on `square` lifted (TLiftedPiece: counts and
// tracked squares put back exactly afterwards).
template <class Test>
inline auto WithPieceLifted(TChessboard& b, uint8_t square, Test&& test) {
    TLiftedPiece lift(b, square);
    return test();
}

// Side S's sliders attack (f, r): a slider of the board array on a line of
// its kind with the squares between empty (the first man of that ray).
// The sliders are read as a mask: they are few, the rays' squares many.
template <Side S>
inline bool SliderRayAttacks(const TChessboard& b, int f, int r) {
    using T = SideTraits<S>;
    const uint8_t t = uint8_t(r * 8 + f);
    auto any = [&](uint64_t sliders, uint8_t kind) {
        for (; sliders != 0; sliders &= sliders - 1) {
            const uint8_t s = uint8_t(__builtin_ctzll(sliders));
            if ((board_masks::LineKinds(t, s) & kind) != 0 && IsAlignedPathClear(b, t, s)) return true;
        }
        return false;
    };
    if (HasDiagonalSliders<S>(b) && any(board_masks::MenWithBits(b, T::kDiagMask), board_masks::LINE_DIAGONAL))
        return true;
    if (HasStraightSliders<S>(b) && any(board_masks::MenWithBits(b, T::kStraightMask), board_masks::LINE_STRAIGHT))
        return true;
    return false;
}
template <Side S>
[[gnu::noinline]] bool SliderRayAttacksCold(const TChessboard& b, int f, int r) {
    return SliderRayAttacks<S>(b, f, r);
}

// Side S's pieces attack (f, r). WithKing: count the king. UseTracking: the
// white sliders and knights are read from the tracked squares while they are
// valid (Black's pieces are never tracked).
template <Side S, bool WithKing, bool UseTracking>
bool IsAttackedBy(const TChessboard& b, int f, int r) {
    using T = SideTraits<S>;
    const int t = r * 8 + f;
    if constexpr (WithKing) {
        if (IsAdjacentOrSame(b.*T::kKingFile, b.*T::kKingRank, f, r)) return true;
    }
    // Pawns attack from one rank behind the target (from S's view).
    const int pr = r - T::kForward;
    if (pr >= 1 && pr <= 6) {
        const int base = pr * 8 + f;
        if (f > 0 && b.m_aBoard[base - 1] == T::kPawn) return true;
        if (f < 7 && b.m_aBoard[base + 1] == T::kPawn) return true;
    }
    auto knightAttacks = [&] {
        if constexpr (S == Side::White && UseTracking) {
            // The tracked knights (at most two) are tested by their distance;
            // the board must still hold them, as for a square emptied in place.
            if (b.m_bPieceSquaresTracked && b.m_aPieceCounts[PC_WN] <= 2) {
                for (int i = 0; i < b.m_aPieceCounts[PC_WN]; ++i) {
                    const int s = b.m_aWhiteKnightSquares[i], df = (s & 7) - f, dr = (s >> 3) - r;
                    if (s < 64 && df * df + dr * dr == 5 && b.m_aBoard[s] == WHITE_KNIGHT) return true;
                }
                return false;
            }
        }
        if (Count<S>(b, PC_WN)) {
            const int8_t* row = KnightJumpRows[KnightJumpRowIndex[t]];
            for (int i = 0; i < 8; ++i)
                if (b.m_aBoard[t + row[i]] == T::kKnight) return true;
        }
        return false;
    };
    if (knightAttacks()) return true;
    if constexpr (S == Side::White && UseTracking) {
        // White only: while tracking is on, the tracked sliders are all there
        // is, so they are tested directly and no ray is walked.
        if (b.m_bPieceSquaresTracked) {
            auto attacks = [&](uint8_t sq, uint8_t kinds) {
                if (sq > 63 || (board_masks::LineKinds(uint8_t(t), sq) & kinds) == 0) return false;
                return IsAlignedPathClear(b, uint8_t(t), sq);
            };
            using board_masks::LINE_DIAGONAL, board_masks::LINE_STRAIGHT;
            if (b.m_aPieceCounts[PC_WQ] && attacks(b.m_byWhiteQueenSquare, LINE_STRAIGHT | LINE_DIAGONAL)) return true;
            for (int i = 0; i < b.m_aPieceCounts[PC_WR] && i < 2; ++i)
                if (attacks(b.m_aWhiteRookSquares[i], LINE_STRAIGHT)) return true;
            for (int i = 0; i < b.m_aPieceCounts[PC_WB] && i < 2; ++i)
                if (attacks(b.m_aWhiteBishopSquares[i], LINE_DIAGONAL)) return true;
            return false;
        }
    }
    if constexpr (S == Side::White && UseTracking) {
        // Kept out of line: the searches run with tracking on nearly always.
        return SliderRayAttacksCold<S>(b, f, r);
    } else {
        return SliderRayAttacks<S>(b, f, r);
    }
}

// Piece of side S on (f, r), sharing a line with its own king: pinned?
template <Side S>
bool IsPinnedToKing(const TChessboard& b, int f, int r) {
    using T = SideTraits<S>;
    using E = SideTraits<T::kEnemy>;
    const int kf = b.*T::kKingFile, kr = b.*T::kKingRank;
    const int df = SignOf(kf - f), dr = SignOf(kr - r);
    if (df == 0 && dr == 0) return false;
    for (int nf = f + df, nr = r + dr; nf != kf || nr != kr; nf += df, nr += dr) {
        if (!OnBoard(nf, nr)) return false;
        if (b.m_aBoard[SquareOf(nf, nr)]) return false;
    }
    const bool straight = df == 0 || dr == 0;
    if (straight ? !HasStraightSliders<T::kEnemy>(b) : !HasDiagonalSliders<T::kEnemy>(b)) return false;
    const int s = FirstOccupied(b, f, r, -df, -dr);
    if (s < 0) return false;
    const uint8_t mask = straight ? E::kStraightMask : E::kDiagMask;
    return (b.m_aBoard[s] & mask) == mask;
}

// The piece of side S on (f, r) is pinned to its king along a line other
// than the direction (lf, lr) (a move along the pin line is never stopped).
template <Side S>
bool IsPinnedOffLine(const TChessboard& b, int f, int r, int lf, int lr) {
    using T = SideTraits<S>;
    const int pf = f - b.*T::kKingFile, pr = r - b.*T::kKingRank;
    if (pf * lr == pr * lf) return false;
    return IsPinnedToKing<S>(b, f, r);
}

// The move from -> to of a piece of side S does not break a pin.
template <Side S>
bool IsMovePinLegal(const TChessboard& b, int from, int to) {
    using T = SideTraits<S>;
    const int ks = SquareOf(b.*T::kKingFile, b.*T::kKingRank);
    if (!AreSquaresAligned(static_cast<uint8_t>(from), static_cast<uint8_t>(ks))) return true;
    // Moving along the line through the king keeps the pin line.
    const int mf = (to & 7) - (from & 7), mr = (to >> 3) - (from >> 3);
    const int lf = (from & 7) - (ks & 7), lr = (from >> 3) - (ks >> 3);
    if (mf * lr == mr * lf) return true;
    return !IsPinnedToKing<S>(b, from & 7, from >> 3);
}

// The move that led to `x` cannot be taken back: a pawn moved (a pawn
// stands on its target) or something was taken there (a pass takes
// nothing). `x` must have a parent.
inline bool WasReachedIrreversibly(const TChessboard& x) {
    const TMove& m = x.m_LastMove;
    if ((x.m_aBoard[m.m_byTo & 63] & 0x3F) == KIND_PAWN) return true;
    return m.m_byFrom != m.m_byTo && x.m_pParent->m_aBoard[m.m_byTo & 63] != NO_PIECE;
}

// The first square from a1 holding `code`, -1 none.
inline int FirstSquareHolding(const TChessboard& b, uint8_t code) {
    for (int s = 0; s < 64; ++s)
        if (b.m_aBoard[s] == code) return s;
    return -1;
}
// White's queen square: the tracked one while tracking is on, else the
// first square holding a white queen; -1 none.
inline int WhiteQueenSquareOf(const TChessboard& b) {
    if (b.m_bPieceSquaresTracked) return b.m_aPieceCounts[PC_WQ] ? b.m_byWhiteQueenSquare : -1;
    return FirstSquareHolding(b, WHITE_QUEEN);
}

// White's moves a1..h8, or the check evasions, without the legality
// filter (the white twin of TChessboard::GenerateBlackMoveList; no pass).
inline uint8_t GenerateWhiteMoveList(const TChessboard& b, TMove* moves) {
    if (b.m_chWhiteChecker >= 0) return b.GenerateWhiteCheckEvasions(moves);
    unsigned n = 0;
    for (int s = 0; s < 64; ++s)
        if (b.m_aBoard[s] & COLOUR_WHITE) n += b.GenerateWhitePieceMoves(static_cast<uint8_t>(s), moves + n);
    return static_cast<uint8_t>(n);
}

// The first position of the line: the context's line root, or the top of
// the parent chain for a record without a context.
inline const TChessboard* LineRoot(const TChessboard& b) {
    if (b.m_pSearchContext && b.m_pSearchContext->m_pLineRootBoard) return b.m_pSearchContext->m_pLineRootBoard;
    const TChessboard* p = &b;
    while (p->m_pParent) p = p->m_pParent;
    return p;
}

// Some move of the line, from `from` up to (not including) the position
// without a parent, ended on `square`.
inline bool DidLineMoveEndOn(const TChessboard* from, uint8_t square) {
    for (const TChessboard* p = from; p && p->m_pParent; p = p->m_pParent)
        if (p->m_LastMove.m_byTo == square) return true;
    return false;
}

// Castling of side S on the short (true) or long side is possible now: the
// king and that rook on their home squares here and at the line root, no move
// of the line ending on either square, the squares between empty, S not in
// check and the two squares the king crosses and reaches not attacked.
template <Side S>
bool CanCastleNow(const TChessboard& b, bool shortSide) {
    using T = SideTraits<S>;
    const int home = T::kHomeRank * 8, corner = home + (shortSide ? 7 : 0);
    if (b.m_aBoard[home + 4] != T::kKing || b.m_aBoard[corner] != T::kRook || b.*T::kChecker >= 0) return false;
    for (int s = shortSide ? home + 5 : home + 1; s < (shortSide ? corner : home + 4); ++s)
        if (b.m_aBoard[s]) return false;
    const TChessboard* root = LineRoot(b);
    if (root->m_aBoard[home + 4] != T::kKing || root->m_aBoard[corner] != T::kRook) return false;
    if (DidLineMoveEndOn(&b, uint8_t(home + 4)) || DidLineMoveEndOn(&b, uint8_t(corner))) return false;
    const int t1 = home + (shortSide ? 5 : 3), t2 = home + (shortSide ? 6 : 2);
    if constexpr (S == Side::White)
        return !b.IsSquareAttackedByBlack(uint8_t(t1 & 7), uint8_t(t1 >> 3)) &&
               !b.IsSquareAttackedByBlack(uint8_t(t2 & 7), uint8_t(t2 >> 3));
    else
        return !b.IsSquareAttackedByWhite(uint8_t(t1 & 7), uint8_t(t1 >> 3)) &&
               !b.IsSquareAttackedByWhite(uint8_t(t2 & 7), uint8_t(t2 >> 3));
}

}  // namespace core::detail
