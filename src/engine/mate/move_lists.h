#pragma once
// The move lists of the search nodes: White's candidates a piece at a time
// or all at once, Black's replies, and the all-replies-lose walk of the
// short tests. Lists have room for NODE_MOVE_LIST_SIZE moves.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/bookkeeping/make_move.h"

namespace node_support {

// Moves of the next white piece from `cursor` on (all evasions at once in
// check, then false). Writes from the start of `out`.
bool GenerateNextWhitePieceMoves(const TChessboard& board, TMove* out, uint8_t& count, uint8_t& cursor);
// White's moves (evasions in check, else every piece a1..h8), pseudo-legal,
// into a list of NODE_MOVE_LIST_SIZE; a position whose moves could overflow
// it throws ChessException "Too many moves in the position.".
uint8_t GenerateAllWhiteMoves(const TChessboard& board, TMove* out);
// Black's reply list: evasions in check, else every piece a1..h8 plus (with
// withPass) the pass in one-colour play. Pseudo-legal, same room rule.
uint8_t GenerateBlackReplies(const TChessboard& board, TMove* out, bool withPass = true);

// Black's replies on `child` (Black to move) all allow a mate found by
// `leaf` on the position after them; an escape ruled by the make-move
// refutes, and stalemate is no mate.
template <class Leaf>
bool AllRepliesLose(TChessboard& child, Leaf&& leaf) {
    TMove replies[NODE_MOVE_LIST_SIZE];
    const uint8_t n = GenerateBlackReplies(child, replies);
    bool legal = false;
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* next = PrepareChild(child);
        if (next == nullptr) return false;
        const uint8_t made = MakeBlackMove(*next, replies[i], false);
        if (made == MOVE_REFUSED) continue;
        if (made != MOVE_MADE) return false;  // the make-move rules an escape
        legal = true;
        if (!leaf(*next)) return false;
    }
    return legal || child.m_chBlackChecker >= 0;
}

}  // namespace node_support
