// Can White bring a guard to a square with one move: some white piece (not
// the one standing there) attacks the square, or stands on it, afterwards.
// In check real moves decide; otherwise short walks per piece kind, castling
// and the unmasking of a white line piece.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "board/geometry.h"
#include "engine/predicates/pin_lines.h"
#include "engine/predicates/white_guard_tests.h"
#include "engine/predicates/move_trials.h"

using namespace core::detail;

namespace {

bool Allowed(const TChessboard& b, int from, int to) { return IsMovePinLegal<Side::White>(b, from, to); }

// Every square strictly between a and c empty, `vacated` counting as empty.
bool ClearIgnoring(const TChessboard& b, int a, int c, int vacated) {
    const int step = SignOf((c >> 3) - (a >> 3)) * 8 + SignOf((c & 7) - (a & 7));
    for (int s = a + step; s != c; s += step)
        if (b.m_aBoard[s] && s != vacated) return false;
    return true;
}

// From x a line piece of the kind (straight, diagonal) sees t (or stands on it).
bool SeesFrom(const TChessboard& b, int x, int t, bool straight, bool diagonal) {
    if (x == t) return true;
    const int df = (t & 7) - (x & 7), dr = (t >> 3) - (x >> 3);
    const bool onStraight = df == 0 || dr == 0, onDiagonal = std::abs(df) == std::abs(dr);
    if (!((straight && onStraight) || (diagonal && onDiagonal))) return false;
    return IsPathClear(b, x, t);
}

// The pawn pre-test: pawns that may move along or off their king's line
// whatever a pin says.
bool IsPawnKeptWithoutPinTest(const TChessboard& b, int p) {
    const int k = b.WhiteKingSquare(), kf = k & 7;
    // A push stays on the king's file whether the pawn stands above or below it.
    if ((p & 7) == kf && !b.m_aBoard[p + 8]) return true;
    if (kf > 0 && p == k + 7) return kf == 1 || (b.m_aBoard[p + 7] & COLOUR_BLACK);
    if (kf < 7 && p == k + 9) return kf == 6 || (b.m_aBoard[p + 9] & COLOUR_BLACK);
    return false;
}

bool KingGuards(TChessboard& b, int k, int t) {
    if (KingDistance(uint8_t(k), uint8_t(t)) == 2) {
        TSmallSquareList common{};
        ListCommonNeighbourSquares(uint8_t(k), uint8_t(t), common);
        for (int i = 0; i < common.m_byCount; ++i) {
            const int s = common.m_aSquares[i];
            if (!(b.m_aBoard[s] & COLOUR_WHITE) && !b.IsSquareAttackedByBlack(FileOf(s), RankOf(s))) return true;
        }
    }
    if (k != 4) return false;
    // Castling: the rook lands on f1 or d1 and sees the target over the
    // emptied e1.
    const int tf = t & 7, tr = t >> 3;
    if ((tr == 0 || tf == 5) && CanCastleNow<Side::White>(b, true) && (t == 5 || ClearIgnoring(b, 5, t, 4)))
        return true;
    return (tr == 0 || tf == 3) && CanCastleNow<Side::White>(b, false) && (t == 3 || ClearIgnoring(b, 3, t, 4));
}

bool PawnGuards(const TChessboard& b, int p, int t) {
    const int pf = p & 7, pr = p >> 3, tf = t & 7, tr = t >> 3, adf = std::abs(tf - pf);
    if (tr >= 3) {
        if (adf == 2 && tr == pr + 2) {
            const int s = SquareOf((pf + tf) / 2, pr + 1);
            if ((b.m_aBoard[s] & COLOUR_BLACK) && Allowed(b, p, s)) return true;
        }
        if (adf == 1 && tr == pr + 2 && !b.m_aBoard[p + 8] && Allowed(b, p, p + 8)) return true;
        if (adf == 1 && pr == 1 && tr == 4 && !b.m_aBoard[p + 8] && !b.m_aBoard[p + 16] && Allowed(b, p, p + 16))
            return true;
        if (adf == 0 && tr == pr + 2)
            for (const int side : {-1, 1}) {
                if ((side < 0 && pf == 0) || (side > 0 && pf == 7)) continue;
                const int s = p + 8 + side;
                if ((b.m_aBoard[s] & COLOUR_BLACK) && Allowed(b, p, s)) return true;
            }
    }
    if (pr != 6) return false;
    for (const int side : {0, -1, 1}) {
        if ((side < 0 && pf == 0) || (side > 0 && pf == 7)) continue;
        const int q = p + 8 + side;
        if (q == t) continue;
        if (side ? !(b.m_aBoard[q] & COLOUR_BLACK) : b.m_aBoard[q] != 0) continue;
        if (Allowed(b, p, q) && IsPathClearWithSquareLifted(b, uint8_t(p), uint8_t(q), uint8_t(t))) return true;
    }
    return false;
}

bool KnightGuards(const TChessboard& b, int n, int t) {
    const uint8_t cls = KnightJumpRowIndex[n];
    for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
        const int s = n + KnightJumpRows[cls][i];
        if (!(b.m_aBoard[s] & COLOUR_WHITE) && std::abs((s & 7) - (t & 7)) * std::abs((s >> 3) - (t >> 3)) == 2 &&
            Allowed(b, n, s))
            return true;
    }
    return false;
}

