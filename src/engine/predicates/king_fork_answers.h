#pragma once
// When the white king steps next to two black targets at once (a figure it
// attacks, a promotion square it supports), can Black meet both threats
// with one move? Also whether a black move guards a square or opens a black
// line onto it. The move predicates never play the move: the mover still
// stands on its from-square when they look at the board.

#include <cstdint>

#include "board/position.h"

// --- answers to a double attack by the white king ---
bool DoesMoveOpenBlackLineToSquare(const TChessboard& board, const TMove& move, uint8_t a);
bool DoesBlackMoveGuardSquare(const TChessboard& board, uint8_t a, const TMove& move);
bool CanBlackGuardSquarePair(TChessboard& board, uint8_t n, const uint8_t* squares);
// Alias CanBlackParryDoubleAttackAfterWhiteMove: can Black meet the
// double attack on the listed squares after the white move?
bool TestSquarePairAfterWhiteMove(TChessboard& board, uint8_t n, const uint8_t* squares, const TMove& move);
