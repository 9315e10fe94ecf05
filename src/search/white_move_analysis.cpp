#include "search/white_move_analysis.h"

uint8_t AnalyseWhiteMoves(TChessboard&, uint8_t count, TMove*, bool* mateFound, uint8_t* markedCount, bool,
                          bool* retryWithoutDLFU) {
    // TODO(AnalyseWhiteMoves): stand-in until the white-move analysis lands:
    // every candidate, in generation order, nothing proved.
    if (mateFound) *mateFound = false;
    if (markedCount) *markedCount = 0;
    if (retryWithoutDLFU) *retryWithoutDLFU = false;
    return count;
}
