#pragma once
// Can a white piece go somewhere without being lost: its first move to a
// square that a short exchange estimate calls safe, and, with White in
// check, its capture of the checker or a block that is not lost at once.

#include <cstdint>

#include "board/position.h"

// --- safe moves and safe check answers of a white piece ---
bool HasWhitePieceSafeMove(TChessboard& board, uint8_t square);
bool HasWhitePieceSafeCheckAnswer(TChessboard& board, uint8_t square);
// The white piece moved from (ff, fr) to (tf, tr) would be lost there.
bool IsWhiteRookBlockUnsafe(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr);
bool IsWhiteMinorBlockUnsafe(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr);
bool IsWhitePawnBlockUnsafe(TChessboard& board, uint8_t ff, uint8_t fr, uint8_t tf, uint8_t tr);
// A white en-passant capture uncovers a white slider on the black king.
bool DoesWhiteMoveDiscoverCheck(TChessboard& board, const TMove& move);
