// Whether the white king on a square would let a black pawn near its
// promotion run on: the king-route maps pass over such squares.
#include "engine/predicates/chessboard.h"
#include "board/geometry.h"

bool TChessboard::DoesBlackPawnEscapeKingOnSquare(uint8_t square) {
    const uint8_t wk = WhiteKingSquare(), wf = m_byWhiteKingFile, wr = m_byWhiteKingRank;
    const uint8_t atWk = m_aBoard[wk], atSquare = m_aBoard[square];
    m_aBoard[wk] = NO_PIECE;
    m_aBoard[square] = WHITE_KING;
    m_byWhiteKingFile = FileOf(square);
    m_byWhiteKingRank = RankOf(square);
    bool escapes = false;
    for (int s = 8; s < 24 && !escapes; ++s) {
        if (m_aBoard[s] != BLACK_PAWN || m_aBoard[s - 8] != NO_PIECE) continue;
        escapes = !IsSquareAttackedByWhite(FileOf(uint8_t(s - 8)), RankOf(uint8_t(s - 8)));
    }
    m_aBoard[square] = atSquare;
    m_aBoard[wk] = atWk;
    m_byWhiteKingFile = wf;
    m_byWhiteKingRank = wr;
    return escapes;
}
