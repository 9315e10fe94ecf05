#pragma once
// How the forced-mate loop and nodes honour the problem's run state: the
// gate before a move is searched (stop, pause, the scheduler's pause byte,
// skip and reorder requests) and the withdrawal of a request that the
// searches below have served.
//
// A request is for this thread when m_shRunStateThread is -1 or the
// context's m_shWorkerId. A skip or reorder request names a level (half-moves
// left): a search below it returns at once, 1 when directly below (so the
// move above counts as answered), 0 when deeper. Such a 1 proves nothing, so
// it marks the context (m_bResultCutBySkip): no store follows and the search
// that started the line reads the mark with TakeResultCutBySkip. A split
// hands the marks of its workers on to the splitting thread's context.
#include <cstdint>

#include "engine/predicates/chessboard.h"

class TSearchContext;

namespace ffm {

enum class Gate : uint8_t { Play, Return0, Return1 };

// Waits while a pause for this thread or a pause byte of 1 holds; ends on a
// stop for this thread or a pause byte of 2 or more; serves a skip or
// reorder request for this thread. Serving at the node's own level or
// below may move the entry before `index` (mode 1 swaps it with the current
// one, any other mode puts it last), lowers `index` to point at the current
// move again and publishes the list; then the run state saved by the
// request is put back. `list` may be null (nothing to reorder).
Gate RunStateGate(TChessboard& node, TMove* list, uint8_t count, uint8_t& index);

// After a search below `node` returned: a skip or reorder request for this
// thread (or a thread of the node's subtree) aimed below the node has been
// served there, so the saved run state is put back, unless a stop came in.
void WithdrawServedRequest(TChessboard& node);

// Reads and clears the skip mark of the context.
bool TakeResultCutBySkip(TSearchContext& context);

}  // namespace ffm
