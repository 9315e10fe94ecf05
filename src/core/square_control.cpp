// How White's heavy pieces hold the squares around a square (normally the
// black king's), whether a white rook already cuts the black king's lines,
// and whether Black's pawns hold the centre.
#include <cstdlib>

#include "core/chessboard.h"
#include "core/detail/probes.h"
#include "core/detail/rules.h"
#include "core/detail/predicate_includes.h"
#include "core/geometry.h"
#include "core/lifted_piece.h"

using namespace core::detail;

namespace {

// The queen's rule (Rook false) or the rook's rule for the neighbours of s;
// the piece on s is already lifted. Depth 1 is the one-level-deep count of a
// neighbour's neighbours, which asks no deeper.
template <bool Rook, int Depth>
uint8_t CountHeld(TChessboard& b, int s, int skipF, int skipR);

template <bool Rook>
bool IsHeavyCapturer(uint8_t code) {
    return Rook ? (code == WHITE_ROOK || code == WHITE_QUEEN) : code == WHITE_QUEEN;
}

// A black man other than the king attacks x and White's cheapest taker there
// is the heavy piece itself.
template <bool Rook>
bool OnlyHeavyRetakes(TChessboard& b, int x) {
    const uint8_t f = FileOf(x), r = RankOf(x);
    return b.IsSquareAttackedByBlackExceptKing(f, r) && IsHeavyCapturer<Rook>(b.FindCheapestWhiteCapturerPiece(f, r));
}

template <bool Rook, int Depth>
bool NeighbourCounts(TChessboard& b, int n, int df, int dr) {
    const uint8_t nf = FileOf(n), nr = RankOf(n);
    // d: the direction from n back to the square.
    const auto held = [&] {
        if constexpr (Depth > 0) return false;
        else return CountHeld<Rook, Depth + 1>(b, n, -df, -dr) != 0;
    };
    const bool attacked = b.IsSquareAttackedByWhiteScan(nf, nr);
    if (!attacked || OnlyHeavyRetakes<Rook>(b, n)) return held();
    const uint8_t code = b.m_aBoard[n];
    if (Rook ? (code == WHITE_ROOK || code == WHITE_QUEEN || code == WHITE_KNIGHT) : code == WHITE_QUEEN) return true;
    if (code & COLOUR_WHITE) {
        uint8_t list[40];
        if (b.IsSquareCapturableByWhitePawn(int8_t(nf), int8_t(nr))) return false;
        if (b.ListBlackPiecesCapturingOnSquare(nf, nr, list) == 0) return false;  // attacked, as checked above
    }
    for (int f = nf + df, r = nr + dr; OnBoard(f, r); f += df, r += dr) {
        const int x = SquareOf(f, r);
        const uint8_t c = b.m_aBoard[x];
        if (c & COLOUR_BLACK) break;
        if constexpr (Rook) {
            return true;  // the first square beyond that Black does not hold
        } else {
            if (c == WHITE_QUEEN) return true;
            if (c) break;  // another white man
            if (!b.IsSquareAttackedByWhiteScan(uint8_t(f), uint8_t(r)) || OnlyHeavyRetakes<Rook>(b, x)) return true;
        }
    }
    return !attacked && held();
}

template <bool Rook, int Depth>
uint8_t CountHeld(TChessboard& b, int s, int skipF, int skipR) {
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((!df && !dr) || (Rook && df && dr)) continue;
            if (df == skipF && dr == skipR) continue;
            if (!Rook && df == -skipF && dr == -skipR && (skipF || skipR)) continue;
            const int f = (s & 7) + df, r = (s >> 3) + dr;
            if (!OnBoard(f, r) || (b.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK)) continue;
            n += NeighbourCounts<Rook, Depth>(b, SquareOf(f, r), df, dr);
        }
    return n;
}

// The rook next to the black king that Black can take (Black to move).
bool CanBlackTakeRookNextToKing(TChessboard& b, int r) {
    const uint8_t rf = FileOf(r), rr = RankOf(r);
    const int checker = b.m_chBlackChecker;
    if (checker >= 0 && checker != r)
        return !WithSquareEmptied(b, b.BlackKingSquare(), [&] { return b.IsSquareAttackedByWhite(rf, rr); });
    uint8_t square;
    return !b.IsSquareAttackedByWhite(rf, rr) || b.FindBlackNonKingPieceCapturingOnSquare(rf, rr, &square);
}

