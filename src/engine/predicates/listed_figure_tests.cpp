// The reply ordering's tests on the figures SH_DONTLETFIGUREUNBLOCK keeps
// walled in: does a reply open a line for a candidate figure chosen at the
// root, does a listed figure still have a way out through a square, does a
// reply hem one in further, and is a square one of the listed ones.
//
// A figure is walled in while at most one of its directions is free: a
// line direction whose first two squares are on the board and empty, or a
// knight jump onto a square without a black piece.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "engine/predicates/listed_figure_tests.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"

using namespace core::detail;

namespace {

constexpr int kDirections[8][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}};

uint8_t ListedCount(const TChessboard& b) {
    return b.m_pSearchContext ? std::min<uint8_t>(b.m_pSearchContext->m_byDLFUCount, 8) : 0;
}

bool IsBlack(uint8_t code) { return (code & COLOUR_BLACK) != 0; }

// Free directions of the black figure on e, counted up to two; pawns,
// kings, white pieces and empty squares have none.
int FreeDirections(const TChessboard& b, int e) {
    const uint8_t code = b.m_aBoard[e];
    const int f = e & 7, r = e >> 3;
    int free = 0;
    if (code == BLACK_KNIGHT) {
        const uint8_t cls = KnightJumpRowIndex[e];
        for (int i = 0; i < KnightJumpCounts[cls] && free < 2; ++i)
            if (!IsBlack(b.m_aBoard[e + KnightJumpRows[cls][i]])) ++free;
        return free;
    }
    const bool diagonal = code == BLACK_BISHOP || code == BLACK_QUEEN;
    const bool straight = code == BLACK_ROOK || code == BLACK_QUEEN;
    for (int i = 0; i < 8 && free < 2; ++i) {
        if (i < 4 ? !diagonal : !straight) continue;
        const int df = kDirections[i][0], dr = kDirections[i][1];
        if (!OnBoard(f + 2 * df, r + 2 * dr)) continue;
        if (b.m_aBoard[SquareOf(f + df, r + dr)] == NO_PIECE && b.m_aBoard[SquareOf(f + 2 * df, r + 2 * dr)] == NO_PIECE)
            ++free;
    }
    return free;
}

bool IsMobile(const TChessboard& b, int e) { return FreeDirections(b, e) >= 2; }

bool IsKnightJump(int a, int b) {
    const int adf = std::abs((a & 7) - (b & 7)), adr = std::abs((a >> 3) - (b >> 3));
    return adf * adr == 2;
}

// The squares around the point (file(a) - dy, rank(a) + dy) next to the
// target: one on the board without a black piece (and other than `own`)
// is a way out. Only the diagonal neighbours count unless the piece has a
// bishop or rook bit. The point itself may lie off the board; each square
// looked at is bounds-checked.
bool HasOutletNearTarget(const TChessboard& b, int a, int dy, uint8_t code, int own) {
    const int nf = (a & 7) - dy, nr = (a >> 3) + dy;
    for (int l = -1; l <= 1; ++l)
        for (int m = -1; m <= 1; ++m) {
            if (l == 0 && m == 0) continue;
            const bool examined = ((l == 0) != (m == 0) && (code & KIND_ROOK)) || (l != 0 && m != 0) ||
                                  (code & KIND_BISHOP);
            if (!examined || !OnBoard(nf + l, nr + m)) continue;
            const int s = SquareOf(nf + l, nr + m);
            if (!IsBlack(b.m_aBoard[s]) && s != own) return true;
        }
    return false;
}

// A line piece on e sees a along an empty line; then a way on beyond a, or
// an outlet around it, frees the figure.
bool LineThroughTarget(const TChessboard& b, int e, int a, uint8_t code) {
    const int dx = SignOf((a & 7) - (e & 7)), dy = SignOf((a >> 3) - (e >> 3));
    for (int s = e + dy * 8 + dx; s != a; s += dy * 8 + dx)
        if (b.m_aBoard[s]) return false;
    const int bf = (a & 7) + dx, br = (a >> 3) + dy;
    if (OnBoard(bf, br) && !IsBlack(b.m_aBoard[SquareOf(bf, br)])) return true;
    return HasOutletNearTarget(b, a, dy, code, e);
}

}  // namespace

uint8_t FindListedDontLetFigureUnblockIndex(const TChessboard& board, uint8_t square) {
    if (!(board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)) return NO_SQUARE;
    const uint8_t n = ListedCount(board);
    for (uint8_t i = 0; i < n; ++i)
        if (board.m_aDLFUBoardSquares[i] < 128 && board.m_aDLFUBoardSquares[i] == square) return i;
    return NO_SQUARE;
}

bool IsDontLetFigureUnblockSquare(const TChessboard& board, uint8_t square) {
    if (!(board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK)) return false;
    const uint8_t n = ListedCount(board);
    return std::find(board.m_aDLFUBoardSquares, board.m_aDLFUBoardSquares + n, square) != board.m_aDLFUBoardSquares + n;
}

