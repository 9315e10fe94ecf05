#include "search/reply_ordering.h"

int OrderBlackReplies(TChessboard& board, uint8_t count, TMove* replies) {
    // TODO(OrderBlackReplies): stand-in until the reply ordering lands: every
    // legal reply, in generation order. The node makes the kept replies
    // without a legality test, so the illegal ones must go here.
    return board.FilterLegalBlackMoves(replies, count);
}

int OrderBlackRepliesReduced(TChessboard&, uint8_t count, TMove*) {
    // TODO(OrderBlackRepliesReduced): stand-in until the reply ordering lands.
    return count;
}
