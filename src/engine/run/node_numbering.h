#pragma once
// Worker ids of the split search: the first id of the tree layout for a split
// at a position, and whether a worker id belongs to a node's subtree.

#include <cstdint>

#include "board/position.h"

// --- node numbering of the split search ---
// The first worker id of the tree layout for a split at this position:
// B + (W - P) x F (see node_numbering.cpp). The splits take their ids
// from the problem's allocator instead.
int32_t ComputeAnalysisNodeNumber(const TChessboard& board);
// The worker `threadIndex` searches below this node: a split worker that
// this node's thread handed out here or deeper, directly or through its
// own workers (the problem's record of its worker ids). Key-move
// threads, -1 and this thread's own id are never in the subtree.
bool IsStopMarkerInSubtree(const TChessboard& board, int16_t threadIndex);