uint8_t TestDontLetFigureUnblockSquares(const TChessboard& board, uint8_t from, uint8_t to) {
    if (!board.m_pSearchContext) return 0;
    const TSearchContext& c = *board.m_pSearchContext;
    const uint8_t listed = ListedCount(board);
    const uint8_t candidates = std::min<uint8_t>(c.m_byBlockedFigureCount, 16);
    if (candidates <= listed) return 0;
    const TChessboard* root = c.m_pLineRootBoard;
    for (uint8_t i = 0; i < candidates; ++i) {
        const uint8_t h = c.m_aBlockedFigureSquares[i];
        if (h == NO_SQUARE || h > 63) continue;
        if (std::find(c.m_aDLFUSquares, c.m_aDLFUSquares + listed, h) != c.m_aDLFUSquares + listed) continue;
        const uint8_t o = board.m_aBoard[h];
        if (c.m_bDLFUPerBoard) {
            if (!IsBlack(o) || root == nullptr || root->m_aBoard[h] != o) continue;
            bool reached = false;
            for (const TChessboard* p = &board; p && p->m_pParent; p = p->m_pParent) reached |= p->m_LastMove.m_byTo == h;
            if (reached) continue;
        }
        if (h == from) continue;
        if (o >= BLACK_BISHOP && o <= BLACK_KNIGHT && o != BLACK_PAWN && IsMobile(board, h)) continue;
        const int d = KingDistance(h, from);
        if (o == BLACK_KNIGHT) {
            if (IsKnightJump(h, from)) return 2;
            continue;
        }
        const int df = (from & 7) - (h & 7), dr = (from >> 3) - (h >> 3);
        const bool straight = df == 0 || dr == 0;
        const bool diagonal = std::abs(df) == std::abs(dr);
        if (d == 1) {
            const bool opens = o == BLACK_QUEEN || (o == BLACK_ROOK && straight) || (o == BLACK_BISHOP && diagonal);
            if (!opens) continue;
            const int bf = (from & 7) + df, br = (from >> 3) + dr;
            return OnBoard(bf, br) && !IsBlack(board.m_aBoard[SquareOf(bf, br)]) ? 2 : 1;
        }
        if (d == 2 && c.m_bDLFUPerBoard) {
            const int mid = SquareOf(((h & 7) + (from & 7)) / 2, ((h >> 3) + (from >> 3)) / 2);
            const bool fits = ((o & KIND_BISHOP) && diagonal) || ((o & KIND_ROOK) && straight);
            if (fits && board.m_aBoard[mid] == NO_PIECE && mid != to) return 2;
        }
    }
    return 0;
}

bool HasListedFigureLineThroughSquare(const TChessboard& board, uint8_t to) {
    if (!board.m_pSearchContext) return false;
    const TSearchContext& c = *board.m_pSearchContext;
    const uint8_t n = ListedCount(board);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t e = board.m_aDLFUBoardSquares[i], b = c.m_aDLFUSquares[i];
        if (e > 63 || e == to || IsMobile(board, e)) continue;
        if (b > 63 || KingDistance(b, to) > 2) continue;
        const uint8_t code = board.m_aBoard[e];
        if (code == BLACK_KNIGHT && IsKnightJump(e, to)) return true;
        if (code == BLACK_PAWN && FileOf(e) == FileOf(to) && RankOf(e) == RankOf(to) + 1) return true;
        const int df = std::abs(FileOf(to) - FileOf(e)), dr = std::abs(RankOf(to) - RankOf(e));
        const bool sees = (code == BLACK_BISHOP && df == dr) || (code == BLACK_ROOK && (df == 0 || dr == 0)) ||
                          (code == BLACK_QUEEN && (df == dr || df == 0 || dr == 0));
        if (sees && LineThroughTarget(board, e, to, code)) return true;
    }
    return false;
}

uint8_t DoesMoveBlockListedFigure(TChessboard& board, uint8_t /*from*/, uint8_t to) {
    if (!board.m_pSearchContext) return 0;
    const TSearchContext& c = *board.m_pSearchContext;
    const uint8_t n = ListedCount(board);
    const int a = to;
    for (uint8_t i = 0; i < n; ++i) {
        uint8_t e = board.m_aDLFUBoardSquares[i];
        if (e == NO_SQUARE) continue;
        if (e == board.m_LastMove.m_byFrom) e = board.m_aDLFUBoardSquares[i] = board.m_LastMove.m_byTo;
        if (e == a || e > 63) continue;
        const uint8_t p = board.m_aBoard[e];
        const bool counted = p == BLACK_BISHOP || p == BLACK_ROOK || p == BLACK_QUEEN || p == BLACK_KNIGHT;
        if (counted && IsMobile(board, e)) continue;
        const uint8_t d = c.m_aDLFUSquares[i];
        if (d > 63 || KingDistance(d, uint8_t(a)) > 2) continue;
        const int w = std::abs((a & 7) - (e & 7)), u = std::abs((a >> 3) - (e >> 3));
        if (p & (KIND_PAWN | KIND_KNIGHT)) {
            if (p == BLACK_KNIGHT) {
                if (u * w == 2) return 1;
            } else if (w == 0 && (a >> 3) == (e >> 3) - 1) {
                return 1;
            }
            continue;
        }
        const bool line = p == BLACK_BISHOP ? w == u : p == BLACK_ROOK ? (w == 0 || u == 0) : (w == 0 || u == 0 || w == u);
        if (!line) continue;
        if (LineThroughTarget(board, e, a, p)) return 1;
    }
    return 0;
}
