#pragma once
// Checks after which the checking piece cannot simply be taken: White's
// (over all checks, over one piece's checks, and a quick form that plays
// nothing) and Black's (a test and a count). Moves and passes are played on
// the next ply slot; the position itself is not changed.

#include <cstdint>

#include "board/position.h"

// --- checks the checker survives ---
// White's: with Black to move the test runs after a black pass (0 when
// Black is in check). Black's: with White to move 1 when White is in
// check, else the test runs after a white pass. Results 0 or 1, or a count.
uint8_t HasWhiteCheckWithUncapturableChecker(TChessboard& board);
uint8_t TestWhiteChecksOfPiece(TChessboard& board, uint8_t square);
uint8_t HasWhiteCheckWithUncapturableCheckerQuick(TChessboard& board);  // plays nothing
uint8_t HasBlackCheckNotRefutedByCapture(TChessboard& board);
uint8_t CountBlackChecksNotRefutedByCapture(TChessboard& board);
