// Is a black rook locked in, so that the search may treat it as a piece
// that takes no part in the defence? The exit tests here decide where the
// rook could stand: a square White guards only with a capturer Black
// answers, and where no short mate follows the rook's arrival.
//
// Every doubt resolves towards "the rook gets out": a rook wrongly called
// free only costs search time, one wrongly called locked in could hide a
// defence from the special heuristics.
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/geometry.h"
#include "engine/predicates/rook_confinement.h"
#include "engine/forced_mate/gathered_services.h"

using namespace core::detail;

namespace {

constexpr int kListRoom = 40;
constexpr int kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};  // rank left, right; file down, up

// White mates by the short tests with the rook moved by hand to the square.
bool IsShortMateAfterRelocatingPiece(TChessboard& b, uint8_t from, uint8_t to) {
    return TestMateAfterRelocatingPiece(b, FileOf(from), RankOf(from), FileOf(to), RankOf(to)) != 0;
}

bool IsWhite(uint8_t code) { return (code & COLOUR_WHITE) != 0; }

// Black has a capturer on the square other than the rook alone.
bool HasOtherBlackCapturer(const TChessboard& b, uint8_t square, uint8_t rook) {
    uint8_t list[kListRoom];
    const uint8_t d = b.ListBlackPiecesCapturingOnSquareMarkPinned(FileOf(square), RankOf(square), list);
    return d > 1 || (d == 1 && (list[0] & 63) != rook);
}

// The black piece on p stands between the white line piece on g and the
// black king, nothing else between: the guard pins it.
bool DoesGuardPinToBlackKing(const TChessboard& b, uint8_t g, uint8_t p) {
    const uint8_t k = b.BlackKingSquare();
    if (!AreSquaresAligned(g, p) || !AreSquaresAligned(g, k)) return false;
    const int df = SignOf(FileOf(p) - FileOf(g)), dr = SignOf(RankOf(p) - RankOf(g));
    if (df != SignOf(FileOf(k) - FileOf(g)) || dr != SignOf(RankOf(k) - RankOf(g))) return false;
    if (KingDistance(g, k) <= KingDistance(g, p)) return false;
    const uint8_t kind = b.m_aBoard[g];
    const bool diagonal = df != 0 && dr != 0;
    if (kind != WHITE_QUEEN && kind != (diagonal ? WHITE_BISHOP : WHITE_ROOK)) return false;
    for (int f = FileOf(g) + df, r = RankOf(g) + dr; SquareOf(unsigned(f), unsigned(r)) != k; f += df, r += dr) {
        const uint8_t s = SquareOf(unsigned(f), unsigned(r));
        if (s != p && b.m_aBoard[s] != NO_PIECE) return false;
    }
    return true;
}

// A reserved line guard that cannot be driven off: both squares beside it
// across its line are off the board, white, or black men Black defends that
// the guard does not pin.
bool IsFirmLineGuard(TChessboard& b, uint8_t g, uint8_t target) {
    const uint8_t code = b.m_aBoard[g];
    const int df = SignOf(FileOf(target) - FileOf(g)), dr = SignOf(RankOf(target) - RankOf(g));
    const bool diagonal = df != 0 && dr != 0;
    if (!AreSquaresAligned(g, target)) return false;
    if (diagonal ? code != WHITE_BISHOP : code != WHITE_ROOK) return false;
    int side[2][2];
    if (diagonal) {
        side[0][0] = df, side[0][1] = 0, side[1][0] = 0, side[1][1] = dr;
    } else {
        side[0][0] = dr, side[0][1] = df, side[1][0] = -dr, side[1][1] = -df;
    }
    for (const auto& d : side) {
        const int f = FileOf(g) + d[0], r = RankOf(g) + d[1];
        if (f < 0 || f > 7 || r < 0 || r > 7) continue;
        const uint8_t s = SquareOf(unsigned(f), unsigned(r));
        const uint8_t x = b.m_aBoard[s];
        if (IsWhite(x)) continue;
        if (x != NO_PIECE && b.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r)) && !DoesGuardPinToBlackKing(b, g, s))
            continue;
        return false;
    }
    return true;
}

}  // namespace

bool CanBlackRookUseSquare(TChessboard& board, uint8_t tf, uint8_t tr, uint8_t rf, uint8_t rr, const TSmallSquareList& D) {
    const uint8_t target = SquareOf(tf, tr), rook = SquareOf(rf, rr);
    uint8_t listed[kListRoom], usable[kListRoom];
    const uint8_t n = board.ListWhiteNonKingCapturersMarkPinned(tf, tr, listed);
    uint8_t u = 0;
    for (uint8_t i = 0; i < n; ++i)
        if (!(listed[i] & 0xC0) && !D.Contains(listed[i])) usable[u++] = listed[i];
    const uint8_t cheapest = board.PickLeastValuablePieceSquare(u, usable);
    if (cheapest != NO_SQUARE) {
        if (board.m_aBoard[cheapest] == WHITE_PAWN && (n > 1 || KingDistance(board.BlackKingSquare(), target) > 1)) return false;
        if (!HasOtherBlackCapturer(board, target, rook)) return false;
    }
    return !IsShortMateAfterRelocatingPiece(board, rook, target);
}

