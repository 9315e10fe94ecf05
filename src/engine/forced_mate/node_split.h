#pragma once
// The thread split of the forced-mate node: the node's candidates shared
// out among worker threads, each with its own copy of the position and its
// own clone of the search context, running the node member that split (the
// worker records carry its settings) on the split's shared array.
//
// Answers 1 when a worker proved a mate, 0 when every candidate was searched
// without one or this thread was told to stop (a stop already posted when
// the split is asked starts no worker), and kSplitThreadsFailed when
// no worker could be set up or a worker's search failed, so that the node
// searches its list alone. A worker that proves a mate, a stop for the
// splitting thread and a give-up of its own context cancel the other
// workers through their contexts (never through the problem's run state),
// and through them every split below.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/forced_mate/settings.h"

namespace ffm {

uint8_t FindForcedMateSplit(TChessboard& node, uint8_t count, const TMove* moves, const NodeSettings& settings);

// The split of the member of settings S, the one its compiled instance
// calls: it writes S into every worker record, so each worker runs that
// member. The node's bound is not read.
template <NodeSettings S>
inline uint8_t FindMateMultithreadingLevelFFM(TChessboard& node, uint8_t count, const TMove* moves, uint16_t) {
    return FindForcedMateSplit(node, count, moves, S);
}

// For tests: called with each worker's index before its thread starts; a
// false answer makes the split fail there (as a failed thread would).
using TFFMSplitStartHook = bool (*)(unsigned index);
void SetFFMSplitStartHook(TFFMSplitStartHook hook);

}  // namespace ffm
