#pragma once
// White candidate lists of the search nodes that do not come from the
// general generators: stored move hints put in front of a list, and the
// checks of the SH_KEYWHITEFIGURE heuristic.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Stored moves that are legal here and not yet listed go to the front of the
// list (the last stored move first); returns the new count.
uint8_t PrependStoredWhiteMoves(TChessboard& board, TMove* moves, uint8_t count, const TMove* stored,
                                uint8_t storedCount);
// On White's second move of the search (the node two half-moves below the
// root) the problem's stored moves (its sort-indication moves) go in front
// of a list; elsewhere, or without stored moves, the list stays.
uint8_t PrependStoredMovesOnSecondMove(TChessboard& board, TMove* moves, uint8_t count);
// White's checks after which no black reply repeats an earlier position of
// the line or escapes (the SH_KEYWHITEFIGURE candidates).
uint8_t ListWhiteMovesWithRepetitionReplies(TChessboard& board, TMove* out);
