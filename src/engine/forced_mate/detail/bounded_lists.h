#pragma once
// White's moves and Black's replies for the forced-mate routines, into lists
// of NODE_MOVE_LIST_SIZE: -1 when a made-up position (many promoted pieces)
// could overflow a list, so the caller proves nothing from it.
#include "board/chess_exception.h"
#include "engine/mate/move_lists.h"

namespace ffm::detail {

inline int WhiteMovesOrNone(const TChessboard& board, TMove* out) {
    try {
        return node_support::GenerateAllWhiteMoves(board, out);
    } catch (const ChessException&) {
        return -1;
    }
}

inline int BlackRepliesOrNone(const TChessboard& board, TMove* out) {
    try {
        return node_support::GenerateBlackReplies(board, out);
    } catch (const ChessException&) {
        return -1;
    }
}

}  // namespace ffm::detail
