// Does a side have a legal move that gives check? Answered by scanning from
// the enemy king (pawn and en-passant squares, line crossings, knight
// squares, discovered lines, castling) without building a move list; the
// first checking move found ends the scan. Written once for both sides.
#include <cstdlib>

#include "engine/predicates/checking_move_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "board/geometry.h"
#include "engine/predicates/line_predicates.h"
#include "engine/predicates/moves_off_line.h"

using namespace core::detail;

namespace {

bool IsDiagonalTo(int a, int c) { return a != c && std::abs((a & 7) - (c & 7)) == std::abs((a >> 3) - (c >> 3)); }
bool IsKnightJump(int a, int c) { return std::abs((a & 7) - (c & 7)) * std::abs((a >> 3) - (c >> 3)) == 2; }

// Every square strictly between a and c is empty, `vacated` counting as empty.
bool IsClearIgnoring(const TChessboard& b, int a, int c, int vacated) {
    const int df = SignOf((c & 7) - (a & 7)), dr = SignOf((c >> 3) - (a >> 3));
    for (int s = a + dr * 8 + df; s != c; s += dr * 8 + df)
        if (b.m_aBoard[s] && s != vacated) return false;
    return true;
}

// A piece of kind `code` standing on x attacks w; the piece has left
// `vacated` (its old square counts as empty).
template <Side S>
bool ChecksFrom(const TChessboard& b, uint8_t code, int x, int w, int vacated) {
    using T = SideTraits<S>;
    switch (code & KIND_MASK) {
    case KIND_PAWN: return (w >> 3) == (x >> 3) + T::kForward && std::abs((w & 7) - (x & 7)) == 1;
    case KIND_KNIGHT: return IsKnightJump(x, w);
    case KIND_KING: return false;
    default: break;
    }
    if (!AreSquaresAligned(uint8_t(x), uint8_t(w)) || !IsClearIgnoring(b, x, w, vacated)) return false;
    const bool straight = (x & 7) == (w & 7) || (x >> 3) == (w >> 3);
    return (code & (straight ? KIND_ROOK : KIND_BISHOP)) != 0;
}

// The piece of S on p stands on a line of the enemy king w with nothing
// between, and S's line piece of that line's kind stands first behind it.
template <Side S>
bool IsFrontOfBattery(const TChessboard& b, int p, int w) {
    using T = SideTraits<S>;
    if (!AreSquaresAligned(uint8_t(p), uint8_t(w)) || !IsPathClear(b, p, w)) return false;
    const int df = SignOf((w & 7) - (p & 7)), dr = SignOf((w >> 3) - (p >> 3));
    const int behind = FirstOccupied(b, p & 7, p >> 3, -df, -dr);
    const uint8_t mask = (df == 0 || dr == 0) ? T::kStraightMask : T::kDiagMask;
    return behind >= 0 && (b.m_aBoard[behind] & mask) == mask;
}

// The piece of S on p has a legal move leaving its line to the enemy king.
template <Side S>
bool CanLeaveLineToKing(TChessboard& b, int p, int w) {
    const int8_t df = int8_t(SignOf((w & 7) - (p & 7))), dr = int8_t(SignOf((w >> 3) - (p >> 3)));
    if constexpr (S == Side::White)
        return CanWhitePieceMoveOffLine(b, uint8_t(p & 7), uint8_t(p >> 3), df, dr);
    else
        return CanBlackPieceMoveOffLine(b, uint8_t(p & 7), uint8_t(p >> 3), int8_t(df), int8_t(dr));
}

// S's pawn on (pawnFile, pawnRank) takes the enemy pawn of the last move en
// passant: a line of S opens onto the enemy king. The board is read with
// both pawns gone and the capturer on its landing square, so a line that
// another piece shuts, or that the capturer shuts again by landing on it,
// does not count.
template <Side S>
bool CaptureDiscoversCheck(TChessboard& b, int pawnFile, int pawnRank) {
    using T = SideTraits<S>;
    const int p = SquareOf(pawnFile, pawnRank), c = b.m_LastMove.m_byTo, landing = c + T::kPawnStep;
    const int k = KingSquare<T::kEnemy>(b);
    const uint8_t savedPawn = b.m_aBoard[p], savedTaken = b.m_aBoard[c], savedLanding = b.m_aBoard[landing];
    b.m_aBoard[p] = NO_PIECE;
    b.m_aBoard[c] = NO_PIECE;
    b.m_aBoard[landing] = T::kPawn;
    bool opened = false;
    for (int df = -1; df <= 1 && !opened; ++df)
        for (int dr = -1; dr <= 1 && !opened; ++dr) {
            if (!df && !dr) continue;
            const int s = FirstOccupied(b, k & 7, k >> 3, df, dr);
            const uint8_t mask = (df == 0 || dr == 0) ? T::kStraightMask : T::kDiagMask;
            opened = s >= 0 && (b.m_aBoard[s] & mask) == mask;
        }
    b.m_aBoard[landing] = savedLanding;
    b.m_aBoard[c] = savedTaken;
    b.m_aBoard[p] = savedPawn;
    return opened;
}

// With `lifted` emptied, the move from -> to of S's piece would bare S's king.
template <Side S>
bool IsPinnedWithLifted(TChessboard& b, int from, int to, int lifted) {
    if constexpr (S == Side::White)
        return b.IsPinnedToWhiteKingWithSquareLifted(uint8_t(from & 7), uint8_t(from >> 3), uint8_t(to & 7),
                                                     uint8_t(to >> 3), uint8_t(lifted));
    else
        return b.IsPinnedToBlackKingWithSquareLifted(uint8_t(from & 7), uint8_t(from >> 3), uint8_t(to & 7),
                                                     uint8_t(to >> 3), uint8_t(lifted));
}

// The enemy pawn that has just double-stepped (the last move), else -1.
template <Side S>
int EnemyDoubleStepper(const TChessboard& b) {
    using E = SideTraits<SideTraits<S>::kEnemy>;
    if (!b.m_pParent) return -1;
    const int to = b.m_LastMove.m_byTo, from = b.m_LastMove.m_byFrom;
    return b.m_aBoard[to] == E::kPawn && to - from == 2 * E::kPawnStep ? to : -1;
}

// Step 2: pawn moves onto the squares from which a pawn checks w.
template <Side S>
bool HasPawnCheck(const TChessboard& b, int w) {
    using T = SideTraits<S>;
    const int wf = w & 7, wr = w >> 3;
    const int tr = wr - T::kForward, sr = tr - T::kForward;  // target rank, source rank of a push
    if (!Count<S>(b, PC_WP) || sr < 1 || sr > 6) return false;
    for (const int f : {wf - 1, wf + 1}) {
        if (f < 0 || f > 7) continue;
        const int t = SquareOf(f, tr);
        if (!b.m_aBoard[t]) {
            const int s = SquareOf(f, sr);
            if (b.m_aBoard[s] == T::kPawn && IsMovePinLegal<S>(b, s, t)) return true;
            const int d = SquareOf(f, T::kPawnStartRank);
            if (sr == T::kPawnStartRank + T::kForward && !b.m_aBoard[s] && b.m_aBoard[d] == T::kPawn &&
                IsMovePinLegal<S>(b, d, t))
                return true;
        } else if (b.m_aBoard[t] & T::kEnemyColour) {
            for (const int cf : {f - 1, f + 1}) {
                if (cf < 0 || cf > 7) continue;
                const int s = SquareOf(cf, sr);
                if (b.m_aBoard[s] == T::kPawn && IsMovePinLegal<S>(b, s, t)) return true;
            }
        }
    }
    return false;
}

// Step 3: an en-passant capture landing on a square that attacks w.
template <Side S>
bool HasEnPassantCheck(TChessboard& b, int w) {
    using T = SideTraits<S>;
    const int victim = EnemyDoubleStepper<S>(b);
    const int landingRank = T::kEnPassantRank + T::kForward;
    if (victim < 0 || (w >> 3) != landingRank + T::kForward || std::abs((victim & 7) - (w & 7)) != 1) return false;
    for (const int f : {(victim & 7) - 1, (victim & 7) + 1}) {
        if (f < 0 || f > 7) continue;
        const int p = SquareOf(f, T::kEnPassantRank);
        if (b.m_aBoard[p] == T::kPawn && !IsPinnedWithLifted<S>(b, p, victim + T::kPawnStep, victim)) return true;
    }
    return false;
}

template <Side S>
bool PromotionChecks(TChessboard& b, int s, int w) {
    using T = SideTraits<S>;
    const int ahead = s + T::kPawnStep;
    for (const int t : {ahead, ahead - 1, ahead + 1}) {
        if (std::abs((t & 7) - (s & 7)) > 1 || (t >> 3) != T::kLastRank) continue;
        const bool push = t == ahead;
        if (push ? b.m_aBoard[t] != 0 : !(b.m_aBoard[t] & T::kEnemyColour)) continue;
        const bool checks = (AreSquaresAligned(uint8_t(t), uint8_t(w)) && IsClearIgnoring(b, t, w, s)) ||
                            IsKnightJump(t, w);
        if (checks && IsMovePinLegal<S>(b, s, t)) return true;
    }
    return false;
}

// The bishop's (diagonal) or rook's (straight) item: the capture of the one
// enemy man between it and w, or a move to a crossing of its lines with w's.
template <Side S>
bool LinePieceChecks(const TChessboard& b, int s, int w, bool diagonal) {
    using T = SideTraits<S>;
    const int sf = s & 7, sr = s >> 3, wf = w & 7, wr = w >> 3;
    const bool onLine = diagonal ? IsDiagonalTo(s, w) : (sf == wf || sr == wr);
    if (onLine) {
        const int df = SignOf(wf - sf), dr = SignOf(wr - sr);
        const int t = FirstOccupied(b, sf, sr, df, dr);
        return t != w && (b.m_aBoard[t] & T::kEnemyColour) && IsPathClear(b, t, w) && IsMovePinLegal<S>(b, s, t);
    }
    int targets[2];
    if (diagonal) {
        if (SquareColour(uint8_t(s)) != SquareColour(uint8_t(w))) return false;
        const int d1 = sf - sr, s2 = wf + wr, s1 = sf + sr, d2 = wf - wr;
        const int f1 = (d1 + s2) / 2, r1 = (s2 - d1) / 2, f2 = (s1 + d2) / 2, r2 = (s1 - d2) / 2;
        targets[0] = OnBoard(f1, r1) ? SquareOf(f1, r1) : -1;
        targets[1] = OnBoard(f2, r2) ? SquareOf(f2, r2) : -1;
    } else {
        targets[0] = SquareOf(sf, wr);
        targets[1] = SquareOf(wf, sr);
    }
    for (const int t : targets)
        if (t >= 0 && t != s && !(b.m_aBoard[t] & T::kColour) && IsPathClear(b, s, t) && IsPathClear(b, t, w) &&
            IsMovePinLegal<S>(b, s, t))
            return true;
    return false;
}

template <Side S>
bool KnightChecks(const TChessboard& b, int s, int w) {
    using T = SideTraits<S>;
    const uint8_t cls = KnightJumpRowIndex[s];
    for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
        const int t = s + KnightJumpRows[cls][i];
        if (IsKnightJump(t, w) && !(b.m_aBoard[t] & T::kColour) && IsMovePinLegal<S>(b, s, t)) return true;
    }
    return false;
}

