// How White's heavy pieces hold the squares around a square (normally the
// black king's), whether a white rook already cuts the black king's lines,
// and whether Black's pawns hold the centre.
#include <cstdlib>

#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "engine/predicates/detail/predicate_includes.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "engine/predicates/hanging_piece.h"
#include "engine/predicates/square_control.h"

using namespace core::detail;

namespace {

template <bool Rook>
bool IsHeavyCapturer(uint8_t code) {
    return Rook ? (code == WHITE_ROOK || code == WHITE_QUEEN) : code == WHITE_QUEEN;
}

// A black man other than the king attacks x and White's cheapest taker there
// is the heavy piece itself.
template <bool Rook>
bool OnlyHeavyRetakes(TChessboard& b, int x) {
    const uint8_t f = FileOf(x), r = RankOf(x);
    return b.IsSquareAttackedByBlackExceptKing(f, r) && IsHeavyCapturer<Rook>(FindCheapestWhiteCapturerPiece(b, f, r));
}

// The line from s along (df, dr) stays open for the heavy piece's cover.
// The first square: the piece itself (the rook: also a queen or a knight)
// holds it; another white man there that White already holds without Black
// being able to take it, or that a white pawn covers, shuts the line.
// Beyond it the rook needs one square Black does not hold; the queen walks
// on to its own square, a square White does not attack, or one a black man
// attacks where the queen would be White's cheapest taker.
template <bool Rook>
bool IsLineFree(TChessboard& b, int s, int df, int dr) {
    const int f1 = (s & 7) + df, r1 = (s >> 3) + dr;
    if (!OnBoard(f1, r1)) return false;
    const uint8_t first = b.m_aBoard[SquareOf(f1, r1)];
    if (first & COLOUR_BLACK) return false;
    if (first & COLOUR_WHITE) {
        if (Rook ? first >= WHITE_ROOK : first == WHITE_QUEEN) return true;
        if (IsSquareCapturableByWhitePawn(b, int8_t(f1), int8_t(r1))) return false;
        const bool held = WithSquareEmptied(b, uint8_t(s), [&] {
            uint8_t takers[40];
            return b.IsSquareAttackedByWhiteScan(uint8_t(f1), uint8_t(r1)) &&
                   b.ListBlackPiecesCapturingOnSquare(uint8_t(f1), uint8_t(r1), takers) == 0;
        });
        if (held) return false;
    }
    if constexpr (Rook) {
        const int f2 = f1 + df, r2 = r1 + dr;
        return OnBoard(f2, r2) && !(b.m_aBoard[SquareOf(f2, r2)] & COLOUR_BLACK);
    } else {
        for (int f = f1 + df, r = r1 + dr; OnBoard(f, r); f += df, r += dr) {
            const uint8_t code = b.m_aBoard[SquareOf(f, r)];
            if (code & COLOUR_BLACK) return false;
            if (code == WHITE_QUEEN) return true;
            bool attacked = false, blackAttacks = false;
            WithSquareEmptied(b, uint8_t(s), [&] {
                attacked = b.IsSquareAttackedByWhiteScan(uint8_t(f), uint8_t(r));
                blackAttacks = attacked && b.IsSquareAttackedByBlackExceptKing(uint8_t(f), uint8_t(r));
                return 0;
            });
            if (!attacked) return true;
            // The cheapest taker is judged with s in place.
            if (blackAttacks && FindCheapestWhiteCapturerPiece(b, uint8_t(f), uint8_t(r)) == WHITE_QUEEN) return true;
            if (code) return false;
        }
        return false;
    }
}

// The lines from s that stay open, the direction (skipF, skipR) back to the
// centre square left out (for the queen also its opposite).
template <bool Rook>
uint8_t CountFreeLines(TChessboard& b, int s, int skipF, int skipR) {
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((!df && !dr) || (Rook && df && dr)) continue;
            if (df == skipF && dr == skipR) continue;
            if (!Rook && df == -skipF && dr == -skipR) continue;
            n += IsLineFree<Rook>(b, s, df, dr);
        }
    return n;
}

