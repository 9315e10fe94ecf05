#pragma once
// The engine's move in a game problem: a one-ply choice by material, each
// move scored by the balance after the best capture sequence the opponent
// can start, plus a small positional term in the first half-moves of a game
// (centre control, no early heavy-piece advance).
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/predicates/detail/effective_count.h"

// ChooseEngineMove: sets the board's pass to 2 and appends the best move of
// the side to move to `list` (unless it refuses it); nothing without a move.
void ChooseEngineMove(TChessboard& board, TMoveList& list);
// TChessboard::EvaluateMove: `after` is the position after `move`; its score
// from the mover's side.
int32_t EvaluateMove(TChessboard& after, const TMove& move);
// TChessboard::WhiteCaptureGain / BlackCaptureGain: the best material the
// side to move wins by captures (0 or more).
int32_t WhiteCaptureGain(TChessboard& board);
int32_t BlackCaptureGain(TChessboard& board);
// TChessboard::AreAllPiecesSafe: no piece of `colour` (0x40, 0x80) can be won.
bool AreAllPiecesSafe(const TChessboard& board, uint8_t colour);
