#pragma once
// Moves that heuristics and user settings name: the queen moves of the
// zugzwang triangle brought to the front, the SH_ZUGZWANG indications, the
// first moves the user selected, and the first position of the line.

#include <cstdint>

#include "board/position.h"

// --- preferred and indicated moves ---
uint8_t GetZugzwangTriangleMoves(TChessboard& board, TMove* out);
void MoveZugzwangTriangleMovesToFront(TChessboard& board, uint8_t count, TMove* moves);
bool IsLastMoveInIndicationList(const TChessboard& board);
uint8_t CollectIndicatedMoves(TChessboard& board, uint32_t* out);
bool IsFirstMoveSelected(const TChessboard& board, const TMove& move);
const TChessboard* GetLineRoot(const TChessboard& board);