// Castling whose rook lands checking w: along the home rank, or along the
// d-file (long) or f-file (short).
template <Side S>
bool CastlingChecks(const TChessboard& b, int w) {
    using T = SideTraits<S>;
    const int home = T::kHomeRank * 8, wf = w & 7;
    if ((w >> 3) == T::kHomeRank) {
        if (!IsPathClear(b, home + 4, w)) return false;
        return CanCastleNow<S>(b, true) || CanCastleNow<S>(b, false);
    }
    if (wf == 3 && IsPathClear(b, home + 3, w) && !b.m_aBoard[home + 3]) return CanCastleNow<S>(b, false);
    if (wf == 5 && IsPathClear(b, home + 5, w) && !b.m_aBoard[home + 5]) return CanCastleNow<S>(b, true);
    return false;
}

// The items of the scan for S's piece on s (figuresOnly: the direct checks
// of bishops, rooks, queens and knights alone).
template <Side S, bool FiguresOnly>
bool PieceChecks(TChessboard& b, int s, int w) {
    using T = SideTraits<S>;
    const uint8_t code = b.m_aBoard[s];
    switch (code & KIND_MASK) {
    case KIND_PAWN:
        if constexpr (FiguresOnly) return false;
        if ((s >> 3) == T::kPromotionFromRank && PromotionChecks<S>(b, s, w)) return true;
        break;
    case KIND_BISHOP:
        if (LinePieceChecks<S>(b, s, w, true)) return true;
        break;
    case KIND_ROOK:
        if (LinePieceChecks<S>(b, s, w, false)) return true;
        break;
    case KIND_QUEEN:
        // A queen is never looked at as the front piece of a discovered check.
        if constexpr (S == Side::White) return HasWhiteQueenCheckingMove(b, uint8_t(s));
        else return b.HasBlackQueenCheckingMove(uint8_t(s));
    case KIND_KNIGHT:
        if (KnightChecks<S>(b, s, w)) return true;
        break;
    case KIND_KING:
        if constexpr (FiguresOnly) return false;
        break;
    default: return false;
    }
    if constexpr (FiguresOnly) return false;
    if (IsFrontOfBattery<S>(b, s, w) && CanLeaveLineToKing<S>(b, s, w)) return true;
    const uint8_t kind = code & KIND_MASK;
    if (kind == KIND_PAWN && (s >> 3) == T::kEnPassantRank) {
        const int victim = EnemyDoubleStepper<S>(b);
        if (victim >= 0 && std::abs((victim & 7) - (s & 7)) == 1 && CaptureDiscoversCheck<S>(b, s & 7, s >> 3) &&
            !IsPinnedWithLifted<S>(b, s, victim + T::kPawnStep, victim))
            return true;
    }
    return kind == KIND_KING && s == T::kHomeRank * 8 + 4 && CastlingChecks<S>(b, w);
}

