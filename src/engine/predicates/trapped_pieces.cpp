// White figures shut in, mostly by black pawns, so that they take no part in
// a mate for a long time: closed squares (held by a black pawn guard, or a
// blocked white pawn), the trap tests of the knight, rook and queen, the
// walls of the blocked-figure count, and the box of white men below a
// square. All read the board only; the bishop wall test moves its bishop on
// the record and writes the record back whole.
#include <cstdlib>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/capture_tests.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/piece_geometry.h"
#include "engine/predicates/trapped_pieces.h"

using namespace core::detail;

namespace {

uint8_t At(const TChessboard& b, int f, int r) { return b.m_aBoard[SquareOf(unsigned(f), unsigned(r))]; }

bool IsEdge(int f, int r) { return f == 0 || f == 7 || r == 0 || r == 7; }
bool IsCorner(int f, int r) { return (f == 0 || f == 7) && (r == 0 || r == 7); }

// A white pawn with a black man in front and none diagonally in front.
bool IsBlockedWhitePawnOn(const TChessboard& b, int f, int r) {
    if (At(b, f, r) != WHITE_PAWN || r >= 7 || !(At(b, f, r + 1) & COLOUR_BLACK)) return false;
    return !(f > 0 && (At(b, f - 1, r + 1) & COLOUR_BLACK)) && !(f < 7 && (At(b, f + 1, r + 1) & COLOUR_BLACK));
}

// The black pawn on (gf, r + 1) may take on (f, r) without leaving a pin.
bool IsPawnGuardFrom(const TChessboard& b, int gf, int f, int r) {
    return gf >= 0 && gf <= 7 && At(b, gf, r + 1) == BLACK_PAWN &&
           IsMovePinLegal<Side::Black>(b, SquareOf(unsigned(gf), unsigned(r + 1)), SquareOf(unsigned(f), unsigned(r)));
}

// Below the 7th rank, Black has pawns, and the left (tried first) or the
// right black pawn diagonally above may take on the square.
bool IsPawnGuarded(const TChessboard& b, int f, int r) {
    if (r >= 6 || !b.m_aPieceCounts[PC_BP]) return false;
    return IsPawnGuardFrom(b, f - 1, f, r) || IsPawnGuardFrom(b, f + 1, f, r);
}

bool IsBlackFigureCode(uint8_t code) {
    return (code & COLOUR_BLACK) && code != BLACK_PAWN && code != BLACK_KING;
}

bool IsClosed(const TChessboard& b, int f, int r) {
    return IsSquareClosedByBlackPawns(b, uint8_t(f), uint8_t(r));
}

// A white bishop (not a queen) sees the square along a clear diagonal and may
// go there without leaving a pin.
bool CanWhiteBishopTakeOn(const TChessboard& b, int f, int r) {
    static constexpr int kDiagonals[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& d : kDiagonals) {
        const int s = FirstOccupied(b, f, r, d[0], d[1]);
        if (s >= 0 && b.m_aBoard[s] == WHITE_BISHOP && IsMovePinLegal<Side::White>(b, s, SquareOf(unsigned(f), unsigned(r))))
            return true;
    }
    return false;
}

// Walk on from a closed empty square, step (dx, dy): another closed empty
// square goes on; a closed occupied square, the edge, or a white man that
// cannot move there shuts the direction (true); anything else lets the piece
// out (false).
bool IsWalkShut(TChessboard& b, int f, int r, int dx, int dy) {
    for (f += dx, r += dy; OnBoard(f, r); f += dx, r += dy) {
        if (IsClosed(b, f, r)) {
            if (At(b, f, r)) return true;
            continue;
        }
        const uint8_t code = At(b, f, r);
        return (code & COLOUR_WHITE) && !CanWhitePieceOnSquareMove(b, uint8_t(f), uint8_t(r));
    }
    return true;
}

// The black pawn on (f, r) next to a white rook: Black defends it.
bool DoesBlackDefendPawn(TChessboard& b, int f, int r) {
    const uint8_t s = SquareOf(unsigned(f), unsigned(r));
    const bool kingNext = KingDistance(s, b.BlackKingSquare()) == 1;
    if (b.m_chBlackChecker < 0 || b.m_chBlackChecker == s) {
        uint8_t defender;
        return (kingNext && !b.IsSquareAttackedByWhite(uint8_t(f), uint8_t(r))) ||
               b.FindBlackNonKingPieceCapturingOnSquare(uint8_t(f), uint8_t(r), &defender);
    }
    return kingNext && !WithSquareEmptied(b, b.BlackKingSquare(), [&] {
        return b.IsSquareAttackedByWhiteScan(uint8_t(f), uint8_t(r));
    });
}

// A square guarded by a black pawn that the rook may still pass: doubly
// guarded, or its guard (left first) is itself safely guarded.
bool IsGuardedSquarePassable(TChessboard& b, int f, int r) {
    if (!IsPawnGuarded(b, f, r)) return false;
    if (f > 0 && f < 7 && At(b, f - 1, r + 1) == BLACK_PAWN && At(b, f + 1, r + 1) == BLACK_PAWN) return true;
    for (const int gf : {f - 1, f + 1})
        if (IsPawnGuardFrom(b, gf, f, r) && IsSquareSafelyGuardedByBlackPawn(b, uint8_t(gf), uint8_t(r + 1))) return true;
    return false;
}

// The white king on the first rank behind a black pawn that Black guards and
// only the king could take: the rook's way through it stays shut.
bool IsWhiteKingStuckBehindPawn(TChessboard& b, int f, int r) {
    if (At(b, f, r) != WHITE_KING || r != 0 || At(b, f, 1) != BLACK_PAWN) return false;
    uint8_t taker;
    return b.IsSquareAttackedByBlackExceptKing(uint8_t(f), 1) &&
           !b.FindWhiteNonKingPieceCapturingOnSquare(uint8_t(f), 1, &taker);
}

// One direction of a rook. `blockedCount`: the wall test of the blocked-
// figure count (no closed-square test; a blocked white pawn shuts at once;
// a pawn-guarded black pawn shuts before its defence is weighed).
bool IsRookDirectionShut(TChessboard& b, uint8_t rook, int dx, int dy, bool blockedCount) {
    int f = FileOf(rook) + dx, r = RankOf(rook) + dy;
    for (;; f += dx, r += dy) {
        if (!OnBoard(f, r)) return true;
        const uint8_t code = At(b, f, r);
        if (blockedCount) {
            if (IsBlockedWhitePawnOn(b, f, r)) return true;
            if (code == BLACK_PAWN && IsPawnGuarded(b, f, r)) return true;
        } else if (IsClosed(b, f, r)) {
            if (code) return true;
            return IsWalkShut(b, f, r, dx, dy);
        }
        if (code == BLACK_PAWN) {
            if (DoesBlackDefendPawn(b, f, r)) {
                uint8_t takers[40];
                if (b.ListWhitePiecesCapturingOnSquare(uint8_t(f), uint8_t(r), takers) <= 1) return true;
            }
        } else if (code == BLACK_BISHOP || code == BLACK_KNIGHT) {
            if (IsPawnGuarded(b, f, r)) return true;
        } else if (IsGuardedSquarePassable(b, f, r)) {
            continue;
        }
        return IsWhiteKingStuckBehindPawn(b, f, r);
    }
}

template <class Shut>
bool AreRookLinesShut(uint8_t rook, Shut&& shut) {
    static constexpr int kLines[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& d : kLines)
        if (!shut(d[0], d[1])) return false;
    (void)rook;
    return true;
}

// The bishop wall test; `depth` bounds the walk along the edge (a bishop that
// went round too long counts as free).
bool IsBishopBlocked(TChessboard& b, uint8_t bishop, int depth) {
    if (depth > 16) return false;
    const int bf = FileOf(bishop), br = RankOf(bishop);
    for (const int dx : {-1, 1})
        for (const int dy : {-1, 1}) {
            const int nf = bf + dx, nr = br + dy;
            if (!OnBoard(nf, nr) || IsBlockedWhitePawnOn(b, nf, nr) || IsCorner(nf, nr)) continue;
            if (!IsEdge(nf, nr)) return false;
            const bool fileEdge = nf == 0 || nf == 7;
            const int xf = fileEdge ? nf - dx : nf + dx, xr = fileEdge ? nr + dy : nr - dy;
            if (!OnBoard(xf, xr) || IsBlockedWhitePawnOn(b, xf, xr)) continue;
            if (!IsEdge(xf, xr)) return false;
            // The bishop goes to the edge square: is it shut in there too?
            const uint8_t n = SquareOf(unsigned(nf), unsigned(nr));
            const TChessboard saved = b;
            LiftPiece(b, bishop);
            if (b.m_aBoard[n]) LiftPiece(b, n);
            b.SetPiece(n, WHITE_BISHOP);
            const bool blocked = IsBishopBlocked(b, n, depth + 1);
            b = saved;
            if (!blocked) return false;
        }
    return true;
}

}  // namespace

