// Can one piece move at all: a white piece's one-step moves, black pawn
// pushes and captures (en passant included where asked), and the free
// diagonal steps of a piece. Only the move squares and pins are looked at.
#include <cstdlib>

#include "engine/predicates/blocked_figures.h"
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "engine/predicates/piece_mobility.h"

using namespace core::detail;

namespace {

// The white piece on s may step to (s + df, dr) as its pin allows, and that
// square holds no white man.
bool IsFreeWhiteStep(const TChessboard& b, int s, int df, int dr) {
    const int f = (s & 7) + df, r = (s >> 3) + dr;
    if (!OnBoard(f, r)) return false;
    const int t = SquareOf(f, r);
    return !(b.m_aBoard[t] & COLOUR_WHITE) && IsMovePinLegal<Side::White>(b, s, t);
}

}  // namespace

bool IsWhitePieceMobile(TChessboard& board, uint8_t square) {
    const int s = square, f = s & 7, r = s >> 3;
    const uint8_t code = board.m_aBoard[s];
    switch (code) {
    case WHITE_KING: return HasWhiteKingFlightSquare(board);
    case WHITE_PAWN: {
        if (r == 7) return false;
        if (!board.m_aBoard[s + 8] && IsMovePinLegal<Side::White>(board, s, s + 8)) return true;
        for (const int side : {-1, 1})
            if (f + side >= 0 && f + side <= 7 && (board.m_aBoard[s + 8 + side] & COLOUR_BLACK) &&
                IsMovePinLegal<Side::White>(board, s, s + 8 + side))
                return true;
        return false;
    }
    case WHITE_KNIGHT: {
        if (board.IsWhitePieceFrozenByPin(uint8_t(f), uint8_t(r))) return false;
        const uint8_t cls = KnightJumpRowIndex[s];
        for (int i = 0; i < KnightJumpCounts[cls]; ++i)
            if (!(board.m_aBoard[s + KnightJumpRows[cls][i]] & COLOUR_WHITE)) return true;
        return false;
    }
    case WHITE_ROOK:
    case WHITE_QUEEN:
    case WHITE_BISHOP:
        if (code & KIND_ROOK) {
            if (IsFreeWhiteStep(board, s, -1, 0) || IsFreeWhiteStep(board, s, 1, 0) || IsFreeWhiteStep(board, s, 0, -1) ||
                IsFreeWhiteStep(board, s, 0, 1))
                return true;
            if (code == WHITE_ROOK) return false;
        }
        return IsFreeWhiteStep(board, s, -1, -1) || IsFreeWhiteStep(board, s, -1, 1) ||
               IsFreeWhiteStep(board, s, 1, -1) || IsFreeWhiteStep(board, s, 1, 1);
    default: return false;
    }
}

bool HasMobileBlackPawn(const TChessboard& board) {
    if (!board.m_aPieceCounts[PC_BP]) return false;
    for (int f = 0; f < 8; ++f)
        for (int r = 6; r >= 1; --r) {
            const int s = SquareOf(f, r);
            if (board.m_aBoard[s] != BLACK_PAWN) continue;
            if (!board.m_aBoard[s - 8] || (f > 0 && (board.m_aBoard[s - 9] & COLOUR_WHITE)) || (f < 7 && (board.m_aBoard[s - 7] & COLOUR_WHITE)))
                return true;
        }
    return false;
}

bool CanBlackPawnMoveLegally(const TChessboard& board, uint8_t square) {
    const int s = square, f = s & 7, r = s >> 3;
    if (r == 0) return false;
    if (!board.m_aBoard[s - 8] && IsMovePinLegal<Side::Black>(board, s, s - 8)) return true;
    for (const int side : {-1, 1})
        if (f + side >= 0 && f + side <= 7 && (board.m_aBoard[s - 8 + side] & COLOUR_WHITE) &&
            IsMovePinLegal<Side::Black>(board, s, s - 8 + side))
            return true;
    if (r != 3) return false;
    const TMove& last = board.m_LastMove;
    auto justDoubleStepped = [&](int p) { return board.m_aBoard[p] == WHITE_PAWN && last.m_byTo == p && last.m_byFrom == p - 16; };
    if (f > 0 && justDoubleStepped(s - 1) && IsMovePinLegal<Side::Black>(board, s, s - 9) &&
        !board.DoesBlackEnPassantExposeKing(TMove{uint8_t(s), uint8_t(s - 9), 0, 0}))
        return true;
    if (f == 7 || !justDoubleStepped(s + 1) || !IsMovePinLegal<Side::Black>(board, s, s - 7)) return false;
    return !board.DoesBlackEnPassantExposeKing(TMove{uint8_t(s), uint8_t(s - 7), 0, 0});
}

bool CanBlackPawnCaptureFromSquare(const TChessboard& board, uint8_t square) {
    const int s = square, f = s & 7;
    if (s < 8) return false;
    auto takes = [&](int t) {
        const uint8_t x = board.m_aBoard[t];
        return (x & COLOUR_WHITE) && x != WHITE_KING && IsMovePinLegal<Side::Black>(board, s, t);
    };
    if (f > 0 && takes(s - 9)) return true;
    if (f == 7) return false;
    return takes(s - 7);
}

bool CanBlackPawnCaptureWhitePiece(const TChessboard& board) {
    if (!board.m_aPieceCounts[PC_BP]) return false;
    for (int s = 8; s < 64; ++s) {
        if (board.m_aBoard[s] != BLACK_PAWN) continue;
        const int f = s & 7;
        for (const int side : {-1, 1}) {
            if (f + side < 0 || f + side > 7) continue;
            const int t = s - 8 + side;
            if ((board.m_aBoard[t] & COLOUR_WHITE) && IsMovePinLegal<Side::Black>(board, s, t)) return true;
        }
    }
    return false;
}

uint8_t CountDiagonalStepSquares(const TChessboard& b, uint8_t square) {
    const uint8_t colour = b.m_aBoard[square] & (COLOUR_WHITE | COLOUR_BLACK);
    uint8_t n = 0;
    for (const int df : {-1, 1})
        for (const int dr : {-1, 1}) {
            const int f = FileOf(square) + df, r = RankOf(square) + dr;
            if (OnBoard(f, r) && !(b.m_aBoard[SquareOf(f, r)] & colour)) ++n;
        }
    return n;
}