// The queen's rule (Rook false) or the rook's rule for the neighbour n of
// the centre square, reached along (df, dr); the piece on the centre square
// is already lifted.
template <bool Rook>
bool NeighbourCounts(TChessboard& b, int n, int df, int dr) {
    const uint8_t nf = FileOf(n), nr = RankOf(n);
    // The lines on from n, the direction back to the centre left out.
    const auto held = [&] { return CountFreeLines<Rook>(b, n, -df, -dr) != 0; };
    const bool attacked = b.IsSquareAttackedByWhiteScan(nf, nr);
    // Held through the lines on from n; else the square itself and the
    // line beyond it are looked at.
    if ((!attacked || OnlyHeavyRetakes<Rook>(b, n)) && held()) return true;
    const uint8_t code = b.m_aBoard[n];
    if (Rook ? (code == WHITE_ROOK || code == WHITE_QUEEN || code == WHITE_KNIGHT) : code == WHITE_QUEEN) return true;
    if (code & COLOUR_WHITE) {
        uint8_t list[40];
        if (IsSquareCapturableByWhitePawn(b, int8_t(nf), int8_t(nr))) return false;
        if (attacked && b.ListBlackPiecesCapturingOnSquare(nf, nr, list) == 0) return false;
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

template <bool Rook>
uint8_t CountHeld(TChessboard& b, int s) {
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((!df && !dr) || (Rook && df && dr)) continue;
            const int f = (s & 7) + df, r = (s >> 3) + dr;
            if (!OnBoard(f, r) || (b.m_aBoard[SquareOf(f, r)] & COLOUR_BLACK)) continue;
            n += NeighbourCounts<Rook>(b, SquareOf(f, r), df, dr);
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

uint8_t CountQueenGuardedSquaresAroundSquare(TChessboard& board, uint8_t square) {
    TLiftedPiece lift(board, square);
    return CountHeld<false>(board, square);
}
uint8_t CountRookHeldSquaresAroundSquare(TChessboard& board, uint8_t square) {
    TLiftedPiece lift(board, square);
    return CountHeld<true>(board, square);
}
uint8_t CountRookFreeLinesFromSquare(TChessboard& board, uint8_t square, int8_t df, int8_t dr) {
    return CountFreeLines<true>(board, square, df, dr);
}
uint8_t CountQueenFreeLinesFromSquare(TChessboard& board, uint8_t square, int8_t df, int8_t dr) {
    return CountFreeLines<false>(board, square, df, dr);
}
uint8_t CountQueenHeldNeighbours(TChessboard& board, uint8_t square, int8_t df, int8_t dr) {
    return CountQueenFreeLinesFromSquare(board, square, df, dr);
}
uint8_t CountRookHeldNeighbours(TChessboard& board, uint8_t square, int8_t df, int8_t dr) {
    return CountRookFreeLinesFromSquare(board, square, df, dr);
}

uint8_t HasWhiteRookControllingBlackKingLines(TChessboard& board) {
    if (!board.m_aPieceCounts[PC_WR]) return 0;
    if (board.m_bPieceSquaresTracked) {
        for (int i = 0; i < board.m_aPieceCounts[PC_WR] && i < 2; ++i)
            if (RookControls(board, board.m_aWhiteRookSquares[i])) return 1;
        return 0;
    }
    for (int s = 0; s < 64; ++s)
        if (board.m_aBoard[s] == WHITE_ROOK && RookControls(board, s)) return 1;
    return 0;
}

uint8_t DoBlackPawnsGuardCentre(const TChessboard& board) {
    if (!board.m_aPieceCounts[PC_BP]) return 0;
    int guarded = 0;
    for (const int t : {SquareOf(3, 4), SquareOf(4, 4), SquareOf(4, 3), SquareOf(3, 3)}) guarded += IsGuardedByBlackPawn(board, t);
    if (guarded <= 2) return 0;
    if (guarded == 4) return 1;
    for (const int t : {SquareOf(2, 3), SquareOf(2, 4), SquareOf(5, 3), SquareOf(5, 4)}) guarded += IsGuardedByBlackPawn(board, t);
    return guarded > 4;
}
