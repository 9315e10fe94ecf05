#include "engine/mate/move_lists.h"

#include "board/chess_exception.h"

namespace node_support {

bool GenerateNextWhitePieceMoves(const TChessboard& board, TMove* out, uint8_t& count, uint8_t& cursor) {
    if (board.m_chWhiteChecker >= 0) {
        count = static_cast<uint8_t>(count + board.GenerateWhiteCheckEvasions(out));
        return false;
    }
    for (unsigned sq = cursor; sq < 64; ++sq) {
        if ((board.m_aBoard[sq] & COLOUR_WHITE) == 0) continue;
        const uint8_t n = board.GenerateWhitePieceMoves(static_cast<uint8_t>(sq), out);
        if (n > 0) {
            count = n;
            cursor = static_cast<uint8_t>(sq + 1);
            return true;
        }
    }
    return false;
}

namespace {
// Room one more piece's moves may need (a queen 27, a pawn's promotions 12).
constexpr unsigned kPieceRoom = 32;

void CheckRoom(unsigned n) {
    // Legal positions stay far below the room of a list; only a made-up
    // position with many promoted pieces could come near it.
    if (n + kPieceRoom > NODE_MOVE_LIST_SIZE) throw ChessException(kTooManyMovesText);
}
}  // namespace

uint8_t GenerateAllWhiteMoves(const TChessboard& board, TMove* out) {
    if (board.m_chWhiteChecker >= 0) return board.GenerateWhiteCheckEvasions(out);
    unsigned n = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (!(board.m_aBoard[sq] & COLOUR_WHITE)) continue;
        CheckRoom(n);
        n += board.GenerateWhitePieceMoves(sq, out + n);
    }
    return static_cast<uint8_t>(n);
}

uint8_t GenerateBlackReplies(const TChessboard& board, TMove* out, bool withPass) {
    if (board.m_chBlackChecker >= 0) return board.GenerateBlackCheckEvasions(out);
    unsigned n = 0;
    for (uint8_t sq = 0; sq < 64; ++sq) {
        if (!(board.m_aBoard[sq] & COLOUR_BLACK)) continue;
        CheckRoom(n);
        n += board.GenerateBlackPieceMoves(sq, out + n);
    }
    if (withPass && (board.m_byOneColorPlay & 3)) out[n++] = BlackPassMove(board);
    return static_cast<uint8_t>(n);
}

}  // namespace node_support
