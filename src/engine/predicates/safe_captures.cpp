// The white pieces that can take the black piece on a square without Black
// winning the taker back (the list form of CanWhiteOccupySquareSafely).
#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/probes.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "board/lifted_piece.h"
#include "engine/predicates/safe_captures.h"

using namespace core::detail;

namespace {

// The white king may take on t: next to it, and Black does not cover t once
// the king has left its square.
bool CanWhiteKingTakeOn(TChessboard& b, int t) {
    const uint8_t wk = b.WhiteKingSquare();
    // The king's own square is emptied first because a line piece giving cover through it would
    // otherwise seem blocked by the king.
    return KingDistance(uint8_t(t), wk) == 1 &&
           !WithSquareEmptied(b, wk, [&] { return b.IsSquareAttackedByBlack(FileOf(t), RankOf(t)); });
}

}  // namespace

// Gathers candidates in the order ordinary capturers, king, en passant pawns, then keeps those
// that pass the retake test, in that order.
uint8_t ListWhitePiecesCapturingOnSquareSafely(TChessboard& board, uint8_t file, uint8_t rank, uint8_t* out) {
    const int t = SquareOf(file, rank);
    // While another piece gives check, taking on t with anything but the king would leave that
    // check standing.
    if (board.m_chWhiteChecker >= 0 && board.m_chWhiteChecker != t) {
        if (!CanWhiteKingTakeOn(board, t)) return 0;
        out[0] = board.WhiteKingSquare();
        return 1;
    }
    uint8_t candidates[24];
    uint8_t n = board.ListWhitePiecesCapturingOnSquare(file, rank, candidates);
    if (KingDistance(uint8_t(t), board.WhiteKingSquare()) <= 1 &&
        !WithSquareEmptied(board, board.WhiteKingSquare(), [&] { return board.IsSquareAttackedByBlack(file, rank); }))
        candidates[n++] = board.WhiteKingSquare();
    // Entries from this index on are en passant pawns, which land on t + 8 instead of t.
    const uint8_t plain = n;
    // Example: a pawn gone from 52 to 36 (e7-e5) can be taken from 35 or 37, the taker landing on
    // 44.
    if (board.m_aBoard[t] == BLACK_PAWN && rank == 4 && board.m_pParent && board.m_LastMove.m_byTo == t &&
        board.m_LastMove.m_byFrom == t + 16 && board.IsWhiteToMove()) {
        for (const int side : {-1, 1}) {
            const int c = t + side;
            // Without the file bounds, t - 1 on the a-file would wrap to the h-file one rank
            // lower.
            if (file + side < 0 || file + side > 7 || board.m_aBoard[c] != WHITE_PAWN) continue;
            if (!board.DoesWhiteMoveExposeKing(TMove{uint8_t(c), uint8_t(t + 8), 0, 0})) candidates[n++] = uint8_t(c);
        }
    }
    uint8_t accepted = 0;
    for (uint8_t i = 0; i < n; ++i) {
        const int c = candidates[i] & 63;
        const bool enPassant = i >= plain;
        const int l = enPassant ? t + 8 : t;
        bool ok;
        // A taker that uncovers a line is judged only against the black king; other retakers are
        // not looked at.
        if (DoesWhiteMoveUncoverLine(board, c, l)) {
            ok = !IsNextToBlackKing(board, l) ||
                 WithPieceLifted(board, uint8_t(c), [&] { return board.IsSquareAttackedByWhiteScan(FileOf(l), RankOf(l)); });
        } else {
            TLiftedPiece taker(board, uint8_t(c));
            uint8_t found;
            // En passant also removes the pawn on t, so lines through both t and c are open for
            // the retake.
            const bool retakes =
                enPassant ? WithPieceLifted(board, uint8_t(t),
                                            [&] { return board.FindBlackNonKingPieceCapturingOnSquare(FileOf(l), RankOf(l), &found); })
                          : board.FindBlackNonKingPieceCapturingOnSquare(FileOf(l), RankOf(l), &found);
            ok = !retakes && !IsNextToBlackKing(board, l);
        }
        if (ok) out[accepted++] = candidates[i];
    }
    return accepted;
}
