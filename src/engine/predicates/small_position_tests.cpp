// Small read-only tests of the heuristic choice, the pruning test and the
// search: the surrounded-king choice, white men held by black pawns, pawn
// captures, the vacated queen diagonal, a few neighbour and rectangle tests,
// black reach through pawn chains and White's safe capture of a square.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"

using namespace core::detail;

namespace {

constexpr int kListRoom = 40;

bool IsCorner(int s) { return s == 0 || s == 7 || s == 56 || s == 63; }

// The black piece on `from`, capturing on T, and the pieces it lifts: does
// a black piece other than the king retake on `landing`?
bool BlackRetakes(TChessboard& b, int landing) {
    uint8_t out;
    return b.FindBlackNonKingPieceCapturingOnSquare(FileOf(landing), RankOf(landing), &out);
}

}  // namespace

bool TChessboard::ShouldAssertBlackKingSurrounded() {
    const int bk = BlackKingSquare(), wk = WhiteKingSquare();
    const int bkf = bk & 7, bkr = bk >> 3, wkf = wk & 7, wkr = wk >> 3;
    const bool onEdge = IsBlackKingOnEdge(*this);
    if ((m_nHeuristics & SH_KEYWHITEFIGURE) && onEdge && m_pSearchContext) {
        const uint8_t k = m_pSearchContext->m_byKeyWhiteFigureSquare;
        if (k < 64 && m_aBoard[k] == WHITE_ROOK) {
            if (bkf == (k & 7) && (bkf == 0 || bkf == 7)) return false;
            if (bkr == (k >> 3) && (bkr == 0 || bkr == 7)) return false;
        }
    }
    bool f = m_aPieceCounts[PC_WQ] && (m_aPieceCounts[PC_WB] + m_aPieceCounts[PC_WN]) >= 1;
    if (Figures(*this, 1) == 1 && m_aPieceCounts[PC_BR] == 1) {
        for (int s = 0; s < 64; ++s)
            if (m_aBoard[s] == BLACK_ROOK && IsNextToBlackKing(*this, s)) f = false;
    }
    if ((m_shSearchFlags & 0x2) && !f) return false;
    if (Figures(*this, 0) <= 2) {
        if (!f) return false;
        if (onEdge) {
            bool innerFree = false;
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int nf = bkf + df, nr = bkr + dr;
                    if ((!df && !dr) || nf < 1 || nf > 6 || nr < 1 || nr > 6) continue;
                    if (!(m_aBoard[SquareOf(nf, nr)] & COLOUR_BLACK)) innerFree = true;
                }
            if (!innerFree) return false;
            if (KingDistance(uint8_t(bk), uint8_t(wk)) == 2 && m_aPieceCounts[PC_BQ]) {
                if (IsCorner(bk)) return false;
                if (std::abs(bkf - wkf) + std::abs(bkr - wkr) <= 3) {
                    // The white king on the third line facing the black king's edge.
                    bool facing;
                    if (bkf == 0) facing = wkf == 2;
                    else if (bkf == 7) facing = wkf == 5;
                    else if (bkr == 0) facing = wkr == 2;
                    else facing = wkr == 5;
                    if (facing) return false;
                }
            }
        }
    }
    if (m_aPieceCounts[PC_WQ] + m_aPieceCounts[PC_WR] >= 2 && Material(*this, 1) < Material(*this, 0)) return false;
    if (IsCorner(bk) && Figures(*this, 0) >= 4 && CanBlackCaptureWhiteRookOrQueen()) return false;
    const uint8_t flights = WithSquareEmptied(*this, uint8_t(bk), [&] { return CountBlackKingFlightSquares(); });
    return flights <= 2;
}

bool TChessboard::AreWhitePiecesBlockedByBlackPawns() const {
    const bool hasQueen = m_aPieceCounts[PC_WQ] != 0;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aBoard[s];
        if (!(code & COLOUR_WHITE) || code == WHITE_QUEEN || (code == WHITE_PAWN && !hasQueen)) continue;
        if (s >= 48 || m_aBoard[s + 8] != BLACK_PAWN) return false;
        const int p = s + 8;
        uint8_t defenders[kListRoom];
        const uint8_t n = ListBlackPiecesCapturingOnSquare(FileOf(p), RankOf(p), defenders);
        bool defended = false;
        for (int i = 0; i < n && !defended; ++i) {
            const int d = defenders[i] & 63;
            if (m_aBoard[d] == BLACK_KING) continue;
            defended = m_aBoard[d] != BLACK_PAWN || IsSquareReachableByBlackFigure(FileOf(d), RankOf(d));
        }
        if (!defended) return false;
    }
    return true;
}

