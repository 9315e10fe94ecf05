#pragma once
// Analysis of White's candidate list at a deep white-to-move node: may drop
// and reorder the candidates, or prove a mate.
#include <cstdint>

#include "core/chessboard.h"

// Returns the new count; mateFound tells that a mate was proven on the way,
// markedCount how many candidates the analysis marked, retryWithoutDLFU that
// the node should search again without SH_DONTLETFIGUREUNBLOCK.
uint8_t AnalyseWhiteMoves(TChessboard& board, uint8_t count, TMove* moves, bool* mateFound, uint8_t* markedCount,
                          bool light, bool* retryWithoutDLFU);
