// Lines the last move made or opened, as the reply ordering reads them after
// a black reply: did the reply pin a white man against the white king (and
// can that man be held), is a square covered by a white man other than the
// king, and which held line piece stands behind the square the last move
// left. Reads only: a man lifted for a question is put back.
#include <cstdlib>

#include "engine/predicates/black_defence.h"
#include "engine/predicates/chessboard.h"
#include "board/lifted_piece.h"
#include "board/detail/rules.h"
#include "engine/predicates/last_move_lines.h"
#include "engine/predicates/white_guard_tests.h"

using namespace core::detail;

namespace {

bool IsBlack(uint8_t code) { return (code & COLOUR_BLACK) != 0; }
bool IsWhite(uint8_t code) { return (code & COLOUR_WHITE) != 0; }
bool IsEdgeSquare(int s) { return (s & 7) == 0 || (s & 7) == 7 || (s >> 3) == 0 || (s >> 3) == 7; }

// A rook or queen of the colour for a straight line, a bishop or queen for
// a diagonal one.
bool IsLineMan(uint8_t code, uint8_t colour, bool straight) {
    const uint8_t mask = uint8_t(colour | (straight ? KIND_ROOK : KIND_BISHOP));
    return (code & mask) == mask;
}

// A pinned white pawn matters only where the pin takes a move from it: the
// squares on the rank above the pawn (its file, and the diagonal ones that
// are on the board).
bool DoesPawnPinMatter(const TChessboard& b, int p, int t) {
    const int pf = p & 7, pr = p >> 3;
    if (pr >= 7) return false;
    auto blackOnDiagonal = [&](bool exceptPinner) {
        for (const int side : {-1, 1}) {
            if (!OnBoard(pf + side, pr + 1)) continue;
            const int s = SquareOf(pf + side, pr + 1);
            if (IsBlack(b.m_aBoard[s]) && !(exceptPinner && s == t)) return true;
        }
        return false;
    };
    if (pf == (t & 7)) return blackOnDiagonal(false);
    if (b.m_aBoard[p + 8] == NO_PIECE) return true;
    if (pr == (t >> 3)) return blackOnDiagonal(false);
    return blackOnDiagonal(true);
}

template <bool withPawnRule>
uint8_t TestLastMoveLineToWhiteKing(TChessboard& b) {
    const int t = b.m_LastMove.m_byTo, wk = b.WhiteKingSquare();
    if (!AreSquaresAligned(uint8_t(t), uint8_t(wk))) return 0;
    const bool straight = (t & 7) == (wk & 7) || (t >> 3) == (wk >> 3);
    if (!IsLineMan(b.m_aBoard[t], COLOUR_BLACK, straight)) return 0;
    const int p = FirstOccupied(b, t & 7, t >> 3, SignOf((wk & 7) - (t & 7)), SignOf((wk >> 3) - (t >> 3)));
    if (p < 0 || p == wk) return 0;
    const uint8_t man = b.m_aBoard[p];
    if (!IsWhite(man) || IsLineMan(man, COLOUR_WHITE, straight) || !IsPathClear(b, p, wk)) return 0;
    if (man == WHITE_PAWN) {
        if constexpr (!withPawnRule) return 0;
        else if (!DoesPawnPinMatter(b, p, t)) return 0;
    }
    const uint8_t pf = FileOf(p), pr = RankOf(p);
    if (IsSquareCoveredForBlackKing(b, pf, pr)) return 1;
    uint8_t reachers[40];
    const uint8_t n = b.ListBlackPiecesReachingSquare(pf, pr, reachers);
    const int d = KingDistance(uint8_t(p), uint8_t(wk));
    if (d <= 1 && n <= 1) return 1;
    if (d == 2 && n == 1) return CanWhiteMoveToGuardSquare(b, pf, pr) ? 1 : 2;
    return HasWhiteMoveToSquare(b, pf, pr) ? 1 : 2;
}

bool SeesFrom(const TChessboard& b, uint8_t from, int s, bool straight, bool diagonal) {
    if (from > 63 || from == s) return false;
    if (!IsOnSliderLine((from & 7) - (s & 7), (from >> 3) - (s >> 3), straight, diagonal)) return false;
    return IsPathClear(b, from, s);
}

}  // namespace

uint8_t TestLastMoveLineToWhiteKingA(TChessboard& board) { return TestLastMoveLineToWhiteKing<true>(board); }
uint8_t TestLastMoveLineToWhiteKingB(TChessboard& board) { return TestLastMoveLineToWhiteKing<false>(board); }

