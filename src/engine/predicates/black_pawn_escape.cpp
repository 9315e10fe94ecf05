// Whether the white king on a square would let a black pawn near its
// promotion run on: the king-route maps pass over such squares.
#include "engine/predicates/black_pawn_escape.h"
#include "engine/predicates/chessboard.h"
#include "board/geometry.h"

bool DoesBlackPawnEscapeKingOnSquare(TChessboard& board, uint8_t square) {
    const uint8_t wk = board.WhiteKingSquare(), wf = board.m_byWhiteKingFile, wr = board.m_byWhiteKingRank;
    const uint8_t atWk = board.m_aBoard[wk], atSquare = board.m_aBoard[square];
    board.m_aBoard[wk] = NO_PIECE;
    board.m_aBoard[square] = WHITE_KING;
    board.m_byWhiteKingFile = FileOf(square);
    board.m_byWhiteKingRank = RankOf(square);
    bool escapes = false;
    for (int s = 8; s < 24 && !escapes; ++s) {
        if (board.m_aBoard[s] != BLACK_PAWN || board.m_aBoard[s - 8] != NO_PIECE) continue;
        escapes = !board.IsSquareAttackedByWhite(FileOf(uint8_t(s - 8)), RankOf(uint8_t(s - 8)));
    }
    board.m_aBoard[square] = atSquare;
    board.m_aBoard[wk] = atWk;
    board.m_byWhiteKingFile = wf;
    board.m_byWhiteKingRank = wr;
    return escapes;
}
