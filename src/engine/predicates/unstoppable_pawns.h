#pragma once
// Pawn races the sea-snake tests rule positions in or out by.

#include <cstdint>

#include "board/position.h"

// --- white-king square safety and route maps ---
// White has only pawns besides the king, and two of them on the sixth
// rank beside the black king on the eighth run through unhindered.
bool HasUnstoppableWhitePawnPair(const TChessboard& board);

// --- the white king's plan against the sea snake ---
// A black pawn that runs through to promotion, and whether Black has one
// (pawns taken from a1 upward).
bool IsBlackPawnUnstoppable(TChessboard& board, uint8_t square);
bool HasUnstoppableBlackPawn(TChessboard& board);  // alias HasRunningBlackPawn
