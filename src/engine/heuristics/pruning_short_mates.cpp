// The pruning test's short mate searches are members of the bounded
// forced-mate node: level 3 with the quick pre-search, and level 0 (checks
// only) with the extra pruning test and the level-3 retry after a knight
// tour of checks.
#include "engine/forced_mate/node.h"
#include "engine/ordering/reply_ordering.h"

bool FindShortMateForPruning(TChessboard& board, uint16_t n) {
    if (n == 0) return false;  // no move, no mate
    return ffm::FindForcedMate<ffm::kFindShortMateForPruning>(board, n) != 0;
}

bool FindShortMateForPruningB(TChessboard& board, uint16_t n) {
    if (n == 0) return false;
    return ffm::FindForcedMate<ffm::kFindShortMateForPruningB>(board, n) != 0;
}

int8_t FindShortMateForPruningBAnswer(TChessboard& board, uint16_t n) {
    if (n == 0) return 0;
    return static_cast<int8_t>(ffm::FindForcedMate<ffm::kFindShortMateForPruningB>(board, n));
}
