// White's checking moves found by walking lines from the black king, without
// making a move: per white piece (a1..h8) its direct checks, then the moves
// that uncover a white line piece behind it. The list is pseudo-legal: pins
// of White's own pieces and king steps onto attacked squares are left to the
// callers' make-move.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/check_lists.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/white_checks.h"

using namespace core::detail;

namespace {

// Room of one piece's lists: a queen has at most 27 moves, a pawn 12.
constexpr int kPieceRoom = 32;

struct TCheckList {
    TMove* out;
    unsigned n;
    unsigned room;
    void Put(int from, int to, uint8_t promotion = 0) {
        if (n >= room) return;  // full: further checks are dropped, never written past the end
        out[n].m_byFrom = uint8_t(from);
        out[n].m_byTo = uint8_t(to);
        out[n].m_byPromotion = promotion;
        ++n;
    }
    bool Contains(unsigned first, const TMove& m) const {
        for (unsigned i = first; i < n; ++i)
            if (TMove::IsSameMove(out[i], m)) return true;
        return false;
    }
};

// Every square strictly between a and c (on one line) is empty, `vacated`
// counting as empty.
bool IsClearBetweenIgnoring(const TChessboard& b, int a, int c, int vacated) {
    const int df = SignOf((c & 7) - (a & 7)), dr = SignOf((c >> 3) - (a >> 3));
    for (int s = a + dr * 8 + df; s != c; s += dr * 8 + df)
        if (b.m_aBoard[s] && s != vacated) return false;
    return true;
}
bool SeesAlongLine(const TChessboard& b, int a, int c, int vacated = -1) {
    return AreSquaresAligned(uint8_t(a), uint8_t(c)) && IsClearBetweenIgnoring(b, a, c, vacated);
}
bool IsDiagonalTo(int a, int c) { return a != c && std::abs((a & 7) - (c & 7)) == std::abs((a >> 3) - (c >> 3)); }
bool IsKnightJump(int a, int c) { return std::abs((a & 7) - (c & 7)) * std::abs((a >> 3) - (c >> 3)) == 2; }

// The last move was a black pawn's double step onto the square beside the
// white pawn on p (fifth rank): the square of that black pawn, else -1.
int EnPassantVictim(const TChessboard& b, int p) {
    if ((p >> 3) != 4 || !b.m_pParent) return -1;
    const int c = b.m_LastMove.m_byTo;
    if (b.m_LastMove.m_byFrom != c + 16 || b.m_aBoard[c] != BLACK_PAWN) return -1;
    if ((c >> 3) != 4 || std::abs((c & 7) - (p & 7)) != 1) return -1;
    return c;
}

// Walking from the black king through the square of the pawn taken en
// passant (both pawns' squares passed over), the first other man is a white
// line piece of that line's kind.
bool EnPassantOpensLine(const TChessboard& b, int p, int c, int k) {
    const int kf = k & 7, kr = k >> 3, cf = c & 7, cr = c >> 3;
    const bool diagonal = IsDiagonalTo(k, c), rank = kr == cr;
    if (!diagonal && !rank) return false;
    const int df = SignOf(cf - kf), dr = SignOf(cr - kr);
    for (int f = kf + df, r = kr + dr; OnBoard(f, r); f += df, r += dr) {
        const int s = SquareOf(f, r);
        if (s == p || s == c || !b.m_aBoard[s]) continue;
        const uint8_t mask = diagonal ? 0x44 : 0x48;
        return (b.m_aBoard[s] & mask) == mask;
    }
    return false;
}

void PawnChecks(const TChessboard& b, int s, int k, TCheckList& l) {
    const int f = s & 7, r = s >> 3, kf = k & 7, kr = k >> 3;
    const unsigned first = l.n;
    const int victim = EnPassantVictim(b, s);
    const auto putEnPassant = [&] {
        const TMove m{uint8_t(s), uint8_t(victim + 8), 0, 0};
        if (!l.Contains(first, m)) l.Put(s, victim + 8);
    };
    if (victim >= 0 && EnPassantOpensLine(b, s, victim, k)) putEnPassant();
    const auto blackOn = [&](int t) { return (b.m_aBoard[t] & COLOUR_BLACK) != 0; };
    if (kr == r + 2) {
        if (std::abs(kf - f) == 1 && !b.m_aBoard[s + 8]) {
            l.Put(s, s + 8);
            return;
        }
        if (kf == f) {
            if (f > 0 && blackOn(s + 7)) l.Put(s, s + 7);
            if (f < 7 && blackOn(s + 9)) l.Put(s, s + 9);
        }
        if (std::abs(kf - f) == 2) {
            const int t = s + 8 + SignOf(kf - f);
            if (blackOn(t)) l.Put(s, t);
        }
        if (victim >= 0) {
            const int vf = victim & 7;
            if ((vf == f + 1 && (kf == f || kf == f + 2)) || (vf == f - 1 && (kf == f || kf == f - 2))) putEnPassant();
        }
        return;
    }
    if (r == 1 && kr == 4 && std::abs(kf - f) == 1) {
        if (!b.m_aBoard[s + 8] && !b.m_aBoard[s + 16]) l.Put(s, s + 16);
        return;
    }
    if (r != 6) return;
    const auto promotions = [&](int t) {
        if (kr == 7 && IsClearBetweenIgnoring(b, t, k, s)) {
            l.Put(s, t, KIND_QUEEN);
            l.Put(s, t, KIND_ROOK);
        } else if (kf == (t & 7) && IsClearBetweenIgnoring(b, t, k, s)) {
            l.Put(s, t, KIND_QUEEN);
            l.Put(s, t, KIND_ROOK);
        } else if (IsDiagonalTo(t, k) && IsClearBetweenIgnoring(b, t, k, s)) {
            l.Put(s, t, KIND_QUEEN);
            l.Put(s, t, KIND_BISHOP);
        }
        if (IsKnightJump(t, k)) l.Put(s, t, KIND_KNIGHT);
    };
    if (!b.m_aBoard[s + 8]) promotions(s + 8);
    if (f < 7 && blackOn(s + 9)) promotions(s + 9);
    if (f > 0 && blackOn(s + 7)) promotions(s + 7);
}

// Bishop or rook on a line of the king: the capture of the first man toward
// the king when it is black and nothing else stands between.
void CaptureOfScreen(const TChessboard& b, int s, int k, TCheckList& l) {
    const int df = SignOf((k & 7) - (s & 7)), dr = SignOf((k >> 3) - (s >> 3));
    const int t = FirstOccupied(b, s & 7, s >> 3, df, dr);
    if (t >= 0 && t != k && (b.m_aBoard[t] & COLOUR_BLACK) && IsPathClear(b, t, k)) l.Put(s, t);
}

void BishopChecks(const TChessboard& b, int s, int k, TCheckList& l) {
    if (SquareColour(uint8_t(s)) != SquareColour(uint8_t(k))) return;
    if (IsDiagonalTo(s, k)) return CaptureOfScreen(b, s, k, l);
    const int f = s & 7, r = s >> 3, kf = k & 7, kr = k >> 3;
    int rays[2][2];
    if (std::abs(kf - f) <= std::abs(kr - r)) {
        const int dr = SignOf(kr - r);
        rays[0][0] = -1, rays[0][1] = dr, rays[1][0] = 1, rays[1][1] = dr;
    } else {
        const int df = SignOf(kf - f);
        rays[0][0] = df, rays[0][1] = -1, rays[1][0] = df, rays[1][1] = 1;
    }
    for (const auto& ray : rays)
        for (int nf = f + ray[0], nr = r + ray[1]; OnBoard(nf, nr); nf += ray[0], nr += ray[1]) {
            const int t = SquareOf(nf, nr);
            if (b.m_aBoard[t] & COLOUR_WHITE) break;
            if (IsDiagonalTo(t, k)) {
                if (IsPathClear(b, t, k)) l.Put(s, t);
                break;
            }
            if (b.m_aBoard[t]) break;
        }
}

void RookChecks(const TChessboard& b, int s, int k, TCheckList& l) {
    const int f = s & 7, r = s >> 3, kf = k & 7, kr = k >> 3;
    if (f == kf || r == kr) return CaptureOfScreen(b, s, k, l);
    for (const int t : {SquareOf(f, kr), SquareOf(kf, r)})
        if (!(b.m_aBoard[t] & COLOUR_WHITE) && IsPathClear(b, s, t) && IsPathClear(b, t, k)) l.Put(s, t);
}

void QueenChecks(const TChessboard& b, int s, int k, TCheckList& l) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            for (int nf = (s & 7) + df, nr = (s >> 3) + dr; OnBoard(nf, nr); nf += df, nr += dr) {
                const int t = SquareOf(nf, nr);
                if (b.m_aBoard[t] & COLOUR_WHITE) break;
                if (SeesAlongLine(b, t, k)) l.Put(s, t);
                if (b.m_aBoard[t]) break;
            }
        }
}

