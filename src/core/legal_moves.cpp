/*
 * Fills the caller's array with one side's legal moves by filtering generated moves in place and
 * copying the survivors out. A side in check gets its evasions as one batch; otherwise the board
 * is walked from square 0 to 63, so moves come grouped by origin square.
 */
#include "core/legal_moves.h"

uint8_t CollectLegalWhiteMoves(TChessboard& board, TMove* out) {
    unsigned n = 0;
    // Relies on the checker field being current: a negative value means no check and selects the
    // piece-by-piece path.
    if (board.m_chWhiteChecker >= 0) {
        TMove buffer[MAX_MOVES];
        const uint8_t count = board.GenerateWhiteCheckEvasions(buffer);
        const uint8_t legal = board.FilterLegalWhiteMoves(buffer, count);
        for (unsigned i = 0; i < legal; ++i) out[i] = buffer[i];
        return legal;
    }
    for (int sq = 0; sq < 64; ++sq) {
        if (!(board.m_aBoard[sq] & COLOUR_WHITE)) continue;
        TMove buffer[32];
        const uint8_t count = board.GenerateWhitePieceMoves(static_cast<uint8_t>(sq), buffer);
        const uint8_t legal = board.FilterLegalWhiteMoves(buffer, count);
        // Moves beyond MAX_MOVES are dropped silently, so `out` needs room for MAX_MOVES entries
        // and no more.
        for (unsigned i = 0; i < legal && n < MAX_MOVES; ++i) out[n++] = buffer[i];
    }
    return static_cast<uint8_t>(n);
}

uint8_t CollectLegalBlackMoves(TChessboard& board, TMove* out) {
    unsigned n = 0;
    if (board.m_chBlackChecker >= 0) {
        TMove buffer[MAX_MOVES];
        const uint8_t count = board.GenerateBlackCheckEvasions(buffer);
        const uint8_t legal = board.FilterLegalBlackMoves(buffer, count);
        for (unsigned i = 0; i < legal; ++i) out[i] = buffer[i];
        return legal;
    }
    // Unlike GenerateBlackMoveList, this adds no pass in one-colour play, so 0 means Black has no
    // legal move.
    for (int sq = 0; sq < 64; ++sq) {
        if (!(board.m_aBoard[sq] & COLOUR_BLACK)) continue;
        TMove buffer[32];
        const uint8_t count = board.GenerateBlackPieceMoves(static_cast<uint8_t>(sq), buffer);
        const uint8_t legal = board.FilterLegalBlackMoves(buffer, count);
        for (unsigned i = 0; i < legal && n < MAX_MOVES; ++i) out[n++] = buffer[i];
    }
    return static_cast<uint8_t>(n);
}

uint8_t CollectLegalMoves(TChessboard& board, TMove* out) {
    return board.IsWhiteToMove() ? CollectLegalWhiteMoves(board, out) : CollectLegalBlackMoves(board, out);
}
