// One-step moves of a black piece and whether a line piece can keep
// stepping (a second step after the first), which is what a piece needs to
// wait out a zugzwang, and whether a black piece can move at all. Only the
// board and the pin rule are read; a step that leaves the black king in
// check still counts.
#include "engine/predicates/black_one_steps.h"
#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/sea_snake/pawn_pin_rule.h"

using namespace core::detail;

namespace {

struct Step {
    int df, dr;
};
// The step orders are part of the contract: the queen test takes the first
// step found.
constexpr Step kOrthogonal[4] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr Step kDiagonal[4] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
constexpr Step kQueen[8] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};

// The black piece on s may go to t: on the board, no black man there, pin-legal.
bool IsOpenStep(const TChessboard& b, int s, int tf, int tr) {
    if (!OnBoard(tf, tr)) return false;
    const int t = SquareOf(tf, tr);
    return !(b.m_aBoard[t] & COLOUR_BLACK) && IsMovePinLegal<Side::Black>(b, s, t);
}

// Some other step from s (not onto t), or a step on from t (not back onto
// s), judged for the piece on s (the pin test takes the vector from s).
template <size_t N>
bool HasSecondStep(const TChessboard& b, int s, int t, const Step (&steps)[N]) {
    for (const Step& d : steps) {
        const int f = (s & 7) + d.df, r = (s >> 3) + d.dr;
        if (OnBoard(f, r) && SquareOf(f, r) != t && IsOpenStep(b, s, f, r)) return true;
    }
    for (const Step& d : steps) {
        const int f = (t & 7) + d.df, r = (t >> 3) + d.dr;
        if (OnBoard(f, r) && SquareOf(f, r) != s && IsOpenStep(b, s, f, r)) return true;
    }
    return false;
}

// The first open step of the set from (file, rank): its square, or -1.
template <size_t N>
int FirstOpenStep(const TChessboard& b, int file, int rank, const Step (&steps)[N], int after = -1) {
    const int s = SquareOf(file, rank);
    bool passed = after < 0;
    for (const Step& d : steps) {
        const int f = file + d.df, r = rank + d.dr;
        if (!OnBoard(f, r)) continue;
        if (!passed) {
            passed = SquareOf(f, r) == after;
            continue;
        }
        if (IsOpenStep(b, s, f, r)) return SquareOf(f, r);
    }
    return -1;
}

// Some open step of the set from which the piece can step again.
template <size_t N>
bool CanKeepStepping(const TChessboard& b, int file, int rank, const Step (&steps)[N]) {
    const int s = SquareOf(file, rank);
    for (int t = FirstOpenStep(b, file, rank, steps); t >= 0; t = FirstOpenStep(b, file, rank, steps, t))
        if (HasSecondStep(b, s, t, steps)) return true;
    return false;
}

// The black pawn on s: a push, a capture toward the a-file, then toward the
// h-file, then en passant after White's double step beside it, each unless
// a pin holds the pawn on its line to the king.
bool CanBlackPawnMove(const TChessboard& b, int s) {
    const int f = s & 7, r = s >> 3;
    if (r == 0) return false;
    const auto unpinned = [&](int to) { return !IsBlackPawnPinnedForMove(b, uint8_t(s), uint8_t(to)); };
    if (!b.m_aBoard[s - 8] && unpinned(s - 8)) return true;
    if (f > 0 && (b.m_aBoard[s - 9] & COLOUR_WHITE) && unpinned(s - 9)) return true;
    if (f < 7 && (b.m_aBoard[s - 7] & COLOUR_WHITE) && unpinned(s - 7)) return true;
    if (r != 3) return false;
    const TMove& last = b.m_LastMove;
    for (const int df : {-1, 1}) {
        if (f + df < 0 || f + df > 7) continue;
        const int beside = s + df;
        if (b.m_aBoard[beside] != WHITE_PAWN || last.m_byTo != beside || last.m_byFrom != beside - 16) continue;
        if (unpinned(beside - 8) && !b.DoesBlackEnPassantExposeKing(TMove{uint8_t(s), uint8_t(beside - 8), 0, 0}))
            return true;
    }
    return false;
}

}  // namespace