bool IsWhiteFigureTrappedByBlackPawns(TChessboard& board, uint8_t square) {
    switch (board.m_aBoard[square]) {
    case WHITE_BISHOP: return IsWhiteBishopTrappedAfterCaptures(board, square);
    case WHITE_ROOK: return IsWhiteLinePieceTrappedByBlackPawns(board, square);
    case WHITE_QUEEN: return IsWhiteQueenTrappedByBlackPawns(board, square);
    case WHITE_KNIGHT: return AreKnightSquaresGuardedByBlackPawns(board, square);
    default: return false;
    }
}

bool IsSquareClosedByBlackPawns(const TChessboard& board, uint8_t file, uint8_t rank) {
    if (IsBlockedWhitePawnOn(board, file, rank)) return true;
    if (IsBlackFigureCode(At(board, file, rank))) return false;
    return IsPawnGuarded(board, file, rank);
}

bool IsSquareSafelyGuardedByBlackPawn(TChessboard& board, uint8_t file, uint8_t rank) {
    const int f = file, r = rank;
    bool guarded = IsPawnGuarded(board, f, r);
    if (!guarded && r > 0)
        guarded = (f > 0 && At(board, f - 1, r - 1) == BLACK_BISHOP) || (f < 7 && At(board, f + 1, r - 1) == BLACK_BISHOP);
    if (!guarded) return false;
    return !IsSquareCapturableByWhitePawn(board, int8_t(f), int8_t(r)) && !CanWhiteBishopTakeOn(board, f, r) &&
           !board.CanWhiteKnightReachSquare(file, rank);
}

