#pragma once
// Whether a black piece has a move after which White cannot mate at once.
// With White to move White passes first, or, in check, the question is
// asked after every evasion. Trial moves go to the next ply slots; the
// position itself is not changed.

#include <cstdint>

#include "board/position.h"

// --- safe moves of a black piece ---
// Some move of the black piece on `square` leaves White no mate in one
// (a move the make-move rules an escape counts). White to move: after a
// white pass, or, in check, after every evasion (one that takes the
// piece answers false; none at all answers true). Uses the ply slots.
bool CanBlackPieceMoveSafely(TChessboard& board, uint8_t square);
// Black to move; `capturesOnly` leaves out moves to empty squares but
// en-passant captures.
bool HasBlackPieceMoveAvoidingMateInOne(TChessboard& board, uint8_t square, bool capturesOnly);
