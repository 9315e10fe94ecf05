// Can White put a piece on a square (normally taking what stands there)
// where Black cannot take it back, and which piece.
#include <cstdlib>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/safe_moves.h"
#include "engine/predicates/safe_occupation.h"

using namespace core::detail;

namespace {

// The white king takes on t: next to it, and t not covered by Black once the
// king has left its square.
bool KingMayTake(TChessboard& b, int t) {
    const int wk = b.WhiteKingSquare();
    return KingDistance(uint8_t(wk), uint8_t(t)) == 1 &&
           !WithSquareEmptied(b, uint8_t(wk), [&] { return b.IsSquareAttackedByBlack(FileOf(t), RankOf(t)); });
}

// The candidate on c moving to d uncovers a white line piece on the black
// king (for en passant, ep: the capture's own test).
bool UncoversCheck(TChessboard& b, int c, int d, bool ep) {
    if (ep) return DoesWhiteMoveDiscoverCheck(b, TMove{uint8_t(c), uint8_t(d), 0, 0});
    const int k = b.BlackKingSquare();
    if (!AreSquaresAligned(uint8_t(c), uint8_t(k)) || !IsPathClear(b, c, k)) return false;
    const int df = SignOf((k & 7) - (c & 7)), dr = SignOf((k >> 3) - (c >> 3));
    const int behind = FirstOccupied(b, c & 7, c >> 3, -df, -dr);
    const uint8_t mask = (df == 0 || dr == 0) ? 0x48 : 0x44;
    if (behind < 0 || (b.m_aBoard[behind] & mask) != mask) return false;
    const int mf = (d & 7) - (c & 7), mr = (d >> 3) - (c >> 3);
    return mf * dr != mr * df;
}

}  // namespace

uint8_t FindWhitePieceToOccupySquareSafely(TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out) {
    return ListWhitePiecesOccupyingSquareSafely(board, file, rank, out, 1);
}

uint8_t FindWhitePieceToOccupySquareSafelyB(TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out) {
    return ListWhitePiecesOccupyingSquareSafely(board, file, rank, out, 64);
}

uint8_t ListWhitePiecesOccupyingSquareSafely(TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out, uint8_t limit) {
    const int t = SquareOf(file, rank), wk = board.WhiteKingSquare();
    if (board.m_chWhiteChecker >= 0 && board.m_chWhiteChecker != t) {
        if (!KingMayTake(board, t)) return 0;
        *out = uint8_t(wk);
        return 1;
    }
    uint8_t candidates[64];
    uint8_t n = board.ListWhitePiecesCapturingOnSquare(file, rank, candidates);
    for (int i = 0; i < n; ++i) candidates[i] &= 63;
    if (KingMayTake(board, t)) candidates[n++] = uint8_t(wk);
    const TMove& last = board.m_LastMove;
    const bool doubleStep = board.m_aBoard[t] == BLACK_PAWN && rank == 4 && board.m_pParent && last.m_byTo == t &&
                            last.m_byFrom == t + 16 && board.IsWhiteToMove();
    if (doubleStep)
        for (const int side : {-1, 1}) {
            const int p = t + side;
            if ((side < 0 && file == 0) || (side > 0 && file == 7) || board.m_aBoard[p] != WHITE_PAWN) continue;
            if (!board.DoesWhiteMoveExposeKing(TMove{uint8_t(p), uint8_t(t + 8), 0, 0})) candidates[n++] = uint8_t(p);
        }
    uint8_t found = 0;
    for (int i = 0; i < n && found < limit; ++i) {
        const int c = candidates[i];
        const bool ep = board.m_aBoard[c] == WHITE_PAWN && RankOf(c) == rank;
        const int d = ep ? t + 8 : t;
        const uint8_t df = FileOf(d), dr = RankOf(d);
        bool safe;
        if (UncoversCheck(board, c, d, ep)) {
            // Only the black king could take back.
            safe = !IsNextToBlackKing(board, d) ||
                    WithSquareEmptied(board, uint8_t(c), [&] { return board.IsSquareAttackedByWhiteScan(df, dr); });
        } else {
            safe = WithSquareEmptied(board, uint8_t(c), [&] {
                const auto test = [&] {
                    uint8_t square;
                    return !board.FindBlackNonKingPieceCapturingOnSquare(df, dr, &square) && !IsNextToBlackKing(board, d);
                };
                return ep ? WithSquareEmptied(board, uint8_t(t), test) : test();
            });
        }
        if (safe) out[found++] = uint8_t(c);
    }
    return found;
}
