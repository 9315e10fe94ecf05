#pragma once
// The squares a piece of either colour controls, and the squares two pieces
// both control that a single man of the first piece's side guards. Pure
// reads of the board bytes; nothing is played.

#include <cstdint>
#include <map>

#include "board/position.h"

// --- squares a piece controls ---
// The squares the piece on `square` (either colour) attacks or defends:
// line pieces up to and including the first occupied square, a pinned
// piece only along its pin line. `list` is cleared first.
void ListSquaresControlledByPiece(const TChessboard& board, uint8_t square, TSquareList& list);
// For each listed piece h, the squares both it and the piece on `square`
// control that a single man of the latter's side attacks, appended to
// map[h]. 1 when something was appended; 1 with the map cleared when h
// controls `square` itself; 0 for an empty list.
uint8_t MapSinglyGuardedSharedSquares(const TChessboard& board, uint8_t square, const TSmallSquareList& list,
                                      std::map<int8_t, TSmallSquareList>& map);
