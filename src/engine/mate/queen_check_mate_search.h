#pragma once
// A small mate search that does not follow a black queen's repeated checks
// (see the rule in the black node): it tells whether a check-twice heuristic
// would cost the solution.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// 1 when White mates within the board's half-moves left, repeated queen
// checks aside, else 0. The register it reads and writes is the problem's:
// run it through the function below unless the caller owns that register.
uint8_t FindMateIgnoringRepeatedQueenChecks(TChessboard& board);

// Runs the search on a copy of `board` (more than 16 half-moves left) in the
// ply slot for 13 half-moves, 15 with fewer than 7 men, with the king kept on
// the edge, over a scratch register swapped in for the problem's own; true
// when it proves a mate. The board and the problem's register come back as
// they were.
bool RunMateSearchIgnoringRepeatedQueenChecks(TChessboard& board);
