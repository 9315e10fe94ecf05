#include "engine/mate/move_lists.h"

#include "board/chess_exception.h"
#include "board/square_masks.h"

namespace node_support {

// The men of a side are read from a mask of the board array in the order of
// the squares from a1: the generators leave the board as it is.

bool GenerateNextWhitePieceMoves(const TChessboard& board, TMove* out, uint8_t& count, uint8_t& cursor) {
    if (board.m_chWhiteChecker >= 0) {
        count = static_cast<uint8_t>(count + board.GenerateWhiteCheckEvasions(out));
        return false;
    }
    if (cursor >= 64) return false;
    for (uint64_t men = board_masks::MenOfColour(board, COLOUR_WHITE) & (~uint64_t(0) << cursor); men != 0;
         men &= men - 1) {
        const unsigned sq = unsigned(__builtin_ctzll(men));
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
    for (uint64_t men = board_masks::MenOfColour(board, COLOUR_WHITE); men != 0; men &= men - 1) {
        const uint8_t sq = uint8_t(__builtin_ctzll(men));
        CheckRoom(n);
        n += board.GenerateWhitePieceMoves(sq, out + n);
    }
    return static_cast<uint8_t>(n);
}

uint8_t GenerateBlackReplies(const TChessboard& board, TMove* out, bool withPass) {
    if (board.m_chBlackChecker >= 0) return board.GenerateBlackCheckEvasions(out);
    unsigned n = 0;
    for (uint64_t men = board_masks::MenOfColour(board, COLOUR_BLACK); men != 0; men &= men - 1) {
        const uint8_t sq = uint8_t(__builtin_ctzll(men));
        CheckRoom(n);
        n += board.GenerateBlackPieceMoves(sq, out + n);
    }
    if (withPass && (board.m_byOneColorPlay & 3)) out[n++] = BlackPassMove(board);
    return static_cast<uint8_t>(n);
}

}  // namespace node_support
