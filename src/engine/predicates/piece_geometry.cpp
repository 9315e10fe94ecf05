// What one piece can do by its movement rules on the board as it stands:
// attack patterns, moves by the rules alone, pins that freeze a piece, the
// step pin rule of both colours and the count of Black's pawn moves.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "board/geometry.h"
#include "engine/predicates/piece_geometry.h"

using namespace core::detail;

namespace {

// The squares strictly between two squares of one line are empty.
bool IsLineClear(const TChessboard& b, int a, int c) { return IsPathClear(b, a, c); }

// The piece code moves along the line from a to c (a == c counts for the
// line pieces: nothing lies between).
bool SlidesTo(const TChessboard& b, uint8_t code, int a, int c) {
    const int adf = std::abs((a & 7) - (c & 7)), adr = std::abs((a >> 3) - (c >> 3));
    const bool straight = adf == 0 || adr == 0, diagonal = adf == adr;
    const bool fits = ((code & KIND_ROOK) && straight) || ((code & KIND_BISHOP) && diagonal);
    return fits && IsLineClear(b, a, c);
}

// The step pin rule of side S: may the piece on s leave it in (df, dr)?
template <Side S>
bool IsStepBlockedByPin(const TChessboard& b, int s, int df, int dr) {
    using T = SideTraits<S>;
    const int kf = b.*T::kKingFile, kr = b.*T::kKingRank, k = SquareOf(kf, kr);
    if (!AreSquaresAligned(uint8_t(s), uint8_t(k))) return false;
    const int sf = s & 7, sr = s >> 3;
    if (IsEdgeSquare(s)) {
        // A man on the edge can only be pinned along that edge, with its
        // king on the same edge line.
        bool kingOnEdge;
        if constexpr (S == Side::Black) kingOnEdge = IsBlackKingOnEdge(b);
        else kingOnEdge = IsEdgeSquare(k);
        const bool edgeFile = sf == kf && (sf == 0 || sf == 7);
        const bool edgeRank = sr == kr && (sr == 0 || sr == 7);
        if (!(kingOnEdge && (edgeFile || edgeRank))) return false;
    }
    // Along the line through the king the pin holds nothing.
    if (df * (sr - kr) == dr * (sf - kf)) return false;
    return IsPinnedToKing<S>(b, sf, sr);
}

}  // namespace

bool DoesPieceAttackSquare(const TChessboard& board, uint8_t target, uint8_t from) {
    const uint8_t code = board.m_aBoard[from];
    const int df = (target & 7) - (from & 7), dr = (target >> 3) - (from >> 3);
    const int adf = std::abs(df), adr = std::abs(dr);
    switch (code & KIND_MASK) {
    case KIND_KING: return adf <= 1 && adr <= 1;
    case KIND_PAWN: return adf == 1 && dr == ((code & COLOUR_WHITE) ? 1 : -1);
    case KIND_BISHOP:
    case KIND_ROOK:
    case KIND_QUEEN: return SlidesTo(board, code, from, target);
    case KIND_KNIGHT: return adf * adr == 2;
    default: return false;
    }
}

bool DoesPieceAttackSquareWithSquareLifted(TChessboard& board, uint8_t target, uint8_t from, uint8_t emptied) {
    return WithSquareEmptied(board, emptied, [&] { return DoesPieceAttackSquare(board, target, from); });
}