template <Side S>
bool HasCheckingEvasion(TChessboard& b);

template <Side S>
bool HasCheckingMove(TChessboard& b) {
    using T = SideTraits<S>;
    if (b.*T::kChecker >= 0) return HasCheckingEvasion<S>(b);
    const int w = KingSquare<T::kEnemy>(b);
    if (HasPawnCheck<S>(b, w) || HasEnPassantCheck<S>(b, w)) return true;
    for (int s = 0; s < 64; ++s)
        if ((b.m_aBoard[s] & T::kColour) && PieceChecks<S, false>(b, s, w)) return true;
    return false;
}

// The piece of S moving from `from` to x gives check: directly from x, or by
// the line it uncovers behind its old square (a move along that line, as a
// pawn's push on the king's file, uncovers nothing).
template <Side S>
bool MoveChecks(const TChessboard& b, int from, int x, int w) {
    if (ChecksFrom<S>(b, b.m_aBoard[from], x, w, from)) return true;
    const int lf = (w & 7) - (from & 7), lr = (w >> 3) - (from >> 3);
    const int mf = (x & 7) - (from & 7), mr = (x >> 3) - (from >> 3);
    return mf * lr != mr * lf && IsFrontOfBattery<S>(b, from, w);
}

template <Side S>
bool HasCheckingEvasion(TChessboard& b) {
    using T = SideTraits<S>;
    const int w = KingSquare<T::kEnemy>(b), own = KingSquare<S>(b);
    const int checker = b.*T::kChecker;
    if (checker >= 0 && checker < 64) {
        uint8_t list[40];
        const uint8_t n = S == Side::White
                              ? b.ListWhitePiecesCapturingOnSquareWithKing(uint8_t(checker & 7), uint8_t(checker >> 3), list)
                              : b.ListBlackPiecesCapturingOnSquare(uint8_t(checker & 7), uint8_t(checker >> 3), list);
        for (int i = 0; i < n; ++i)
            if (MoveChecks<S>(b, list[i] & 63, checker, w)) return true;
        if (EnemyDoubleStepper<S>(b) == checker) {
            const int landing = checker + T::kPawnStep;
            for (const int f : {(checker & 7) - 1, (checker & 7) + 1}) {
                if (f < 0 || f > 7) continue;
                const int p = SquareOf(f, checker >> 3);
                if (b.m_aBoard[p] != T::kPawn || IsPinnedWithLifted<S>(b, p, landing, checker)) continue;
                const bool direct = (w >> 3) == (landing >> 3) + T::kForward && std::abs((w & 7) - (checker & 7)) == 1;
                if (direct || CaptureDiscoversCheck<S>(b, f, checker >> 3)) return true;
            }
        }
        const uint8_t kind = b.m_aBoard[checker] & KIND_MASK;
        if (kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN) {
            const int df = SignOf((checker & 7) - (own & 7)), dr = SignOf((checker >> 3) - (own >> 3));
            for (int x = own + dr * 8 + df; x != checker; x += dr * 8 + df) {
                uint8_t pairs[2 * 20];
                const uint8_t m = S == Side::White ? b.ListWhitePiecesMovingToSquare(uint8_t(x & 7), uint8_t(x >> 3), pairs)
                                                   : b.ListBlackPiecesMovingToSquare(uint8_t(x & 7), uint8_t(x >> 3), pairs);
                for (int i = 0; i < m; ++i)
                    if (MoveChecks<S>(b, SquareOf(pairs[2 * i], pairs[2 * i + 1]), x, w)) return true;
            }
        }
    }
    // The king itself as the front piece of a battery.
    return IsFrontOfBattery<S>(b, own, w) && CanLeaveLineToKing<S>(b, own, w);
}

}  // namespace

