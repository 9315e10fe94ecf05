#pragma once
// The engine's make-moves: the board's rule steps of a move (board/make_move.h)
// with the engine's bookkeeping around them, each member a row of settings.
// They play on a copy placed by PrepareChild (engine/run/search_context.h);
// White's answer 1 made, 0 refused; Black's also 255, made but Black escapes.

#include <cstdint>

#include "board/position.h"

// The search's pair: rules, refusals, material verdicts, special-
// heuristics bookkeeping and the global-register flag.
uint8_t MakeWhiteMove(TChessboard& board, TMove& move);
uint8_t MakeBlackMove(TChessboard& board, TMove& move, bool bLegalityKnown);
// Reduced members of the same family (each leaves steps out, adds none):
// the mate-in-one tests' light move (ends after the decrement) ...
uint8_t MakeWhiteMoveLight(TChessboard& board, TMove& move);
// ... the window's moves, which refuse no legal move for material or
// heuristic reasons (the user's moves go through these) ...
uint8_t MakeWhiteMoveForGui(TChessboard& board, TMove& move);
uint8_t MakeBlackMoveForGui(TChessboard& board, TMove& move, bool bLegalityKnown);  // never 255
uint8_t MakeWhiteMoveLightForGui(TChessboard& board, TMove& move);
// ... the register generator's pair (rules, knight endings, its own
// minor-piece classification) ...
uint8_t MakeWhiteMoveForGenerator(TChessboard& board, TMove& move);
uint8_t MakeBlackMoveForGenerator(TChessboard& board, TMove& move);
// ... and the replay of a stored variant (no verdicts, never 255).
uint8_t MakeBlackMoveForVariant(TChessboard& board, TMove& move);
// White's pass on a copy in the next ply slot; refused with no half-move left.
bool MakeNullMove(TChessboard& board);
// White has no queen or rook, one minor piece at most and a pawn, and
// fewer than two black men stand next to the black king (none in a corner).
bool HasBlackKingFewOwnNeighbours(const TChessboard& board);
// Black's pass on a copy in the next ply slot (Black to move there);
// refused (nothing changed) when the parent has Black in check.
bool MakeBlackNullMove(TChessboard& board);