bool CanPieceMakeMove(const TChessboard& b, const TMove& move) {
    const int a = move.m_byFrom, c = move.m_byTo;
    if (a == c) return (b.m_byOneColorPlay & 3) != 0;
    const uint8_t code = b.m_aBoard[a];
    const int df = (c & 7) - (a & 7), dr = (c >> 3) - (a >> 3);
    const int adf = std::abs(df), adr = std::abs(dr);
    switch (code & KIND_MASK) {
    case KIND_KING: {
        if (adf <= 1 && adr <= 1) return true;
        // Castling by the squares: rights and attacked squares are not asked.
        const bool white = (code & COLOUR_WHITE) != 0;
        const int home = white ? 4 : 60;
        if (a != home || dr != 0 || adf != 2) return false;
        const uint8_t rook = white ? WHITE_ROOK : BLACK_ROOK;
        if (df > 0) return b.m_aBoard[home + 3] == rook && !b.m_aBoard[home + 1] && !b.m_aBoard[home + 2];
        return b.m_aBoard[home - 4] == rook && !b.m_aBoard[home - 1] && !b.m_aBoard[home - 2] && !b.m_aBoard[home - 3];
    }
    case KIND_PAWN: {
        const bool white = (code & COLOUR_WHITE) != 0;
        const int forward = white ? 1 : -1, rank = a >> 3;
        if (rank == 0 || rank == 7 || adf > 1) return false;
        if (adf == 0) {
            if (dr == forward) return !b.m_aBoard[c];
            const int start = white ? 1 : 6;
            return dr == 2 * forward && rank == start && !b.m_aBoard[c] && !b.m_aBoard[a + 8 * forward];
        }
        if (dr != forward) return false;
        if (b.m_aBoard[c]) return true;
        // En passant: the enemy pawn beside `a` has just double-stepped past c.
        if (!b.m_pParent) return false;
        const TMove& last = b.m_LastMove;
        const uint8_t enemyPawn = white ? BLACK_PAWN : WHITE_PAWN;
        const int victim = c - 8 * forward;
        return last.m_byTo == victim && int(last.m_byFrom) == victim + 16 * forward &&
               b.m_aBoard[victim] == enemyPawn;
    }
    case KIND_BISHOP:
    case KIND_ROOK:
    case KIND_QUEEN: return SlidesTo(b, code, a, c);
    case KIND_KNIGHT: return adf * adr == 2;
    default: return false;
    }
}

bool CanWhitePieceMoveToSquare(const TChessboard& board, uint8_t from, uint8_t to) {
    if (board.m_aBoard[to] & COLOUR_WHITE) return false;
    const uint8_t code = board.m_aBoard[from];
    if (code == WHITE_KNIGHT) {
        const int adf = std::abs((to & 7) - (from & 7)), adr = std::abs((to >> 3) - (from >> 3));
        return adf * adr == 2 && !board.IsWhitePieceFrozenByPin(FileOf(from), RankOf(from));
    }
    if (code != WHITE_BISHOP && code != WHITE_ROOK && code != WHITE_QUEEN) return false;
    return SlidesTo(board, code, from, to) && IsMovePinLegal<Side::White>(board, from, to);
}

uint8_t CountLegalBlackPawnMovesFrom(const TChessboard& board, uint8_t file, uint8_t rank) {
    const int s = SquareOf(file, rank);
    if (rank == 0) return 0;
    uint8_t n = 0;
    const int below = s - 8;
    if (!board.m_aBoard[below] && IsMovePinLegal<Side::Black>(board, s, below)) {
        if (rank == 6) n += (!board.m_aBoard[below - 8]) ? 2 : 1;
        else n += rank == 1 ? 4 : 1;
    }
    for (const int side : {-1, 1}) {
        const int f = file + side;
        if (f < 0 || f > 7) continue;
        const int t = below + side;
        if ((board.m_aBoard[t] & COLOUR_WHITE) && IsMovePinLegal<Side::Black>(board, s, t)) n += rank == 1 ? 4 : 1;
    }
    return n;
}

uint8_t CountLegalBlackPawnMoves(TChessboard& board) {
    if (board.m_chBlackChecker == SEVERAL_SQUARES) return 0;
    if (board.m_chBlackChecker >= 0) {
        TMove moves[kMoveRoom];
        const uint8_t n = board.FilterLegalBlackMoves(moves, board.GenerateBlackCheckEvasions(moves));
        uint8_t count = 0;
        for (int i = 0; i < n; ++i) count += board.m_aBoard[moves[i].m_byFrom] == BLACK_PAWN;
        return count;
    }
    unsigned n = 0;
    for (int s = 8; s < 56; ++s)
        if (board.m_aBoard[s] == BLACK_PAWN) n += CountLegalBlackPawnMovesFrom(board, FileOf(s), RankOf(s));
    return uint8_t(n);
}

uint8_t FindFirstBlackPieceOnLongDiagonal(const uint8_t* board, uint8_t square) {
    const bool main = FileOf(square) == RankOf(square);
    for (int i = 0; i < 8; ++i) {
        const int s = main ? i * 9 : 7 + i * 7;
        if (board[s] & COLOUR_BLACK) return uint8_t(s);
    }
    return NO_SQUARE;
}

bool IsBlackStepBlockedByPin(const TChessboard& board, uint8_t square, int8_t df, int8_t dr) {
    return IsStepBlockedByPin<Side::Black>(board, square, df, dr);
}
bool IsWhiteStepBlockedByPin(const TChessboard& board, uint8_t square, int8_t df, int8_t dr) {
    return IsStepBlockedByPin<Side::White>(board, square, df, dr);
}
