// White's moves handed out one piece at a time, Black's move list in the
// order the short searches build it, and White's captures onto one square.
#include <cstdlib>

#include "board/chess_exception.h"
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/detail/side_traits.h"
#include "engine/predicates/incremental_generation.h"

using namespace core::detail;

bool GenerateNextWhitePieceMoves(const TChessboard& b, TMove* moves, uint8_t& count, uint8_t& cursor) {
    if (b.m_chWhiteChecker >= 0) {
        count = static_cast<uint8_t>(count + b.GenerateWhiteCheckEvasions(moves));
        return false;
    }
    for (int s = cursor; s < 64; ++s) {
        if (!(b.m_aBoard[s] & COLOUR_WHITE)) continue;
        const uint8_t n = b.GenerateWhitePieceMoves(static_cast<uint8_t>(s), moves);
        if (n) {
            count = n;
            cursor = static_cast<uint8_t>(s + 1);
            return true;
        }
    }
    return false;
}

uint8_t GenerateBlackMoveList(const TChessboard& board, TMove* moves) {
    if (board.m_chBlackChecker >= 0) return board.GenerateBlackCheckEvasions(moves);
    unsigned n = 0;
    for (int s = 0; s < 64; ++s)
        if (board.m_aBoard[s] & COLOUR_BLACK) n += board.GenerateBlackPieceMoves(static_cast<uint8_t>(s), moves + n);
    if (board.m_byOneColorPlay & 3) {
        const uint8_t k = board.BlackKingSquare();
        // The pass; its score byte is the list owner's.
        moves[n].m_byFrom = k;
        moves[n].m_byTo = k;
        moves[n].m_byPromotion = 0;
        ++n;
    }
    return static_cast<uint8_t>(n);
}

uint8_t GenerateWhiteMoveList(const TChessboard& b, TMove* moves) {
    if (b.m_chWhiteChecker >= 0) return b.GenerateWhiteCheckEvasions(moves);
    unsigned n = 0;
    for (int s = 0; s < 64; ++s) {
        if (!(b.m_aBoard[s] & COLOUR_WHITE)) continue;
        // Room for one more piece's moves in a list of 256 (see kTooManyMovesText).
        if (n + 32 > 256) throw ChessException(kTooManyMovesText);
        n += b.GenerateWhitePieceMoves(static_cast<uint8_t>(s), moves + n);
    }
    return static_cast<uint8_t>(n);
}

uint8_t GenerateLegalBlackMoves(TChessboard& board, TMove* moves) {
    return board.FilterLegalBlackMoves(moves, GenerateBlackMoveList(board, moves));
}

namespace {

// White's pseudo-legal captures onto t (no pin test; the king is listed next
// to a defended target too): pawns, en passant, then the pieces in the order
// of the scanning form or, with Tracked, of the tracked squares. Only from,
// to and promotion are written.
template <bool Tracked>
uint8_t WhiteCapturesOnSquare(const TChessboard& b, TMove* moves, uint8_t t) {
    const int f = FileOf(t), r = RankOf(t);
    uint8_t n = 0;
    const auto add = [&](int from, int to, uint8_t promotion) {
        moves[n].m_byFrom = static_cast<uint8_t>(from);
        moves[n].m_byTo = static_cast<uint8_t>(to);
        moves[n].m_byPromotion = promotion;
        ++n;
    };
    if (r >= 2 && b.m_aPieceCounts[PC_WP]) {
        for (const int df : {-1, 1}) {
            if (!OnBoard(f + df, r - 1) || b.m_aBoard[SquareOf(f + df, r - 1)] != WHITE_PAWN) continue;
            const int from = SquareOf(f + df, r - 1);
            if (r == 7)
                for (const uint8_t kind : {KIND_QUEEN, KIND_KNIGHT, KIND_ROOK, KIND_BISHOP}) add(from, t, kind);
            else
                add(from, t, 0);
        }
    }
    // En passant: the pawn on t has just come from t + 16; the capture lands
    // on the square behind it.
    if (r == 4 && b.m_aBoard[t] == BLACK_PAWN && b.m_pParent && b.m_LastMove.m_byTo == t &&
        b.m_LastMove.m_byFrom == t + 16) {
        for (const int df : {-1, 1})
            if (OnBoard(f + df, r) && b.m_aBoard[t + df] == WHITE_PAWN) add(t + df, t + 8, 0);
    }
    // A tracked line piece takes when nothing stands between it and t.
    const auto lineTakes = [&](uint8_t s, bool straight, bool diagonal) {
        if (s > 63 || s == t) return false;
        return IsOnSliderLine(int(s & 7) - f, int(s >> 3) - r, straight, diagonal) && IsPathClear(b, s, t);
    };
    const int knights = b.m_aPieceCounts[PC_WN];
    if constexpr (Tracked) {
        for (int i = 0; i < knights && i < 2; ++i) {
            const uint8_t s = b.m_aWhiteKnightSquares[i];
            if (s > 63) continue;
            const int adf = std::abs(int(s & 7) - f), adr = std::abs(int(s >> 3) - r);
            if (adf * adr == 2) add(s, t, 0);
        }
        if (b.m_aPieceCounts[PC_WQ] && lineTakes(b.m_byWhiteQueenSquare, true, true)) add(b.m_byWhiteQueenSquare, t, 0);
        for (int i = 0; i < b.m_aPieceCounts[PC_WR] && i < 2; ++i)
            if (lineTakes(b.m_aWhiteRookSquares[i], true, false)) add(b.m_aWhiteRookSquares[i], t, 0);
        for (int i = 0; i < b.m_aPieceCounts[PC_WB] && i < 2; ++i)
            if (lineTakes(b.m_aWhiteBishopSquares[i], false, true)) add(b.m_aWhiteBishopSquares[i], t, 0);
    } else {
        if (knights) {
            const uint8_t cls = KnightJumpRowIndex[t];
            for (int i = 0; i < KnightJumpCounts[cls]; ++i) {
                const int s = t + KnightJumpRows[cls][i];
                if (b.m_aBoard[s] == WHITE_KNIGHT) add(s, t, 0);
            }
        }
        // The first man on each ray, taken when it moves along that ray.
        const auto rays = [&](const int (&dirs)[4][2], uint8_t mask) {
            for (const auto& d : dirs) {
                const int s = FirstOccupied(b, f, r, d[0], d[1]);
                if (s >= 0 && (b.m_aBoard[s] & mask) == mask) add(s, t, 0);
            }
        };
        static constexpr int kDiagonals[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};  // UR DR DL UL
        static constexpr int kLines[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};         // right left up down
        if (HasDiagonalSliders<Side::White>(b)) rays(kDiagonals, WHITE_BISHOP);
        if (HasStraightSliders<Side::White>(b)) rays(kLines, WHITE_ROOK);
    }
    if (IsAdjacentOrSame(b.m_byWhiteKingFile, b.m_byWhiteKingRank, f, r)) add(b.WhiteKingSquare(), t, 0);
    return n;
}

}  // namespace

uint8_t GenerateWhiteCapturesOnSquare(const TChessboard& board, TMove* moves, uint8_t square) {
    return WhiteCapturesOnSquare<false>(board, moves, square);
}

uint8_t GenerateWhiteCapturesOnSquareTracked(const TChessboard& board, TMove* moves, uint8_t square) {
    return WhiteCapturesOnSquare<true>(board, moves, square);
}
