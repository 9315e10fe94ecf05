// The forced-mate node members outside the grid: the pruning test's short
// mate searches (level 3 with the quick pre-search; level 0, checks only,
// with the extra pruning test), the level-3 node of the
// pruning test's short searches (register lookup and store, extra pruning
// test, no quick search), the refutation searches of the candidate
// expansion at levels 2 and 3 (store only, quick search capped at 7, never
// split) and the level-2-then-3 nodes of the prelude.
#include "engine/forced_mate/detail/node_body.h"

namespace ffm {

template uint8_t CompiledNode<kFindShortMateForPruning>(TChessboard&, uint16_t);
template uint8_t CompiledNode<kFindShortMateForPruningB>(TChessboard&, uint16_t);
template uint8_t CompiledNode<kShortSearchLevel3Node>(TChessboard&, uint16_t);
template uint8_t CompiledNode<kNoSplitLevel2>(TChessboard&, uint16_t);
template uint8_t CompiledNode<kNoSplitLevel3>(TChessboard&, uint16_t);
template uint8_t CompiledNode<Level2Then3Node(1, false)>(TChessboard&, uint16_t);
template uint8_t CompiledNode<Level2Then3Node(1, true)>(TChessboard&, uint16_t);
template uint8_t CompiledNode<Level2Then3Node(0, false)>(TChessboard&, uint16_t);
template uint8_t CompiledNode<Level2Then3Node(0, true)>(TChessboard&, uint16_t);
template uint8_t CompiledNode<Level2Then3Node(-1, false)>(TChessboard&, uint16_t);
template uint8_t CompiledNode<Level2Then3Node(-1, true)>(TChessboard&, uint16_t);

}  // namespace ffm
