#pragma once
// A brute-force mate oracle on the rules core: every legal move of both
// sides, no heuristic, no register.
#include "engine/predicates/chessboard.h"

// White to move: White mates within `plies` half-moves (odd).
bool BruteWhiteMates(TChessboard& board, int plies);
// Black to move: Black is mated within `plies` half-moves (0: mated now).
bool BruteBlackLoses(TChessboard& board, int plies);
