#pragma once
// The chess rules of making a move, and nothing else: for walks that want
// the legal tree (the move-generator check), not the search's bookkeeping.
#include <cstdint>

#include "board/position.h"

// `child` is a copy of the position before the move whose m_pParent points
// at that position. Answers MOVE_MADE or MOVE_REFUSED (the move is illegal
// there, or no half-move is left); Black trusts legalityKnown.
uint8_t MakeWhiteMoveByRules(TChessboard& child, TMove& move);
uint8_t MakeBlackMoveByRules(TChessboard& child, TMove& move, bool legalityKnown);
