#pragma once
// White figures without a usable move, and a queen and knight against a
// black king with room.

#include <cstdint>

#include "board/position.h"

// --- immobile white figures ---
// Every target held by its own men; for a knight, no target where it can
// go or whose man can make way.
bool IsWhiteFigureImmobile(TChessboard& board, uint8_t square);
uint8_t CountImmobileWhiteFigures(TChessboard& board);  // queens, rooks, bishops, knights
// Exactly a queen and a knight for White; fewer than three black men
// next to the black king.
bool IsQueenKnightAgainstOpenKing(const TChessboard& board);
