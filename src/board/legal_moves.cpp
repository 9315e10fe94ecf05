#include "board/legal_moves.h"

#include "board/chess_exception.h"
#include "board/detail/side_traits.h"

using namespace core::detail;

namespace {

// Side S's legal moves: its filtered check evasions when in check, otherwise
// every piece's filtered moves, square by square, up to MAX_MOVES.
template <Side S>
uint8_t CollectLegal(TChessboard& board, TMove* out) {
    using T = SideTraits<S>;
    constexpr bool white = S == Side::White;
    auto filter = [&](TMove* moves, uint8_t count) {
        return white ? board.FilterLegalWhiteMoves(moves, count) : board.FilterLegalBlackMoves(moves, count);
    };
    unsigned n = 0;
    if (board.*T::kChecker >= 0) {
        TMove buffer[MAX_MOVES];
        const uint8_t count =
            white ? board.GenerateWhiteCheckEvasions(buffer) : board.GenerateBlackCheckEvasions(buffer);
        const uint8_t legal = filter(buffer, count);
        for (unsigned i = 0; i < legal; ++i) out[i] = buffer[i];
        return legal;
    }
    for (int sq = 0; sq < 64; ++sq) {
        if (!(board.m_aBoard[sq] & T::kColour)) continue;
        TMove buffer[32];
        const uint8_t from = static_cast<uint8_t>(sq);
        const uint8_t count =
            white ? board.GenerateWhitePieceMoves(from, buffer) : board.GenerateBlackPieceMoves(from, buffer);
        const uint8_t legal = filter(buffer, count);
        // The count is a byte: 256 moves or more would read as "no legal
        // move" (mate or stalemate), a plainly wrong answer.
        if (n + legal > 255) throw ChessException(kTooManyMovesText);
        for (unsigned i = 0; i < legal; ++i) out[n++] = buffer[i];
    }
    return static_cast<uint8_t>(n);
}

}  // namespace

uint8_t CollectLegalWhiteMoves(TChessboard& board, TMove* out) { return CollectLegal<Side::White>(board, out); }

uint8_t CollectLegalBlackMoves(TChessboard& board, TMove* out) { return CollectLegal<Side::Black>(board, out); }

uint8_t CollectLegalMoves(TChessboard& board, TMove* out) {
    return board.IsWhiteToMove() ? CollectLegalWhiteMoves(board, out) : CollectLegalBlackMoves(board, out);
}
