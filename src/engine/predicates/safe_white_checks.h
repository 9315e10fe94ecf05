#pragma once
// White's checks that Black cannot answer by taking the checking piece: for
// the whole position or for one white piece, with or without the test that
// the check repeats no earlier position of the line. Every candidate is
// played on the next ply slot; the asking record is left as it was.
//
// One candidate loop serves all members: a king step counts only when it
// uncovers a check, the move must be made, may have to avoid a repetition,
// and must leave the checking piece where Black cannot take it.

#include <cstdint>

#include "board/position.h"

// --- safe white checks ---
// A white check Black cannot answer by taking the checker and that
// repeats no position of the line; of all pieces or of one. With Black
// to move, after a black pass and without the repetition test; Black in
// check cannot pass: false.
bool HasSafeNonRepeatingWhiteCheck(TChessboard& board);
bool HasSafeNonRepeatingCheckOfWhitePiece(TChessboard& board, uint8_t square);
// A white move (of every piece with NO_SQUARE, else of the piece on the
// square) that repeats no position of the line and after which Black
// cannot take the moved piece. With Black to move: for the whole set the
// uncapturable-check test after a black pass, for one piece the same
// question after a pass without the repetition test. The flag is unused.
bool HasSafeNonRepeatingWhiteMove(TChessboard& board, uint8_t square, uint8_t flag);
// The same without the repetition test (Black to move: after a pass).
bool HasWhiteMoveWithUncapturablePiece(TChessboard& board);
// The safe checks of the position (written to moves) and of one piece
// (counted); with Black to move after a black pass, 0 in check.
uint8_t ListSafeWhiteChecks(TChessboard& board, TMove* moves);
uint8_t CountSafeChecksOfWhitePiece(TChessboard& board, uint8_t square);
// Legal checks whose checker Black cannot take, counted without playing
// them (a king step only when it uncovers the check).
uint8_t CountWhiteChecksWithUncapturableChecker(TChessboard& board);
bool HasUncapturableCheckOfWhitePiece(TChessboard& board, uint8_t square);
uint8_t ListWhiteFiguresWithUncapturableCheck(TChessboard& board, TSmallSquareList& list);

bool HasSafeNonRepeatingMoveOfWhitePiece(TChessboard& board, uint8_t square, uint8_t flag = 0);
