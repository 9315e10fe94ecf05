#pragma once
// Forcing check lines: White checks, Black has one sensible reply, and so on
// down to a mate in one, within a few half-moves. Only checks whose checking
// piece cannot simply be taken are followed, which keeps the search cheap.
// Both searches prove a mate: every reply other than the one followed is
// answered by a mate in one (the reply routines' code 1 and 2).

#include <cstdint>

#include "board/position.h"

// White to move: a chain of checks, each leaving Black one reply that
// does not lose at once, ends in a mate within min(half-moves left,
// depth) half-moves (callers pass 7; 1 tries nothing). Checks whose
// checking or discovering piece Black can simply take are skipped
// (pruning_rows::HasWhiteCheckWithoutParry, taking an int limit, asks for
// checks Black cannot parry).
bool HasWhiteCheckWithoutParry(TChessboard& board, uint8_t depth);

// --- forcing check lines ---
bool ContinueWhiteCheckWithoutParry(TChessboard& board, uint8_t depth);
bool HasWhiteMoveForcingOnlyReply(TChessboard& board, uint8_t depth);
bool ContinueWhiteMoveForcingOnlyReply(TChessboard& board, uint8_t depth);