// Bishop, queen: some landing square along a direction of the piece sees t.
bool SliderGuards(const TChessboard& b, int s, int t, bool straightMoves, bool diagonalMoves) {
    const uint8_t code = b.m_aBoard[s];
    const bool straight = (code & KIND_ROOK) != 0, diagonal = (code & KIND_BISHOP) != 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((!df && !dr) || ((df && dr) ? !diagonalMoves : !straightMoves)) continue;
            bool allowed = false, asked = false;
            for (int f = (s & 7) + df, r = (s >> 3) + dr; OnBoard(f, r); f += df, r += dr) {
                const int x = SquareOf(f, r);
                if (b.m_aBoard[x] & COLOUR_WHITE) break;
                if (!asked) allowed = Allowed(b, s, x), asked = true;
                if (!allowed) break;
                if (SeesFrom(b, x, t, straight, diagonal)) return true;
                if (b.m_aBoard[x]) break;
            }
        }
    return false;
}

bool RookGuards(const TChessboard& b, int s, int t) {
    const int sf = s & 7, sr = s >> 3, tf = t & 7, tr = t >> 3;
    if (sf == tf || sr == tr) {
        const int df = SignOf(tf - sf), dr = SignOf(tr - sr);
        const int x = FirstOccupied(b, sf, sr, df, dr);
        if (x < 0 || x == t || !(b.m_aBoard[x] & COLOUR_BLACK)) return false;
        return IsPathClear(b, x, t) && Allowed(b, s, x);
    }
    for (const int turn : {SquareOf(tf, sr), SquareOf(sf, tr)})
        if (!(b.m_aBoard[turn] & COLOUR_WHITE) && Allowed(b, s, turn) && IsPathClear(b, s, turn) &&
            IsPathClear(b, turn, t))
            return true;
    return false;
}

// The piece on s, on a line with t and a white line piece of that line's kind
// behind it, steps off the line.
bool UnmasksGuard(TChessboard& b, int s, int t) {
    const uint8_t code = b.m_aBoard[s];
    const int df = (t & 7) - (s & 7), dr = (t >> 3) - (s >> 3);
    const bool straight = df == 0 || dr == 0, diagonal = std::abs(df) == std::abs(dr);
    if ((!straight && !diagonal) || !IsPathClear(b, s, t)) return false;
    const int bf = -SignOf(df), br = -SignOf(dr);
    const bool behind = straight ? HasStraightSliders<Side::White>(b) && b.IsWhiteRookOrQueenOnRay(s & 7, s >> 3, bf, br)
                                 : HasDiagonalSliders<Side::White>(b) && b.IsWhiteBishopOrQueenOnRay(s & 7, s >> 3, bf, br);
    if (!behind) return false;
    const uint8_t kind = code & KIND_MASK;
    if (kind == KIND_ROOK || kind == KIND_BISHOP) {
        // A rook can unmask only a diagonal, a bishop only a file or rank.
        if ((kind == KIND_ROOK) != diagonal) return false;
        for (int sf = -1; sf <= 1; ++sf)
            for (int sr = -1; sr <= 1; ++sr) {
                if ((!sf && !sr) || ((sf && sr) != (kind == KIND_BISHOP))) continue;
                const int f = (s & 7) + sf, r = (s >> 3) + sr;
                if (OnBoard(f, r) && !(b.m_aBoard[SquareOf(f, r)] & COLOUR_WHITE) && Allowed(b, s, SquareOf(f, r)))
                    return true;
            }
        return false;
    }
    TMove moves[32];
    const uint8_t n = b.GenerateWhitePieceMoves(uint8_t(s), moves);
    for (int i = 0; i < n; ++i) {
        const int d = moves[i].m_byTo;
        const int mf = (d & 7) - (s & 7), mr = (d >> 3) - (s >> 3);
        if (mf * SignOf(dr) == mr * SignOf(df)) continue;  // stays on the line
        if (kind == KIND_KING) {
            if (!b.IsSquareAttackedByBlackIgnoringSquare(FileOf(d), RankOf(d), uint8_t(s))) return true;
        } else if (kind == KIND_PAWN && !b.m_aBoard[d] && mf) {
            // En passant: both pawns leave the fifth rank, which a pin test
            // of the capturing pawn alone does not see.
            if (!b.DoesWhiteMoveExposeKing(moves[i])) return true;
        } else if (Allowed(b, s, d)) {
            return true;
        }
    }
    return false;
}

bool PieceGuards(TChessboard& b, int s, int t) {
    switch (b.m_aBoard[s]) {
    case WHITE_KING: return KingGuards(b, s, t);
    case WHITE_PAWN: return PawnGuards(b, s, t);
    case WHITE_KNIGHT: return KnightGuards(b, s, t);
    case WHITE_BISHOP: return SliderGuards(b, s, t, false, true);
    case WHITE_ROOK: return RookGuards(b, s, t);
    case WHITE_QUEEN: return SliderGuards(b, s, t, true, true);
    default: return false;
    }
}

}  // namespace

uint8_t CanWhiteMoveToGuardSquare(TChessboard& board, uint8_t file, uint8_t rank) {
    const int t = SquareOf(file, rank);
    const bool inCheck = board.m_chWhiteChecker >= 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (!(code & COLOUR_WHITE) || s == t) continue;
        if (code != WHITE_KING && !(code == WHITE_PAWN && IsPawnKeptWithoutPinTest(board, s)) &&
            board.IsWhitePieceFrozenByPin(FileOf(s), RankOf(s)))
            continue;
        if (inCheck) {
            TMove moves[32];
            const uint8_t n = board.FilterLegalWhiteMoves(moves, board.GenerateWhitePieceMoves(uint8_t(s), moves));
            for (int i = 0; i < n; ++i)
                if (DoesMoveAttackSquare(board, moves[i], uint8_t(t))) return 1;
            continue;
        }
        if (PieceGuards(board, s, t)) return 1;
        if (code != WHITE_QUEEN && UnmasksGuard(board, s, t)) return 1;
    }
    return 0;
}
