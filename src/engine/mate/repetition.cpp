/*
 * Compares the castling rights suggested by king and rook squares with those the line really
 * leaves.
 */
#include "engine/mate/repetition.h"

namespace node_support {

bool CastlingTold(const TChessboard& board, bool white) {
    const uint8_t king = white ? WHITE_KING : BLACK_KING, rook = white ? WHITE_ROOK : BLACK_ROOK;
    const uint8_t e = white ? 4 : 60, a = white ? 0 : 56, h = white ? 7 : 63;
    if (board.m_aBoard[e] != king) return true;
    const int implied = (board.m_aBoard[a] == rook ? 2 : 0) + (board.m_aBoard[h] == rook ? 1 : 0);
    // Both rooks at home imply 2 + 1 = 3; if only the king-side right remains (1), the answer is
    // false.
    return implied == 0 || RealCastlingRights(board, white) == implied;
}

}  // namespace node_support