bool TChessboard::CanWhitePawnLegallyCaptureOn(uint8_t square) const {
    const int s = square, f = s & 7, r = s >> 3;
    if (s < 16 || (m_chWhiteChecker >= 0 && m_chWhiteChecker != s)) return false;
    if (f > 0 && m_aBoard[s - 9] == WHITE_PAWN && !IsWhiteStepBlockedByPin(uint8_t(s - 9), 1, 1)) return true;
    if (f < 7 && m_aBoard[s - 7] == WHITE_PAWN && !IsWhiteStepBlockedByPin(uint8_t(s - 7), -1, 1)) return true;
    if (m_aBoard[s] != BLACK_PAWN || r != 4 || !m_pParent || m_LastMove.m_byTo != s || m_LastMove.m_byFrom != s + 16)
        return false;
    if (f > 0 && m_aBoard[s - 1] == WHITE_PAWN && !IsWhiteStepBlockedByPin(uint8_t(s - 1), 1, 1)) return true;
    if (f < 7 && m_aBoard[s + 1] == WHITE_PAWN && !IsWhiteStepBlockedByPin(uint8_t(s + 1), -1, 1)) return true;
    return false;
}

bool TChessboard::TestBlackQueenOnVacatedDiagonal() {
    if (m_aPieceCounts[PC_BQ] != 1) return false;
    const uint8_t* q = std::find(m_aBoard, m_aBoard + 64, BLACK_QUEEN);
    if (q == m_aBoard + 64) return false;
    const int s = int(q - m_aBoard), v = m_LastMove.m_byFrom;
    if (std::abs((s & 7) - (v & 7)) != std::abs((s >> 3) - (v >> 3))) return false;
    return CanWhiteOccupySquareSafely(FileOf(s), RankOf(s));
}

bool TChessboard::HasBlackBishopDiagonallyAdjacent(uint8_t file, uint8_t rank) const {
    for (const int df : {-1, 1})
        for (const int dr : {-1, 1})
            if (OnBoard(file + df, rank + dr) && m_aBoard[SquareOf(file + df, rank + dr)] == BLACK_BISHOP) return true;
    return false;
}

bool TChessboard::IsBlackMoveToSquareSafe(uint8_t from, uint8_t to) const {
    const int df = (to & 7) - (from & 7), dr = (to >> 3) - (from >> 3);
    if (IsBlackStepBlockedByPin(from, int8_t(df), int8_t(dr))) return false;
    uint8_t list[kListRoom];
    if (ListWhitePiecesCapturingOnSquare(FileOf(to), RankOf(to), list) == 0) return true;
    const uint8_t n = ListBlackNonKingPiecesCapturingOnSquare(FileOf(to), RankOf(to), list);
    for (int i = 0; i < n; ++i)
        if ((list[i] & 63) != from) return true;
    return false;
}

bool TChessboard::IsWhitePawnBelowWithOpenSides(uint8_t file, uint8_t rank) const {
    if (rank == 0 || m_aBoard[SquareOf(file, rank - 1)] != WHITE_PAWN) return false;
    for (const int df : {-1, 1}) {
        const int f = file + df;
        if (f < 0 || f > 7) continue;
        if (m_aBoard[SquareOf(f, rank - 1)] & COLOUR_WHITE) return false;
        if (m_aBoard[SquareOf(f, rank)] & COLOUR_BLACK) return false;
    }
    return true;
}

bool TChessboard::HasWhitePawnInRectangle(uint8_t f1, uint8_t r1, uint8_t f2, uint8_t r2) const {
    if (m_aPieceCounts[PC_WP] == 0) return false;
    auto inside = [&](int s) { return (s & 7) >= f1 && (s & 7) <= f2 && (s >> 3) >= r1 && (s >> 3) <= r2; };
    if (m_aPieceCounts[PC_WP] == 1) {
        const uint8_t* p = std::find(m_aBoard, m_aBoard + 64, WHITE_PAWN);
        return p != m_aBoard + 64 && inside(int(p - m_aBoard));
    }
    for (int r = r1; r <= r2 && r < 8; ++r)
        for (int f = f1; f <= f2 && f < 8; ++f)
            if (m_aBoard[SquareOf(f, r)] == WHITE_PAWN) return true;
    return false;
}

bool TChessboard::HasBlackPawnOnRanksInRange(uint8_t f1, uint8_t r1, uint8_t f2) const {
    for (int r = r1; r <= 6; ++r)
        for (int f = f1; f <= f2 && f < 8; ++f)
            if (m_aBoard[SquareOf(f, r)] == BLACK_PAWN) return true;
    return false;
}

