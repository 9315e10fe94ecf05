#pragma once
// Black replies against White's short mates: does some reply escape the
// quicker mate (the sea-snake generator's test), and has some black piece
// but a pawn a move that avoids a mate in two?

#include <cstdint>

#include "board/position.h"

// --- replies against short mates ---
bool CanBlackReplyEscapeQuickerMate(TChessboard& board);  // Black to move
uint8_t CountBlackPiecesWithMoveAvoidingMateInTwo(TChessboard& board);  // 0 or 1
