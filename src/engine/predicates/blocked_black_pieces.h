#pragma once
// Black pieces hemmed in by their own men, read from the squares alone: a
// piece whose every step square holds a black man (a pawn: nothing ahead to
// step to or take), a knight walled in by black men other than the king, and
// the marked black pawns whose file runs free below them.

#include <cstdint>

#include "board/position.h"

// --- blocked black pieces ---
// Read from the squares alone: every step square of the black piece
// holds a black man (a rook or queen beside it looked through once; the
// king always counts as blocked); the same without looking through;
// a knight whose jump squares hold black men other than the king.
bool IsBlackPieceOnSquareBlocked(const TChessboard& board, int8_t file, int8_t rank);
bool IsBlackPieceOnSquareBlockedByNeighbours(const TChessboard& board, int8_t file, int8_t rank);
bool IsBlackKnightOnSquareWalledIn(const TChessboard& board, int8_t file, int8_t rank);
// The marked black pawns on or next to the listed squares whose file runs
// down (through black pawns) to an empty square or the white king,
// appended; true when the list is not empty afterwards.
bool CollectMarkedBlackPawnColumns(const TChessboard& board, uint8_t count, const uint8_t* squares, const uint8_t* mask,
                                   TSmallSquareList& list);