bool TChessboard::IsSquareReachableByBlackFigure(uint8_t file, uint8_t rank) const {
    uint8_t list[kListRoom];
    const uint8_t n = ListBlackPiecesCapturingOnSquare(file, rank, list);
    for (int i = 0; i < n; ++i) {
        const int s = list[i] & 63;
        const uint8_t code = m_aBoard[s];
        if (code == BLACK_KING) continue;
        if (code != BLACK_PAWN) return true;
        // The pawn's square one rank up: the recursion ends at the top.
        if (IsSquareReachableByBlackFigure(FileOf(s), RankOf(s))) return true;
    }
    return false;
}

bool TChessboard::CanBlackCaptureWhiteRookOrQueen() {
    auto takes = [&](int s) { return CanBlackCaptureOnSquare(FileOf(s), RankOf(s)); };
    if (m_bPieceSquaresTracked) {
        if (m_aPieceCounts[PC_WQ] && m_byWhiteQueenSquare < 64 && takes(m_byWhiteQueenSquare)) return true;
        for (int i = 0; i < std::min<int>(m_aPieceCounts[PC_WR], 2); ++i)
            if (m_aWhiteRookSquares[i] < 64 && takes(m_aWhiteRookSquares[i])) return true;
        return false;
    }
    for (int s = 0; s < 64; ++s)
        if ((m_aBoard[s] == WHITE_ROOK || m_aBoard[s] == WHITE_QUEEN) && takes(s)) return true;
    return false;
}

bool TChessboard::CanWhiteOccupySquareSafely(uint8_t file, uint8_t rank) {
    const int t = SquareOf(file, rank), wk = WhiteKingSquare();
    if (KingDistance(uint8_t(t), uint8_t(wk)) <= 1 &&
        !WithSquareEmptied(*this, uint8_t(wk), [&] { return IsSquareAttackedByBlack(file, rank); }))
        return true;
    if (m_chWhiteChecker >= 0 && m_chWhiteChecker != t) return false;
    uint8_t candidates[kListRoom];
    const uint8_t n = ListWhitePiecesCapturingOnSquare(file, rank, candidates);

    // En-passant candidates: they land on L above T.
    if (m_aBoard[t] == BLACK_PAWN && rank == 4 && m_pParent && m_LastMove.m_byTo == t &&
        m_LastMove.m_byFrom == t + 16 && IsWhiteToMove()) {
        const int l = t + 8;
        for (const int side : {-1, 1}) {
            const int c = t + side;
            if (file + side < 0 || file + side > 7 || m_aBoard[c] != WHITE_PAWN) continue;
            const TMove ep{uint8_t(c), uint8_t(l), 0, 0};
            if (DoesWhiteMoveExposeKing(ep)) continue;
            bool good = DoesWhiteMoveDiscoverCheck(ep);
            if (!good) {
                TLiftedPiece pawn(*this, uint8_t(c));
                TLiftedPiece taken(*this, uint8_t(t));
                good = !BlackRetakes(*this, l);
            }
            if (!good) continue;
            if (!IsNextToBlackKing(*this, l)) return true;
            const uint8_t bk = BlackKingSquare();
            const bool covered = WithSquareEmptied(*this, uint8_t(c), [&] {
                return WithSquareEmptied(*this, bk, [&] {
                    return WithSquareEmptied(*this, uint8_t(t), [&] { return IsSquareAttackedByWhiteScan(FileOf(l), RankOf(l)); });
                });
            });
            if (covered) return true;
        }
    }
    if (n == 0) return false;
    for (int i = 0; i < n; ++i) {
        const int c = candidates[i] & 63;
        const bool good = DoesWhiteMoveUncoverLine(*this, c, t) ||
                          WithPieceLifted(*this, uint8_t(c), [&] { return !BlackRetakes(*this, t); });
        if (!good) continue;
        if (n > 1 || !IsNextToBlackKing(*this, t)) return true;
        // A single taker next to the black king: the king takes back unless
        // White covers T once the taker has left its square.
        if (WithSquareEmptied(*this, uint8_t(c), [&] { return IsSquareAttackedByWhiteScan(file, rank); })) return true;
    }
    return false;
}

bool IsDrawablePieceCode(uint8_t code) {
    if (code == 0 || code == 0xA2) return true;
    const uint8_t colour = code & 0xE0, kind = code & KIND_MASK;
    if (colour != COLOUR_WHITE && colour != COLOUR_BLACK) return false;
    return kind == KIND_KING || kind == KIND_PAWN || kind == KIND_BISHOP || kind == KIND_ROOK || kind == KIND_QUEEN ||
           kind == KIND_KNIGHT;
}

