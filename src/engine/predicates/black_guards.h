#pragma once
// Can a black piece cover a square with one move: the moved piece guards it
// from its new square (the king also through a castling rook), or its move
// opens a line from a black line piece behind it. And the scans over all
// black pieces but the one on the square: does some other piece manage it,
// and with which moves.

#include <cstdint>

#include "board/position.h"

// --- black guards of a square ---
// The black piece on `from` can make one move after which `target` is
// covered by Black: by the moved piece, or through a line it opens.
bool CanBlackPieceMoveToGuardSquare(TChessboard& board, uint8_t from, uint8_t target);
// Some black piece other than the one on the square can do so; the
// moves of all of them (the piece on `excluded` left out too).
bool HasOtherBlackPieceToGuardSquare(TChessboard& board, uint8_t file, uint8_t rank);
uint8_t CollectOtherBlackMovesToGuardSquare(TChessboard& board, uint8_t file, uint8_t rank, TMove* moves, uint8_t excluded);
