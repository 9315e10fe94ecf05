#pragma once
// Whether Black still has a usable move, the test the squeeze and threat
// filters ask before they count a quiet white move as leaving Black nothing.

#include <cstdint>

#include "board/position.h"

// Black has a move the make-move accepts that a special heuristic rules
// an escape, or after which White has no immediate success: no mate in
// one, no win of the moved man (CanSideToMoveWinLastMovedPiece), no
// queen on the vacated diagonal. After a white pass made while White
// was in check any legal move counts. With White to move, asked after a
// white pass (false when no pass can be made). The record is unchanged.
bool HasLegalBlackMove(TChessboard& board);
