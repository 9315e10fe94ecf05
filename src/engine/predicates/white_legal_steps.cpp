// Whether a white piece has a legal move at all, judged square by square
// without playing: enough to know it can step out of a line.
#include "engine/predicates/chessboard.h"
#include "board/detail/rules.h"
#include "board/geometry.h"
#include "engine/predicates/white_legal_steps.h"

using namespace core::detail;

namespace {

bool HoldsWhite(const TChessboard& b, int f, int r) { return (b.m_aBoard[SquareOf(f, r)] & COLOUR_WHITE) != 0; }

}  // namespace

bool CanWhitePieceOnSquareMoveLegally(TChessboard& board, uint8_t square) {
    const uint8_t code = board.m_aBoard[square];
    const int file = FileOf(square), rank = RankOf(square);
    switch (code) {
    case WHITE_KING:
        // The king is lifted while its steps are tested, so it does not shield the squares behind
        // it: with a black rook on a1, the king on e1 and the rank open between, f1 still counts
        // as attacked.
        return WithSquareEmptied(board, square, [&] {
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    const int f = file + df, r = rank + dr;
                    if ((df || dr) && OnBoard(f, r) && !HoldsWhite(board, f, r) &&
                        !board.IsSquareAttackedByBlack(uint8_t(f), uint8_t(r)))
                        return true;
                }
            return false;
        });
    case WHITE_PAWN: {
        // From rank 7 the square ahead would lie past the board array (56 + 8 = 64).
        if (rank == 7) return false;
        const int ahead = square + 8;
        // A double push needs no test: it requires this same empty square and keeps to the same
        // file, so a pin allows both or neither.
        if (!board.m_aBoard[ahead] && IsMovePinLegal<Side::White>(board, square, ahead)) return true;
        for (int df : {-1, 1}) {
            const int f = file + df;
            if (f < 0 || f > 7) continue;
            const int t = SquareOf(f, rank + 1);
            if ((board.m_aBoard[t] & COLOUR_BLACK) && IsMovePinLegal<Side::White>(board, square, t)) return true;
        }
        return false;
    }
    case WHITE_KNIGHT: {
        // A knight's jump always leaves the line of a pin, so one test settles every jump.
        if (board.IsWhitePieceFrozenByPin(uint8_t(file), uint8_t(rank))) return false;
        const uint8_t row = KnightJumpRowIndex[square];
        for (int i = 0; i < KnightJumpCounts[row]; ++i)
            if (!(board.m_aBoard[square + KnightJumpRows[row][i]] & COLOUR_WHITE)) return true;
        return false;
    }
    default:
        break;
    }
    if (!(code & COLOUR_WHITE) || !(code & (KIND_ROOK | KIND_BISHOP))) return false;
    // One step each way is enough, since a longer move passes over the neighbour square and stays
    // on the same line. A rook on e2 pinned by a rook on e8 to its king on e1 passes with e3,
    // while d2 fails.
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const bool straight = df == 0 || dr == 0;
            if (!(code & (straight ? KIND_ROOK : KIND_BISHOP))) continue;
            const int f = file + df, r = rank + dr;
            if (OnBoard(f, r) && !HoldsWhite(board, f, r) && IsMovePinLegal<Side::White>(board, square, SquareOf(f, r)))
                return true;
        }
    return false;
}