bool AreKnightSquaresGuardedByBlackPawns(TChessboard& board, uint8_t square) {
    static constexpr int kJumps[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
    for (const auto& j : kJumps) {
        const int f = FileOf(square) + j[0], r = RankOf(square) + j[1];
        if (OnBoard(f, r) && !IsClosed(board, f, r)) return false;
    }
    return true;
}

namespace {

// The queen's eight directions (only the four diagonals when `diagonals`)
// all lead to no usable square.
bool AreQueenWaysShut(TChessboard& board, uint8_t square, bool diagonals) {
    const int qf = FileOf(square), qr = RankOf(square);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            if (!dx && !dy) continue;
            if (diagonals && (!dx || !dy)) continue;
            const int nf = qf + dx, nr = qr + dy;
            if (!OnBoard(nf, nr)) continue;
            if (IsClosed(board, nf, nr)) {
                if (At(board, nf, nr) || IsWalkShut(board, nf, nr, dx, dy)) continue;
                return false;
            }
            if (IsCorner(nf, nr)) continue;
            if (!IsEdge(nf, nr)) return false;
            // Off one edge the queen's way bends back onto the board.
            const bool fileEdge = nf == 0 || nf == 7;
            const int xf = fileEdge ? nf - dx : nf + dx, xr = fileEdge ? nr + dy : nr - dy;
            if (OnBoard(xf, xr) && !IsClosed(board, xf, xr)) return false;
        }
    return true;
}

}  // namespace

bool IsWhiteQueenTrappedByBlackPawns(TChessboard& board, uint8_t square) { return AreQueenWaysShut(board, square, false); }

bool IsWhiteBishopTrappedByBlackPawns(TChessboard& board, uint8_t square) { return AreQueenWaysShut(board, square, true); }

bool IsWhiteLinePieceTrappedByBlackPawns(TChessboard& board, uint8_t square) {
    return AreRookLinesShut(square, [&](int dx, int dy) { return IsRookDirectionShut(board, square, dx, dy, false); });
}

bool IsWhiteRookBlocked(TChessboard& board, uint8_t square) {
    return AreRookLinesShut(square, [&](int dx, int dy) { return IsRookDirectionShut(board, square, dx, dy, true); });
}

bool IsWhiteBishopBlocked(TChessboard& board, uint8_t square) { return IsBishopBlocked(board, square, 0); }

// The box below (file, rank) holds no white king or pawn and no trapped
// white figure that bears on the file; the strict test also refuses a
// pinned black man on the file.
namespace {
bool AreFiguresBelowUntrapped(TChessboard& b, uint8_t file, uint8_t rank, bool strict) {
    const uint8_t q = SquareOf(file, rank);
    if (rank == 0) return KingDistance(b.WhiteKingSquare(), q) >= 2;
    const int bk = b.BlackKingSquare();
    for (int r = rank - 1; r >= 0; --r)
        for (int f = file - 1; f <= file + 1; ++f) {
            if (f < 0 || f > 7) continue;
            const uint8_t s = SquareOf(unsigned(f), unsigned(r)), code = b.m_aBoard[s];
            if (!code) continue;
            if (code & COLOUR_BLACK) {
                if (!strict) continue;
                // A pinned black man on the file cannot stop what comes up it.
                if (code != BLACK_KING && f == file && FileOf(bk) != f && AreSquaresAligned(s, uint8_t(bk)) &&
                    b.IsPinnedToBlackKing(uint8_t(f), uint8_t(r)))
                    return false;
                continue;
            }
            if (code == WHITE_KING || code == WHITE_PAWN) return false;
            bool bears = f == file;
            for (int t = 0; t < rank && !bears; ++t) bears = DoesPieceAttackSquare(b, SquareOf(file, unsigned(t)), s);
            if (bears && IsWhiteFigureTrappedByBlackPawns(b, s)) return false;
        }
    return true;
}
}  // namespace

bool AreWhiteFiguresBelowSquareUntrappedStrict(TChessboard& b, uint8_t file, uint8_t rank) {
    return AreFiguresBelowUntrapped(b, file, rank, true);
}

bool AreWhiteFiguresBelowSquareUntrapped(TChessboard& board, uint8_t file, uint8_t rank) {
    return AreFiguresBelowUntrapped(board, file, rank, false);
}