void KnightChecks(const TChessboard& b, int s, int k, TCheckList& l) {
    const uint8_t cls = KnightJumpRowIndex[s];
    for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
        const int t = s + KnightJumpRows[cls][i];
        if (IsKnightJump(t, k) && !(b.m_aBoard[t] & COLOUR_WHITE)) l.Put(s, t);
    }
}

void KingChecks(const TChessboard& b, int s, int k, TCheckList& l) {
    if (s != 4) return;
    const int kf = k & 7;
    // The castled rook checks along the f-file (short) or the d-file (long).
    if (kf == 5 && IsClearBetweenIgnoring(b, 5, k, -1) && CanCastleNow<Side::White>(b, true)) l.Put(4, 6);
    if (kf == 3 && IsClearBetweenIgnoring(b, 3, k, -1) && CanCastleNow<Side::White>(b, false)) l.Put(4, 2);
}

// Pseudo-legal pawn moves in generation order (pushes, double step, then
// per side the capture and the en-passant capture), whatever the check state:
// in check a push may still block the check and uncover one, so the list is
// not cut to the captures of the checker.
uint8_t PawnMovesFrom(const TChessboard& b, int s, TMove* out) {
    static constexpr uint8_t kPromotions[4] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT};
    uint8_t n = 0;
    const auto put = [&](int to) {
        if (to >= 56)
            for (uint8_t kind : kPromotions) out[n++] = TMove{uint8_t(s), uint8_t(to), kind, 0};
        else out[n++] = TMove{uint8_t(s), uint8_t(to), 0, 0};
    };
    if (!b.m_aBoard[s + 8]) {
        put(s + 8);
        if ((s >> 3) == 1 && !b.m_aBoard[s + 16]) put(s + 16);
    }
    const int victim = EnPassantVictim(b, s);
    for (const int side : {-1, 1}) {
        const int cf = (s & 7) + side;
        if (cf < 0 || cf > 7) continue;
        if (b.m_aBoard[s + 8 + side] & COLOUR_BLACK) put(s + 8 + side);
        if (victim == s + side) put(s + 8 + side);
    }
    return n;
}