bool IsSquareCoveredForBlackKing(const TChessboard& board, uint8_t file, uint8_t rank) {
    const int s = SquareOf(file, rank);
    if (rank >= 2 && ((file > 0 && board.m_aBoard[s - 9] == WHITE_PAWN) || (file < 7 && board.m_aBoard[s - 7] == WHITE_PAWN)))
        return true;
    const uint8_t* pc = board.m_aPieceCounts;
    if (pc[PC_WN]) {
        const int8_t* row = KnightJumpRows[KnightJumpRowIndex[s]];
        for (int i = 0; i < 8; ++i)
            if (board.m_aBoard[s + row[i]] == WHITE_KNIGHT) return true;
    }
    if (board.m_bPieceSquaresTracked) {
        if (pc[PC_WQ] && SeesFrom(board, board.m_byWhiteQueenSquare, s, true, true)) return true;
        for (int i = 0; i < pc[PC_WR] && i < 2; ++i)
            if (SeesFrom(board, board.m_aWhiteRookSquares[i], s, true, false)) return true;
        for (int i = 0; i < pc[PC_WB] && i < 2; ++i)
            if (SeesFrom(board, board.m_aWhiteBishopSquares[i], s, false, true)) return true;
        return false;
    }
    auto ray = [&](int df, int dr, uint8_t mask) {
        const int q = FirstOccupied(board, file, rank, df, dr);
        return q >= 0 && (board.m_aBoard[q] & mask) == mask;
    };
    if (pc[PC_WB] + pc[PC_WQ] && (ray(1, 1, 0x44) || ray(1, -1, 0x44) || ray(-1, 1, 0x44) || ray(-1, -1, 0x44)))
        return true;
    if (pc[PC_WR] + pc[PC_WQ] && (ray(0, -1, 0x48) || ray(0, 1, 0x48) || ray(-1, 0, 0x48) || ray(1, 0, 0x48)))
        return true;
    return false;
}

uint8_t TestLineFromLastMoveSource(TChessboard& board, uint8_t file, uint8_t rank) {
    const int f = board.m_LastMove.m_byFrom, g = SquareOf(file, rank);
    const int df = SignOf((f & 7) - int(file)), dr = SignOf((f >> 3) - int(rank));
    if (df == 0 && dr == 0) return NO_SQUARE;
    const int p = FirstOccupied(board, f & 7, f >> 3, df, dr);
    if (p < 0) return NO_SQUARE;
    const bool straight = df == 0 || dr == 0;
    const uint8_t pf = FileOf(p), pr = RankOf(p);
    const bool blackMoved = IsBlack(board.m_aBoard[board.m_LastMove.m_byTo]);
    const uint8_t colour = blackMoved ? COLOUR_BLACK : COLOUR_WHITE;
    if (!IsLineMan(board.m_aBoard[p], colour, straight)) return NO_SQUARE;

    // The pin question, skipped where no pin is possible: the own king on
    // the walked line, or an edge square with nothing beyond it.
    const int k = blackMoved ? board.BlackKingSquare() : board.WhiteKingSquare();
    const int kf = k & 7, kr = k >> 3;
    if (AreSquaresAligned(uint8_t(p), uint8_t(k))) {
        const bool kingOnWalkedLine = (pr - (f >> 3)) * (pf - kf) == (pf - (f & 7)) * (pr - kr);
        bool ask = !kingOnWalkedLine;
        if (ask && IsEdgeSquare(p)) {
            const bool sharesEdgeFile = pf == kf && (pf == 0 || pf == 7);
            const bool sharesEdgeRank = pr == kr && (pr == 0 || pr == 7);
            ask = IsEdgeSquare(k) && (sharesEdgeFile || sharesEdgeRank);
        }
        if (ask && (blackMoved ? board.IsPinnedToBlackKing(pf, pr) : board.IsPinnedToWhiteKing(pf, pr))) return NO_SQUARE;
    }
    uint8_t found;
    if (blackMoved) {
        if (WithSquareEmptied(board, uint8_t(g), [&] { return board.FindBlackNonKingPieceCapturingOnSquare(pf, pr, &found); }))
            return uint8_t(p);
        uint8_t list[40];
        if (KingDistance(uint8_t(p), uint8_t(k)) <= 1 && board.ListWhiteAttackersOfSquareFlagged(pf, pr, list) <= 1)
            return uint8_t(p);
        return NO_SQUARE;
    }
    const bool held = board.m_aBoard[g] ? WithPieceLifted(board, uint8_t(g), [&] {
        return board.FindWhiteNonKingPieceCapturingOnSquare(pf, pr, &found);
    })
                                  : board.FindWhiteNonKingPieceCapturingOnSquare(pf, pr, &found);
    if (held) return uint8_t(p);
    uint8_t list[40];
    if (KingDistance(uint8_t(p), uint8_t(k)) <= 1 && board.ListBlackPiecesCapturingOnSquareMarkPinned(pf, pr, list) <= 1)
        return uint8_t(p);
    return NO_SQUARE;
}
