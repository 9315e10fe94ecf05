#pragma once
// The forced-mate node FindForcedMate: White to move, does White force mate
// within min(half-moves left, 2 x bound - 1) playing only the candidate
// moves of the node's level? 1 mate, 0 none (also when stopped). One
// template over NodeSettings (body in detail/node_body.h); the names the
// other texts use are aliases of its members.
#include <cstdint>

#include "core/chessboard.h"
#include "search/forced_mate/settings.h"

namespace ffm {

// Instantiated for every grid cell (node_cells_*.cpp) and for the members
// outside the grid (bounded_node.cpp).
template <NodeSettings S>
uint8_t FindForcedMate(TChessboard& board, uint16_t bound);

// The level-2 node whose per-reply step tries the level-3 node after a
// failed level-2 search (the prelude of the loops of levels 7 to 9); one
// member per VerifyHeuristics value and quicker-mate class.
template <int8_t V, bool Explicit>
uint8_t FindForcedMateLevel2Then3(TChessboard& board, uint16_t bound) {
    return FindForcedMate<Level2Then3Node(V, Explicit)>(board, bound);
}

inline uint8_t FindForcedMateNoSplitLevel2(TChessboard& b, uint16_t bound) { return FindForcedMate<kNoSplitLevel2>(b, bound); }
inline uint8_t FindForcedMateNoSplitLevel3(TChessboard& b, uint16_t bound) { return FindForcedMate<kNoSplitLevel3>(b, bound); }

}  // namespace ffm