// The piece on s stands on a line of the king with nothing between and a
// white line piece of that line's kind first behind it: its moves that leave
// the line uncover a check. Appended unless already among its direct checks.
void DiscoveredChecks(const TChessboard& b, int s, int k, TCheckList& l, unsigned direct) {
    if (!AreSquaresAligned(uint8_t(s), uint8_t(k)) || !IsPathClear(b, s, k)) return;
    const int df = SignOf((k & 7) - (s & 7)), dr = SignOf((k >> 3) - (s >> 3));
    const int behind = FirstOccupied(b, s & 7, s >> 3, -df, -dr);
    const bool straight = df == 0 || dr == 0;
    const uint8_t mask = straight ? 0x48 : 0x44;
    if (behind < 0 || (b.m_aBoard[behind] & mask) != mask) return;
    // A queen, a bishop on a diagonal or a rook on a file or rank would check
    // the king already: such a front piece cannot stand there with White to
    // move, and is not looked at.
    const uint8_t front = b.m_aBoard[s];
    if (front == WHITE_QUEEN || (front == WHITE_BISHOP && !straight) || (front == WHITE_ROOK && straight)) return;
    TMove moves[kPieceRoom];
    uint8_t n;
    switch (b.m_aBoard[s]) {
    case WHITE_KING: n = GenerateWhiteKingStepsFiltered(b, uint8_t(s & 7), uint8_t(s >> 3), moves); break;
    case WHITE_PAWN: n = PawnMovesFrom(b, s, moves); break;
    default: n = b.GenerateWhitePieceMoves(uint8_t(s), moves); break;
    }
    for (int i = 0; i < n; ++i) {
        const int t = moves[i].m_byTo;
        // A move along the line keeps it shut (the king's steps come filtered,
        // and its castling uncovers the rook).
        const int mf = (t & 7) - (s & 7), mr = (t >> 3) - (s >> 3);
        if (b.m_aBoard[s] != WHITE_KING && mf * dr == mr * df) continue;
        if (!l.Contains(direct, moves[i])) l.Put(s, t, moves[i].m_byPromotion);
    }
}

}  // namespace

