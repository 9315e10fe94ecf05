#pragma once
// Black pawn tests of the sea-snake position: whether a pawn move gives
// Black play against a white figure or a pin on a white piece, and how many
// black pawns can still move or promote.

#include <cstdint>

#include "board/position.h"

// --- white-king square safety and route maps ---
// Black pawns of a sea-snake position (engine/sea_snake/sea_snake_pawns.cpp): the
// pawn that just moved attacks a white figure or threatens to; the pawns
// but the one on `except` that have a move; the second-rank pawns that
// can promote next move (on the 64 squares given).
bool DoesBlackPawnMoveThreatenWhiteFigure(TChessboard& board);
// A black bishop, rook or queen pins a white piece to the white king.
bool HasBlackPinOnWhitePiece(const TChessboard& board);
// A white piece other than the king diagonally below `square` can take
// there without uncovering a white slider on the black king.
bool HasWhitePieceDiagonallyBelowFreeToCapture(TChessboard& board, uint8_t square);
// After `move` (for the side to move; White's pawn answer to a pawn
// check played) Black pins a white piece; true too for a move a
// heuristic rules an escape.
bool DoesMoveAllowBlackPin(TChessboard& board, const TMove& move);

// --- the white king's plan against the sea snake ---
uint8_t CountMobileBlackPawnsExcept(const TChessboard& board, uint8_t except);
uint8_t CountBlackPawnsAbleToPromote(const uint8_t* squares);
