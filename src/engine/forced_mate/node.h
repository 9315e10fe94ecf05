#pragma once
// The forced-mate node FindForcedMate: White to move, does White force mate
// within min(half-moves left, 2 x bound - 1) playing only the candidate
// moves of the node's level? 1 mate, 0 none (also when stopped). One body
// over NodeSettings (detail/node_body.h); the names the other texts use are
// aliases of its members.
#include <atomic>
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/forced_mate/settings.h"

namespace ffm {

using TNodeCell = uint8_t (*)(TChessboard&, uint16_t);

// The body compiled for settings S: the members a solve reaches
// (IsCompiledMember), instantiated in node_cells_*.cpp and bounded_node.cpp.
template <NodeSettings S>
uint8_t CompiledNode(TChessboard& board, uint16_t bound);

// The one instance of the body with its settings read at run time: it runs
// every grid cell that has no compiled instance.
uint8_t FindForcedMateShared(const NodeSettings& settings, TChessboard& board, uint16_t bound);

// The member of the given settings: its compiled instance, or the shared one.
uint8_t FindForcedMateBySettings(const NodeSettings& settings, TChessboard& board, uint16_t bound);

// For tests: called with the member's settings at every node entry.
using TNodeEntryHook = void (*)(const NodeSettings& settings);
extern std::atomic<TNodeEntryHook> g_pfnNodeEntryHook;

// Every member of the grid and outside it, by its settings.
template <NodeSettings S>
inline uint8_t FindForcedMate(TChessboard& board, uint16_t bound) {
    if constexpr (IsCompiledMember(S)) return CompiledNode<S>(board, bound);
    else return FindForcedMateShared(S, board, bound);
}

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
