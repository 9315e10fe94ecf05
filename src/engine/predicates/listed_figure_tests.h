#pragma once
// The reply ordering's tests on the figures SH_DONTLETFIGUREUNBLOCK keeps
// walled in: does a reply open a line for a candidate figure chosen at the
// root, does a listed figure still have a way out through a square, does a
// reply hem one in further, and is a square one of the listed ones.
//
// A figure is walled in while at most one of its directions is free: a
// line direction whose first two squares are on the board and empty, or a
// knight jump onto a square without a black piece.

#include <cstdint>

#include "board/position.h"

// --- SH_DONTLETFIGUREUNBLOCK figures ---
uint8_t FindListedDontLetFigureUnblockIndex(const TChessboard& board, uint8_t square);  // 255 none
bool IsDontLetFigureUnblockSquare(const TChessboard& board, uint8_t square);
// 0, 1 or 2: the reply opens a line for a walled-in candidate figure.
uint8_t TestDontLetFigureUnblockSquares(const TChessboard& board, uint8_t from, uint8_t to);
// A walled-in listed figure gets out through the square.
bool HasListedFigureLineThroughSquare(const TChessboard& board, uint8_t to);
// 1: the reply took one of the last ways out of a walled-in listed figure
// (alias TrackAndTestDontLetFigureUnblockSquares); follows the moved
// figure in the position's list first.
uint8_t DoesMoveBlockListedFigure(TChessboard& board, uint8_t from, uint8_t to);