// The rook's line along (df, dr) runs clear up to the line just beyond the
// king's (or the king's own when that leaves the board).
bool ReachesBeyondKing(const TChessboard& b, int r, int df, int dr, int target) {
    for (int x = r + dr * 8 + df;; x += dr * 8 + df) {
        if (x == target) return true;
        if (b.m_aBoard[x]) return false;
    }
}

bool RookControls(TChessboard& b, int r) {
    const int k = b.BlackKingSquare(), kf = k & 7, kr = k >> 3, f = r & 7, rr = r >> 3;
    if (KingDistance(uint8_t(r), uint8_t(k)) == 1) {
        if (!b.IsWhiteToMove() && CanBlackTakeRookNextToKing(b, r)) return false;
        if (f == kf || rr == kr) return true;
    }
    if (std::abs(f - kf) == 1 && rr != kr) {
        const int dr = SignOf(kr - rr), beyond = OnBoard(f, kr + dr) ? kr + dr : kr;
        if (ReachesBeyondKing(b, r, 0, dr, SquareOf(f, beyond))) return true;
    }
    if (std::abs(rr - kr) == 1 && f != kf) {
        const int df = SignOf(kf - f), beyond = OnBoard(kf + df, rr) ? kf + df : kf;
        if (ReachesBeyondKing(b, r, df, 0, SquareOf(beyond, rr))) return true;
    }
    return false;
}

// A black pawn diagonally above t may take on it.
bool IsGuardedByBlackPawn(const TChessboard& b, int t) {
    const int f = t & 7;
    if (t > 55) return false;
    if (f > 0 && b.m_aBoard[t + 7] == BLACK_PAWN && IsMovePinLegal<Side::Black>(b, t + 7, t)) return true;
    return f < 7 && b.m_aBoard[t + 9] == BLACK_PAWN && IsMovePinLegal<Side::Black>(b, t + 9, t);
}

}  // namespace

uint8_t TChessboard::CountQueenGuardedSquaresAroundSquare(uint8_t square) {
    TLiftedPiece lift(*this, square);
    return CountHeld<false, 0>(*this, square, 0, 0);
}
uint8_t TChessboard::CountRookHeldSquaresAroundSquare(uint8_t square) {
    TLiftedPiece lift(*this, square);
    return CountHeld<true, 0>(*this, square, 0, 0);
}
uint8_t TChessboard::CountQueenHeldNeighbours(uint8_t square, int8_t df, int8_t dr) {
    return CountHeld<false, 1>(*this, square, df, dr);
}
uint8_t TChessboard::CountRookHeldNeighbours(uint8_t square, int8_t df, int8_t dr) {
    return CountHeld<true, 1>(*this, square, df, dr);
}

uint8_t TChessboard::HasWhiteRookControllingBlackKingLines() {
    if (!m_aPieceCounts[PC_WR]) return 0;
    if (m_bPieceSquaresTracked) {
        for (int i = 0; i < m_aPieceCounts[PC_WR] && i < 2; ++i)
            if (RookControls(*this, m_aWhiteRookSquares[i])) return 1;
        return 0;
    }
    for (int s = 0; s < 64; ++s)
        if (m_aBoard[s] == WHITE_ROOK && RookControls(*this, s)) return 1;
    return 0;
}

uint8_t TChessboard::DoBlackPawnsGuardCentre() const {
    if (!m_aPieceCounts[PC_BP]) return 0;
    int guarded = 0;
    for (const int t : {SquareOf(3, 4), SquareOf(4, 4), SquareOf(4, 3), SquareOf(3, 3)}) guarded += IsGuardedByBlackPawn(*this, t);
    if (guarded <= 2) return 0;
    if (guarded == 4) return 1;
    for (const int t : {SquareOf(2, 3), SquareOf(2, 4), SquareOf(5, 3), SquareOf(5, 4)}) guarded += IsGuardedByBlackPawn(*this, t);
    return guarded > 4;
}
