#pragma once
// The pruning test as the reply ordering calls it (the reply by reference).
#include <cstdint>

#include "core/chessboard.h"
#include "core/detail/rules.h"
#include "core/detail/predicate_includes.h"
#include "search/pruning_test.h"

namespace ordering_pending {

// The pruning test on the position after the reply; it may mark the reply.
inline int8_t PruneBySpecialHeuristics(TChessboard& b, TMove& reply) { return ::PruneBySpecialHeuristics(b, &reply); }
inline int8_t PruneBySpecialHeuristicsRecordingReason(TChessboard& b, TMove& reply) {
    return ::PruneBySpecialHeuristicsRecordingReason(b, &reply);
}

}  // namespace ordering_pending