bool HasBlackRookExitOnLines(TChessboard& board, uint8_t x, uint8_t y, uint8_t rf, uint8_t rr, TSmallSquareList& G) {
    const uint8_t rook = SquareOf(rf, rr);
    const TSmallSquareList saved = G;
    for (const auto& d : kStraight) {
        for (int f = x + d[0], r = y + d[1]; f >= 0 && f < 8 && r >= 0 && r < 8; f += d[0], r += d[1]) {
            const uint8_t q = SquareOf(unsigned(f), unsigned(r));
            const uint8_t code = board.m_aBoard[q];
            if (code & COLOUR_BLACK) break;
            if (code == NO_PIECE && KingDistance(q, rook) <= 1) continue;
            if (code == WHITE_ROOK || code == WHITE_QUEEN) {
                G = saved;
                return true;
            }
            uint8_t list[kListRoom];
            const uint8_t n = board.ListWhiteNonKingCapturersMarkPinned(uint8_t(f), uint8_t(r), list);
            const uint8_t guard = FindCheapestListedPieceSquare(board, n, list, rook);
            // A pawn guard, or a guard Black cannot answer, holds the square.
            const bool held =
                guard != NO_SQUARE && (board.m_aBoard[guard] == WHITE_PAWN || !HasOtherBlackCapturer(board, q, rook));
            if (held) {
                G.AddUnique(guard);
            } else if (!IsShortMateAfterRelocatingPiece(board, rook, q)) {
                G = saved;
                return true;
            }
            if (code != NO_PIECE) break;
        }
    }
    return false;
}

bool CanBlackWinWhitePieceOnSquare(TChessboard& board, uint8_t f, uint8_t r, const TSmallSquareList& S, TSmallSquareList& G,
                                   const TSquareList& T) {
    uint8_t black[kListRoom];
    const uint8_t d = board.ListBlackPiecesCapturingOnSquareMarkPinned(f, r, black);
    int free = 0;
    for (uint8_t i = 0; i < d; ++i) {
        const uint8_t s = black[i] & 63;
        if (!(black[i] & 0x80) && !S.Contains(s) && !T.Contains(s)) ++free;
    }
    if (free >= 2) return true;
    const uint8_t target = SquareOf(f, r);
    uint8_t white[kListRoom];
    const uint8_t n = board.ListWhiteAttackersOfSquareFlagged(f, r, white);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t g = white[i] & 63;
        if (board.m_aBoard[g] == WHITE_KING) continue;
        if (!S.Contains(g) || IsFirmLineGuard(board, g, target)) {
            G.AddUnique(g);
            return false;
        }
    }
    return true;
}

bool IsBlackRookShutIn(TChessboard& board, uint8_t f, uint8_t r, TSmallSquareList& L, const TSmallSquareList& D,
                       TSmallSquareList& G, const TSquareList& T) {
    L.AddUnique(SquareOf(f, r));
    if (HasBlackRookExitOnLines(board, f, r, f, r, G)) return false;
    static constexpr int kNeighbours[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const auto& n : kNeighbours) {
        const int nf = f + n[0], nr = r + n[1];
        if (nf < 0 || nf > 7 || nr < 0 || nr > 7) continue;
        const uint8_t s = SquareOf(unsigned(nf), unsigned(nr));
        const uint8_t code = board.m_aBoard[s];
        if (IsWhite(code)) {
            if (CanBlackWinWhitePieceOnSquare(board, uint8_t(nf), uint8_t(nr), D, G, T)) return false;
        } else if (code == NO_PIECE && CanBlackRookUseSquare(board, uint8_t(nf), uint8_t(nr), f, r, D)) {
            L.AddUnique(s);
            if (HasBlackRookExitOnLines(board, uint8_t(nf), uint8_t(nr), f, r, G)) return false;
        }
    }
    return true;
}

bool IsBlackRookConfined(TChessboard& board, uint8_t f, uint8_t r, TSmallSquareList& L, const TSmallSquareList& D) {
    const int c = CanBlackRookUseSquare(board, f, r, f, r, D) ? 1 : 0;
    TSquareList queue{};
    queue.AddUnique(SquareOf(f, r));
    TSmallSquareList scannedFiles{}, scannedRanks{}, foundFiles{}, foundRanks{};
    // One pass along a line from (qf, qr): false once the usable squares
    // spread over two lines across it, or more than two of them lie on it.
    auto pass = [&](uint8_t qf, uint8_t qr, int d0, int d1, TSmallSquareList& found, bool vertical) {
        int n = 0;
        for (int sign : {-1, 1}) {
            for (int x = qf + sign * d0, y = qr + sign * d1; x >= 0 && x < 8 && y >= 0 && y < 8;
                 x += sign * d0, y += sign * d1) {
                const uint8_t s = SquareOf(unsigned(x), unsigned(y));
                const uint8_t code = board.m_aBoard[s];
                if (code & COLOUR_BLACK) break;
                if (CanBlackRookUseSquare(board, uint8_t(x), uint8_t(y), f, r, D)) {
                    L.AddUnique(s);
                    queue.AddUnique(s);
                    found.AddUnique(uint8_t(vertical ? x : y));
                    if (found.m_byCount >= 2) return false;
                    if (++n + c > 2) return false;
                }
                if (code != NO_PIECE) break;
            }
        }
        return true;
    };
    for (uint8_t i = 0; i < queue.m_byCount; ++i) {
        const uint8_t qf = FileOf(queue.m_aSquares[i]), qr = RankOf(queue.m_aSquares[i]);
        if (!scannedFiles.Contains(qf)) {
            scannedFiles.AddUnique(qf);
            if (!pass(qf, qr, 0, 1, foundFiles, true)) return false;
        }
        if (!scannedRanks.Contains(qr)) {
            scannedRanks.AddUnique(qr);
            if (!pass(qf, qr, 1, 0, foundRanks, false)) return false;
        }
    }
    return true;
}
