#include "search/thread_split.h"

int8_t FindMateMultithreadingLevel(TChessboard&, uint8_t, TMove*, bool, bool) {
    // TODO(FindMateMultithreadingLevel): stand-in until the thread split
    // lands: the node searches alone.
    return SPLIT_NOT_SPLIT;
}
