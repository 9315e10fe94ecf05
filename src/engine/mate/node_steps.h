#pragma once
// Steps that the white-to-move and black-to-move nodes of every family
// share: serving run-state requests inside a move loop, the repetition-depth
// entries, and the bounds of the per-slot arrays.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/heuristic_choice_tests.h"

namespace node_support {

inline void RaiseSlotDepth(TSearchContext& ctx, unsigned index, uint16_t value) {
    if (ctx.m_aSlotDepth[index] < value) ctx.m_aSlotDepth[index] = value;
}

// The per-slot arrays of the context end at slot PLY_STACK_SLOTS - 1; a node
// owns slot r + 1. Only a root board of 599 half-moves can lie past them:
// such a node records nothing and answers doubtful (never a stored no-mate).
inline bool OutsideSlotArrays(int r) { return r + 1 >= PLY_STACK_SLOTS; }

// One run of a node with the black king kept on the edge: the board's
// mask gains SH_KEEPKINGONTHEEDGE (and `extra`) in its strict form, the
// context counts the run; the mask, parameters and strictness come back
// when the run ends.
class TKingKeptOnEdge {
public:
    TKingKeptOnEdge(TChessboard& board, uint32_t extra);
    ~TKingKeptOnEdge();
    TKingKeptOnEdge(const TKingKeptOnEdge&) = delete;
    TKingKeptOnEdge& operator=(const TKingKeptOnEdge&) = delete;

private:
    TChessboard& m_Board;
    const uint32_t m_nMask, m_nParams;
    const bool m_bStrict;
};

// Result of serving a run-state request inside a move loop.
enum class PollResult { Go, Return0, Return1, StepBack };

// Serves a run state addressed to this thread: a stop ends the node, a skip
// above the node ends it too (a white node one level below the request
// answers 1), a skip at or below reorders the list, a pause waits.
// `allowReorder` false only waits and stops. A node whose moves come from a
// split's shared array (sharedList) serves a skip without reordering: the
// other workers take from the same array.
PollResult PollRunState(TChessboard& board, TMove* list, uint8_t& count, uint8_t& i, bool allowReorder,
                        bool whiteNode, bool sharedList = false);

// The position keeps the queen-against-rook pattern the heuristic choice
// stored in the context (false while none is stored).
inline bool MatchesQueenRookPattern(const TChessboard& board) {
    const TSearchContext* ctx = board.m_pSearchContext;
    return ctx != nullptr && ctx->m_bZugzwangTrianglePatternSet &&
           MatchesQueenRookPattern(board, reinterpret_cast<const uint8_t*>(&ctx->m_ZugzwangTriangle));
}

}  // namespace node_support
