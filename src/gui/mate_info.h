#pragma once
// The status line of a position edited in the set-up mode or pasted: its
// material ("3+2": white and black men, kings included) and, where the
// precalculated data have the position, their answer ("  DB: #4" or
// "  DB: No checkmate in this position").
#include <string>

#include "engine/predicates/chessboard.h"

std::string PrecalculatedMateInfo(const TChessboard& board, int language);