bool CanBlackPieceOnSquareMoveLegally(TChessboard& board, uint8_t file, uint8_t rank) {
    switch (board.m_aBoard[SquareOf(file, rank)]) {
    case BLACK_KING: return HasBlackKingFlightFromSquare(board, file, rank);
    case BLACK_ROOK: return CanBlackRookStepLegally(board, file, rank);
    case BLACK_BISHOP: return CanBlackBishopStepLegally(board, file, rank);
    case BLACK_QUEEN: return CanBlackRookStepLegally(board, file, rank) || CanBlackBishopStepLegally(board, file, rank);
    case BLACK_KNIGHT: return CanBlackKnightMoveLegally(board, file, rank);
    case BLACK_PAWN: return CanBlackPawnMove(board, SquareOf(file, rank));
    default: return false;
    }
}

bool CanBlackRookStepLegally(const TChessboard& board, uint8_t file, uint8_t rank) {
    return FirstOpenStep(board, file, rank, kOrthogonal) >= 0;
}

bool CanBlackBishopStepLegally(const TChessboard& board, uint8_t file, uint8_t rank) {
    return FirstOpenStep(board, file, rank, kDiagonal) >= 0;
}

bool CanBlackKnightMoveLegally(const TChessboard& board, uint8_t file, uint8_t rank) {
    const int s = SquareOf(file, rank);
    const uint8_t row = KnightJumpRowIndex[s];
    for (int i = 0; i < KnightJumpCounts[row]; ++i) {
        const int t = s + KnightJumpRows[row][i];
        if (IsOpenStep(board, s, t & 7, t >> 3)) return true;
    }
    return false;
}

bool HasBlackRookSecondStep(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t toFile, uint8_t toRank) {
    return HasSecondStep(board, SquareOf(file, rank), SquareOf(toFile, toRank), kOrthogonal);
}

bool HasBlackBishopSecondStep(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t toFile, uint8_t toRank) {
    return HasSecondStep(board, SquareOf(file, rank), SquareOf(toFile, toRank), kDiagonal);
}

bool HasBlackQueenSecondStep(const TChessboard& board, uint8_t file, uint8_t rank, uint8_t toFile, uint8_t toRank) {
    return HasSecondStep(board, SquareOf(file, rank), SquareOf(toFile, toRank), kQueen);
}

bool CanBlackRookMakeWaitingMoves(const TChessboard& board, uint8_t file, uint8_t rank) {
    return CanKeepStepping(board, file, rank, kOrthogonal);
}

bool CanBlackBishopMakeWaitingMoves(const TChessboard& board, uint8_t file, uint8_t rank) {
    return CanKeepStepping(board, file, rank, kDiagonal);
}

bool CanBlackQueenMakeWaitingMoves(const TChessboard& board, uint8_t file, uint8_t rank) {
    // Only the first open step is tried.
    const int t = FirstOpenStep(board, file, rank, kQueen);
    return t >= 0 && HasSecondStep(board, SquareOf(file, rank), t, kQueen);
}

bool CanBlackPieceMakeWaitingMoves(TChessboard& board, uint8_t file, uint8_t rank) {
    const int s = SquareOf(file, rank);
    switch (board.m_aBoard[s]) {
    case BLACK_KING: return HasBlackKingFlightFromSquare(board, file, rank);
    case BLACK_BISHOP: return CanBlackBishopMakeWaitingMoves(board, file, rank);
    case BLACK_ROOK: return CanBlackRookMakeWaitingMoves(board, file, rank);
    case BLACK_QUEEN: return CanBlackQueenMakeWaitingMoves(board, file, rank);
    case BLACK_KNIGHT: return CanBlackKnightMoveLegally(board, file, rank);
    case BLACK_PAWN: break;
    default: return false;
    }
    if (rank == 0) return false;
    if (!board.m_aBoard[s - 8] && IsMovePinLegal<Side::Black>(board, s, s - 8)) return true;
    if (file > 0 && (board.m_aBoard[s - 9] & COLOUR_WHITE) && IsMovePinLegal<Side::Black>(board, s, s - 9)) return true;
    if (file < 7 && (board.m_aBoard[s - 7] & COLOUR_WHITE) && IsMovePinLegal<Side::Black>(board, s, s - 7)) return true;
    if (rank != 3) return false;
    // En passant of a white pawn that has just made its double step beside.
    for (const int side : {-1, 1}) {
        const int f = file + side;
        if (f < 0 || f > 7) continue;
        const int beside = SquareOf(f, 3);
        if (board.m_aBoard[beside] != WHITE_PAWN || board.m_LastMove.m_byTo != beside || board.m_LastMove.m_byFrom != beside - 16)
            continue;
        const TMove capture{uint8_t(s), uint8_t(beside - 8), 0, 0};
        return IsMovePinLegal<Side::Black>(board, s, beside - 8) && !board.DoesBlackEnPassantExposeKing(capture);
    }
    return false;
}
