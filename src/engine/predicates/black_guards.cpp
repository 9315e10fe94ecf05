// Can a black piece cover a square with one move: the moved piece guards it
// from its new square (the king also through a castling rook), or its move
// opens a line from a black line piece behind it. And the scans over all
// black pieces but the one on the square: does some other piece manage it,
// and with which moves.
#include <cstdlib>

#include "engine/predicates/black_guards.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/guard_candidates.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "board/geometry.h"
#include "engine/predicates/guard_moves.h"
#include "engine/analysis/square_lines.h"
#include "engine/predicates/move_trials.h"

using namespace core::detail;

namespace {

bool IsBlack(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
bool IsWhite(uint8_t code) { return (code & COLOUR_WHITE) != 0; }
bool IsDiagonalPair(int a, int b) {
    const int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
    return df != 0 && std::abs(df) == std::abs(dr);
}
bool IsStraightPair(int a, int b) { return a != b && ((a & 7) == (b & 7) || (a >> 3) == (b >> 3)); }

struct TGuardTest {
    TChessboard& b;
    int c, a;  // the black piece's square and the square to cover

    bool PinAllows(int to) const { return IsMovePinLegal<Side::Black>(b, c, to); }
    // A line piece on x covers a along a line of its kind (x = a counts).
    bool Covers(int x, bool straight, bool diagonal) const {
        if (x == a) return true;
        return ((straight && IsStraightPair(x, a)) || (diagonal && IsDiagonalPair(x, a))) && IsPathClear(b, x, a);
    }
    // Walks from c in (df, dr): a black piece ends the walk before it, a
    // white one after it; true at the first square that covers a.
    bool WalkCovers(int df, int dr, bool straight, bool diagonal) const {
        if (!OnBoard((c & 7) + df, (c >> 3) + dr) || !PinAllows(c + 8 * dr + df)) return false;
        for (int f = (c & 7) + df, r = (c >> 3) + dr; OnBoard(f, r); f += df, r += dr) {
            const int x = SquareOf(f, r);
            if (IsBlack(b.m_aBoard[x])) return false;
            if (Covers(x, straight, diagonal)) return true;
            if (b.m_aBoard[x]) return false;
        }
        return false;
    }

    bool King() const;
    bool Pawn() const;
    bool Rook() const;
    bool Discovered() const;
};

bool TGuardTest::King() const {
    if (KingDistance(uint8_t(c), uint8_t(a)) == 2) {
        TSmallSquareList common;
        ListCommonNeighbourSquares(uint8_t(c), uint8_t(a), common);
        for (int i = 0; i < common.m_byCount; ++i) {
            const uint8_t s = common.m_aSquares[i];
            if (!IsBlack(b.m_aBoard[s]) && !b.IsSquareAttackedByWhite(FileOf(s), RankOf(s))) return true;
        }
    }
    // Castling brings a rook to f8 or d8, which then covers a.
    const int af = a & 7, ar = a >> 3;
    if (c != 60 || b.m_chBlackChecker >= 0 || !(ar == 7 || af == 3 || af == 5)) return false;
    const uint8_t rights = b.GetBlackCastlingValue();
    auto free = [&](int s) { return !b.m_aBoard[s] && !b.IsSquareAttackedByWhite(FileOf(uint8_t(s)), RankOf(uint8_t(s))); };
    auto rookCovers = [&](int x) { return WithSquareEmptied(b, uint8_t(c), [&] { return Covers(x, true, false); }); };
    if ((rights & 1) && b.m_aBoard[63] == BLACK_ROOK && (ar == 7 || af == 5) && free(61) && free(62) && rookCovers(61))
        return true;
    return (rights & 2) && b.m_aBoard[56] == BLACK_ROOK && (ar == 7 || af == 3) && !b.m_aBoard[57] && free(59) &&
           free(58) && rookCovers(59);
}

bool TGuardTest::Pawn() const {
    const int cf = c & 7, cr = c >> 3, af = a & 7, ar = a >> 3;
    if (ar >= 5 || std::abs(af - cf) > 2) return false;
    auto takes = [&](int to) { return IsWhite(b.m_aBoard[to]) && PinAllows(to); };
    if (std::abs(af - cf) == 2 && cr - ar == 2 && takes(SquareOf((af + cf) / 2, cr - 1))) return true;
    if (std::abs(af - cf) == 1) {
        if (cr - ar == 2 && !b.m_aBoard[c - 8] && PinAllows(c - 8)) return true;
        if (cr == 6 && cr - ar == 3 && !b.m_aBoard[c - 8] && !b.m_aBoard[c - 16] && PinAllows(c - 16)) return true;
    }
    if (af == cf && cr - ar == 2) {
        if (cf > 0 && takes(c - 9)) return true;
        if (cf < 7 && takes(c - 7)) return true;
    }
    if (cr == 1) {
        // The promoted piece covers a from the first rank, the pawn's square
        // empty by then.
        for (const int df : {0, -1, 1}) {
            if (!OnBoard(cf + df, 0)) continue;
            const int q = c - 8 + df;
            if (df == 0 ? b.m_aBoard[q] != NO_PIECE : !IsWhite(b.m_aBoard[q])) continue;
            if (q == a || !PinAllows(q)) continue;
            if (IsPathClearWithSquareLifted(b, uint8_t(c), uint8_t(q), uint8_t(a))) return true;
        }
    }
    return false;
}

bool TGuardTest::Rook() const {
    if (IsStraightPair(c, a)) {
        // Exactly one white piece between: the rook takes it and covers a.
        const int df = SignOf((a & 7) - (c & 7)), dr = SignOf((a >> 3) - (c >> 3));
        int pieces = 0, white = -1;
        for (int s = c + 8 * dr + df; s != a; s += 8 * dr + df)
            if (b.m_aBoard[s]) ++pieces, white = IsWhite(b.m_aBoard[s]) ? s : -1;
        return pieces == 1 && white >= 0 && PinAllows(white);
    }
    // The corner on the rank, then the one on the file; a pin that forbids
    // the second ends the direct tests.
    auto viaCorner = [&](int corner) {
        return IsPathClear(b, c, corner) && !IsBlack(b.m_aBoard[corner]) && IsPathClear(b, corner, a);
    };
    const int onRank = SquareOf(a & 7, c >> 3), onFile = SquareOf(c & 7, a >> 3);
    if (PinAllows(onRank) && viaCorner(onRank)) return true;
    return PinAllows(onFile) && viaCorner(onFile);
}

// Every move of the piece on c that leaves the line toward a; a king's move
// only onto a square White does not attack once the king has left.
template <class StaysOnLine>
bool HasMoveOffLine(TChessboard& b, int c, StaysOnLine&& stays) {
    TMove moves[64];
    const uint8_t n = b.GenerateBlackPieceMoves(uint8_t(c), moves);
    const bool king = b.m_aBoard[c] == BLACK_KING;
    for (int i = 0; i < n; ++i) {
        const int to = moves[i].m_byTo;
        if ((!king && !IsMovePinLegal<Side::Black>(b, c, to)) || stays(to)) continue;
        if (!king) return true;
        if (!WithSquareEmptied(b, uint8_t(c), [&] {
                return b.IsSquareAttackedByWhiteScan(FileOf(uint8_t(to)), RankOf(uint8_t(to)));
            }))
            return true;
    }
    return false;
}

bool TGuardTest::Discovered() const {
    const uint8_t code = b.m_aBoard[c];
    const uint8_t* n = b.m_aPieceCounts;
    const bool straightSliders = n[PC_BR] + n[PC_BQ] > 0, diagonalSliders = n[PC_BB] + n[PC_BQ] > 0;
    const int df = SignOf((c & 7) - (a & 7)), dr = SignOf((c >> 3) - (a >> 3));  // away from a
    auto stepFree = [&](bool diagonal) {
        for (const int sf : {-1, 0, 1})
            for (const int sr : {-1, 0, 1}) {
                if ((!sf && !sr) || (diagonal != (sf && sr))) continue;
                const int f = (c & 7) + sf, r = (c >> 3) + sr;
                if (OnBoard(f, r) && !IsBlack(b.m_aBoard[SquareOf(f, r)]) && PinAllows(SquareOf(f, r))) return true;
            }
        return false;
    };
    if (code == BLACK_ROOK) {
        if (!IsDiagonalPair(c, a) || !diagonalSliders || !IsPathClear(b, c, a)) return false;
        return b.IsBlackBishopOrQueenFirstOnRay(c & 7, c >> 3, df, dr) && stepFree(false);
    }
    if (code == BLACK_BISHOP) {
        if (!IsStraightPair(c, a) || !straightSliders || !IsPathClear(b, c, a)) return false;
        return b.IsBlackRookOrQueenFirstOnRay(c & 7, c >> 3, df, dr) && stepFree(true);
    }
    if (code != BLACK_KING && code != BLACK_PAWN && code != BLACK_KNIGHT) return false;
    if (IsStraightPair(c, a)) {
        if (!straightSliders || !IsPathClear(b, c, a) || !b.IsBlackRookOrQueenFirstOnRay(c & 7, c >> 3, df, dr))
            return false;
        const bool file = (c & 7) == (a & 7);
        return HasMoveOffLine(b, c, [&](int to) { return file ? (to & 7) == (a & 7) : (to >> 3) == (a >> 3); });
    }
    if (!IsDiagonalPair(c, a) || !diagonalSliders || !IsPathClear(b, c, a) ||
        !b.IsBlackBishopOrQueenFirstOnRay(c & 7, c >> 3, df, dr))
        return false;
    return HasMoveOffLine(b, c, [&](int to) { return IsSquareBetween(uint8_t(to), uint8_t(c), uint8_t(a)); });
}

bool CanGuard(TChessboard& b, int c, int a) {
    const TGuardTest g{b, c, a};
    switch (b.m_aBoard[c]) {
    case BLACK_KING:
        if (g.King()) return true;
        break;
    case BLACK_PAWN:
        if (g.Pawn()) return true;
        break;
    case BLACK_BISHOP:
        for (const int df : {-1, 1})
            for (const int dr : {-1, 1})
                if (g.WalkCovers(df, dr, false, true)) return true;
        break;
    case BLACK_ROOK:
        if (g.Rook()) return true;
        break;
    case BLACK_QUEEN:
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if ((df || dr) && g.WalkCovers(df, dr, true, true)) return true;
        return false;  // a queen uncovers no line that it does not cover itself
    case BLACK_KNIGHT: {
        const uint8_t cls = KnightJumpRowIndex[c];
        for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
            const int x = c + KnightJumpRows[cls][i];
            const int adf = std::abs((x & 7) - (a & 7)), adr = std::abs((x >> 3) - (a >> 3));
            if (!IsBlack(b.m_aBoard[x]) && adf * adr == 2 && g.PinAllows(x)) return true;
        }
        break;
    }
    default: return false;
    }
    return g.Discovered();
}

}  // namespace

bool CanBlackPieceMoveToGuardSquare(TChessboard& board, uint8_t from, uint8_t target) {
    return from < 64 && target < 64 && CanGuard(board, from, target);
}

bool HasOtherBlackPieceToGuardSquare(TChessboard& board, uint8_t file, uint8_t rank) {
    const int target = SquareOf(file, rank);
    for (int s = 0; s < 64; ++s)
        if (s != target && IsBlack(board.m_aBoard[s]) && IsAskedForGuard(board, s) && CanGuard(board, s, target))
            return true;
    return false;
}

uint8_t CollectOtherBlackMovesToGuardSquare(TChessboard& board, uint8_t file, uint8_t rank, TMove* moves, uint8_t excluded) {
    const int target = SquareOf(file, rank);
    unsigned n = 0;
    for (int s = 0; s < 64; ++s)
        if (s != target && s != excluded && IsBlack(board.m_aBoard[s]) && IsAskedForGuard(board, s))
            n += GenerateBlackPieceMovesToGuardSquare(board, uint8_t(s), uint8_t(target), moves + n);
    return uint8_t(n);
}
