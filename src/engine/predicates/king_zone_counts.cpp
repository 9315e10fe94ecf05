// Counts around the black king (free squares two steps away, black men and
// white pawns in boxes, advanced black pawns) and the test whether a white
// piece bears on the king's neighbourhood: cheap measures of confinement.
#include <algorithm>
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/king_zone_counts.h"

using namespace core::detail;

namespace {

// Calls fn(square) for the squares of the box of radius n around (f, r),
// clipped to the board, from the top rank down and each rank from the left.
template <class Fn>
void ForEachBoxSquare(int f, int r, int n, Fn&& fn) {
    for (int rr = std::min(7, r + n); rr >= std::max(0, r - n); --rr)
        for (int ff = std::max(0, f - n); ff <= std::min(7, f + n); ++ff) fn(SquareOf(ff, rr));
}

}  // namespace

uint8_t CountFreeSquaresTwoFromBlackKing(TChessboard& board) {
    const int f = board.m_byBlackKingFile, r = board.m_byBlackKingRank;
    return WithSquareEmptied(board, board.BlackKingSquare(), [&] {
        uint8_t n = 0;
        auto count = [&](int ff, int rr) {
            if (OnBoard(ff, rr) && !(board.m_aBoard[SquareOf(ff, rr)] & COLOUR_BLACK) &&
                !board.IsSquareAttackedByWhite(uint8_t(ff), uint8_t(rr)))
                ++n;
        };
        for (int i = -2; i <= 2; ++i) {
            count(f + i, r + 2);
            count(f + i, r - 2);
        }
        for (int dr = -1; dr <= 1; ++dr) {
            count(f + 2, r + dr);
            count(f - 2, r + dr);
        }
        return n;
    });
}

uint8_t CountBlackFiguresNearBlackKing(const TChessboard& board, uint8_t square) {
    uint8_t n = 0;
    ForEachBoxSquare(board.m_byBlackKingFile, board.m_byBlackKingRank, 2, [&](int s) {
        if (board.m_aBoard[s] <= BLACK_PAWN) return;
        if (s == square && board.IsSquareAttackedByWhite(FileOf(s), RankOf(s))) return;
        ++n;
    });
    return n;
}

uint8_t CountBlackPiecesNearBlackKing(const TChessboard& board) {
    uint8_t n = 0;
    ForEachBoxSquare(board.m_byBlackKingFile, board.m_byBlackKingRank, 2, [&](int s) {
        if (board.m_aBoard[s] & COLOUR_BLACK) ++n;
    });
    return uint8_t(n - 1);  // the king itself
}

uint8_t CountWhitePawnsInWideBlackKingZone(const TChessboard& board) {
    const int f = board.m_byBlackKingFile, r = board.m_byBlackKingRank;
    uint8_t n = 0;
    for (int rr = std::max(1, r - 3); rr <= std::min(6, r + 1); ++rr)
        for (int ff = std::max(0, f - 3); ff <= std::min(7, f + 3); ++ff)
            if (board.m_aBoard[SquareOf(ff, rr)] == WHITE_PAWN) ++n;
    return n;
}

bool DoesWhitePieceBearOnBlackKingZone(const TChessboard& board, uint8_t file, uint8_t rank) {
    const uint8_t code = board.m_aBoard[SquareOf(file, rank)];
    if (!(code & COLOUR_WHITE)) return false;
    const int kf = board.m_byBlackKingFile, kr = board.m_byBlackKingRank;
    const int df = std::abs(file - kf), dr = std::abs(rank - kr);
    if (code == WHITE_PAWN) return kr >= rank && kr <= rank + 2 && df <= 2;
    if (code == WHITE_KNIGHT) return std::max(df, dr) <= 3 && df + dr <= 5;
    if (code & KIND_ROOK) {
        if (df <= 1 && dr <= 1) return true;
        // Along its file towards the king's rank, or along its rank towards
        // the king's file, until a man blocks the way.
        const bool alongFile = df <= 1;
        if (alongFile || dr <= 1) {
            const int sf = alongFile ? 0 : SignOf(kf - file), sr = alongFile ? SignOf(kr - rank) : 0;
            for (int f = file + sf, r = rank + sr; OnBoard(f, r); f += sf, r += sr) {
                if (alongFile ? std::abs(r - kr) <= 1 : std::abs(f - kf) <= 1) return true;
                if (board.m_aBoard[SquareOf(f, r)]) break;
            }
        }
    }
    // A queen whose rook walk found nothing is looked at as a bishop too.
    if (!(code & KIND_BISHOP)) return false;
    if (df == 0) return dr <= 2;
    if (dr == 0) return df <= 2;
    if (std::abs(df - dr) > 2) return false;
    if (std::max(df, dr) <= 2) return true;
    const int sf = SignOf(kf - file), sr = SignOf(kr - rank);
    for (int f = file + sf, r = rank + sr; OnBoard(f, r); f += sf, r += sr) {
        if (std::abs(f - kf) <= 1 && std::abs(r - kr) <= 1) return true;
        if (board.m_aBoard[SquareOf(f, r)]) break;
    }
    return false;
}

uint8_t CountAdvancedBlackPawns(const TChessboard& board, uint8_t n) {
    uint8_t count = 0;
    for (int s = 8; s < 8 * (n + 1) && s < 64; ++s)
        if (board.m_aBoard[s] == BLACK_PAWN) ++count;
    return count;
}