bool HasBlackCheckingMove(TChessboard& board) { return HasCheckingMove<Side::Black>(board); }
bool HasBlackCheckingEvasion(TChessboard& board) { return HasCheckingEvasion<Side::Black>(board); }
bool HasWhiteCheckingMove(TChessboard& board) { return HasCheckingMove<Side::White>(board); }
bool HasWhiteCheckingEvasion(TChessboard& board) { return HasCheckingEvasion<Side::White>(board); }

bool DoesWhiteEnPassantDiscoverCheck(TChessboard& board, uint8_t file, uint8_t rank) {
    return CaptureDiscoversCheck<Side::White>(board, file, rank);
}
bool DoesBlackEnPassantDiscoverCheck(TChessboard& board, uint8_t file, uint8_t rank) {
    return CaptureDiscoversCheck<Side::Black>(board, file, rank);
}

bool HasBlackFigureCheckingMove(TChessboard& board) {
    if (!board.m_aPieceCounts[PC_BQ] && !board.m_aPieceCounts[PC_BR] && !board.m_aPieceCounts[PC_BB] && !board.m_aPieceCounts[PC_BN])
        return false;
    const int w = board.WhiteKingSquare();
    for (int s = 0; s < 64; ++s)
        if ((board.m_aBoard[s] & COLOUR_BLACK) && PieceChecks<Side::Black, true>(board, s, w)) return true;
    return false;
}
