#pragma once
// The line of play walked back: a cycle of white checks with a knight among
// the checkers in which White has only picked off black men.

#include <cstdint>

#include "board/position.h"

// White to move: the last n (or more) move pairs were white checks, a
// knight among the checkers, at least one white capture and no black
// one, and the position n pairs back matches this one but for black men
// taken since.
bool IsCheckingKnightTourRepetition(const TChessboard& board, int16_t n);
