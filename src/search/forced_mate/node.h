#pragma once
// The forced-mate node FindForcedMate: White to move, does White force mate
// within min(half-moves left, 2 x bound - 1) playing only the candidate
// moves of the node's level? 1 mate, 0 none (also when stopped). One
// template over NodeSettings; the names the other texts use are aliases.
//
// Built here: the members outside the grid that never split (the level-3
// node of the pruning test's short searches and the refutation searches of
// the candidate expansion, bounded_node.cpp). The grid's cells and the
// level-2-then-3 prelude of levels 7 to 9 are stand-ins until the node's own
// body lands.
#include <cstdint>

#include "core/chessboard.h"
#include "search/forced_mate/settings.h"

namespace ffm {

constexpr bool IsBoundedMember(const NodeSettings& s) {
    return s == kFindShortMateForPruning || s == kFindShortMateForPruningB || s == kShortSearchLevel3Node ||
           s == kNoSplitLevel2 || s == kNoSplitLevel3;
}

// The members of bounded_node.cpp.
template <NodeSettings S>
uint8_t BoundedNode(TChessboard& board, uint16_t bound);

// The answer of a node that has not landed: nothing proven.
uint8_t NodeStandIn(TChessboard& board, uint16_t bound, const NodeSettings& settings);

template <NodeSettings S>
uint8_t FindForcedMate(TChessboard& board, uint16_t bound) {
    if constexpr (IsBoundedMember(S)) return BoundedNode<S>(board, bound);
    else return NodeStandIn(board, bound, S);
}

// The level-2 node whose per-move step tries the level-3 node after a
// failed level-2 search (the prelude of the loops of levels 7 to 9); one
// member per VerifyHeuristics value and quicker-mate class.
template <int8_t V, bool Explicit>
uint8_t FindForcedMateLevel2Then3(TChessboard& board, uint16_t bound);

inline uint8_t FindForcedMateNoSplitLevel2(TChessboard& b, uint16_t bound) { return FindForcedMate<kNoSplitLevel2>(b, bound); }
inline uint8_t FindForcedMateNoSplitLevel3(TChessboard& b, uint16_t bound) { return FindForcedMate<kNoSplitLevel3>(b, bound); }

}  // namespace ffm
