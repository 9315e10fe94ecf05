#pragma once
// Under SH_SWEEPINGWHITEROOK the white-move analysis asks once per node which
// black pawn the white rook should go for, and scores the rook's moves by it.
//
// Each is the TChessboard routine of the same name, written as a free
// function on the position. Trial moves go to the ply-stack slots below it;
// the position is left as it was, except that the first entry of
// m_aWhiteRookSquares is filled when the tracked squares are not valid.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// 0 none; minus the square of a black pawn the rook can take now; plus the
// square of one it attacks after a rook move along its rank.
int8_t FindSweepingRookPawnCapture(TChessboard& board);
// Up the file from the square (not included) to the first man below the
// eighth rank: a black pawn, undefended, that the rook may take without
// danger; its square, else 0. White needs a rook.
uint8_t FindSafeRookPawnCaptureOnFile(TChessboard& board, uint8_t square);
// Black to move after the white rook's move: a black move (not of the piece
// on `square`) that defends the square and does not let White mate at once.
bool CanBlackDefendSquare(TChessboard& board, uint8_t square);
// A black pawn break-through is near: the leading black pawn (another one
// when it is on `file`) stands below the fourth rank and a black pawn on the
// third rank beside a file whose first-rank square a black piece can reach.
bool IsBlackPawnBreakthroughNear(const TChessboard& board, uint8_t file);