namespace core::detail {

// The checks of the white piece on s: direct checks by kind, then the
// uncovering moves not already listed. Returns the new count.
unsigned AppendWhiteChecksOfPiece(const TChessboard& b, int s, TMove* out, unsigned n, unsigned room) {
    TCheckList l{out, n, room};
    const int k = b.BlackKingSquare();
    switch (b.m_aBoard[s]) {
    case WHITE_KING: KingChecks(b, s, k, l); break;
    case WHITE_PAWN: PawnChecks(b, s, k, l); break;
    case WHITE_BISHOP: BishopChecks(b, s, k, l); break;
    case WHITE_ROOK: RookChecks(b, s, k, l); break;
    case WHITE_QUEEN: QueenChecks(b, s, k, l); break;
    case WHITE_KNIGHT: KnightChecks(b, s, k, l); break;
    default: return n;
    }
    DiscoveredChecks(b, s, k, l, n);
    return l.n;
}

}  // namespace core::detail

uint8_t GenerateWhiteChecks(const TChessboard& b, TMove* out) {
    unsigned n = 0;
    for (int s = 0; s < 64; ++s)
        if (b.m_aBoard[s] & COLOUR_WHITE) n = AppendWhiteChecksOfPiece(b, s, out, n, WHITE_CHECKS_ROOM);
    return uint8_t(n);
}

uint8_t GenerateWhiteKingStepsFiltered(const TChessboard& board, uint8_t file, uint8_t rank, TMove* out) {
    static constexpr int kOrder[8][2] = {{0, -1}, {-1, -1}, {1, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, 0}, {1, 0}};
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank, from = SquareOf(file, rank);
    const bool straight = file == kf || rank == kr;
    uint8_t n = 0;
    for (const auto& o : kOrder) {
        const int f = file + o[0], r = rank + o[1];
        if (!OnBoard(f, r) || (board.m_aBoard[SquareOf(f, r)] & COLOUR_WHITE)) continue;
        const bool onLine = straight ? (f == kf || r == kr) : std::abs(f - kf) == std::abs(r - kr);
        if (!onLine) out[n++] = TMove{uint8_t(from), SquareOf(f, r), 0, 0};
    }
    // Castling uncovers the rook along the first rank onto a black king there.
    if (from == 4 && kr == 0 && IsPathClear(board, 4, SquareOf(kf, 0))) {
        if (CanCastleNow<Side::White>(board, true)) out[n++] = TMove{4, 6, 0, 0};
        if (CanCastleNow<Side::White>(board, false)) out[n++] = TMove{4, 2, 0, 0};
    }
    return n;
}
