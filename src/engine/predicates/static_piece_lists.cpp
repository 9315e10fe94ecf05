// The pieces that stand still while a single white queen gives the mate:
// every man but the queen and the black king, black pawns only on a column
// of listed men; and the listed black pawns no black figure can replace.
#include "engine/predicates/chessboard.h"
#include "board/geometry.h"
#include "engine/predicates/small_position_tests.h"
#include "engine/predicates/static_piece_lists.h"

namespace {

// Some black figure (not a pawn, not the king) is among the black pieces
// that reach the square.
bool IsReachedByBlackFigure(const TChessboard& b, int square) {
    uint8_t list[32];
    const uint8_t n = b.ListBlackPiecesReachingSquare(uint8_t(FileOf(square)), uint8_t(RankOf(square)), list);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t code = b.m_aBoard[list[i] & 63];
        if (code != BLACK_PAWN && code != BLACK_KING) return true;
    }
    return false;
}

}  // namespace

void ListStaticPieceSquares(const TChessboard& board, TSquareList& statics, TSquareList& fixedPawns) {
    statics.Clear();
    fixedPawns.Clear();
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = board.m_aBoard[s];
        if (code == NO_PIECE || code == WHITE_QUEEN || code == BLACK_KING) continue;
        if (code != BLACK_PAWN) {
            statics.AddUnique(s);
            continue;
        }
        // A pawn stands still only on a column of listed men down to the
        // second rank.
        bool column = true;
        for (int below = s - 8; below >= 8 && column; below -= 8) column = statics.Contains(uint8_t(below));
        if (!column) continue;
        statics.AddUnique(s);
        if (IsSquareReachableByBlackFigure(board, FileOf(s), RankOf(s))) continue;
        if (s + 8 < 64 && board.m_aBoard[s + 8] == BLACK_PAWN && IsReachedByBlackFigure(board, s + 8)) continue;
        fixedPawns.AddUnique(s);
    }
}
