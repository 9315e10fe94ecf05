#pragma once
// The conditions of one-colour play: White plays on one square colour only
// and the black bishop of the other colour leaves the board. They hold when
// no pawn can disturb that play, the bishop is not needed next to its king,
// and every white knight (which never moves again: a jump changes colour)
// already does work next to the black king.

#include <cstdint>

#include "board/position.h"

// --- one-colour play conditions ---
// Each white knight guards, alone, some open square next to the black
// king (alias AreWhiteKnightRoutesBlocked); false without tracking.
bool AreWhiteKnightsSoleGuardsOfOpenKingSquares(const TChessboard& board);
// Each white knight (stored squares) is the only white piece on some
// square one jump from it toward the black king.
bool AreWhiteKnightsSoleGuardsNearBlackKing(const TChessboard& board);
// colour 0 dark, 1 light: White's colour. No pawn can disturb play on it
// (alias AreBlackPawnsOffSquareColour).
bool ArePawnsFitForOneColourPlay(const TChessboard& board, uint8_t colour);
// The black bishop on `square` may leave the board for one-colour play.
bool IsSquareFitForOneColourPlay(const TChessboard& board, uint8_t square);
