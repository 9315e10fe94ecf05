#pragma once
// How free Black's men are, as the automatic choice of heuristics and the
// king-march test weigh it: figures that still have a move worth making,
// figures with none, and pawns that a white bishop holds back. Trial moves
// go to the next ply slots; the asking board is left as it was.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// 1 when some black figure (queen, rook, bishop, knight) has a legal move
// after which White has no plain mate (FindMatePlain), else 0. With White
// to move White passes first. A move that a special heuristic rules an
// escape counts as such a move.
uint8_t HasBlackFigureWithSafeMove(TChessboard& board);

// The black figures none of whose moves is made, leaves White without a mate
// in one and keeps the moved figure from being won. A figure the
// SH_DONTLETFIGUREUNBLOCK list holds counts only when its listed square
// came from the predefined list. With White to move White passes first.
uint8_t CountStuckBlackFigures(TChessboard& board);

// Some black pawn has a legal move onto a square where White cannot take it
// (with White to move, after a white pass): a pawn the bishop does not hold.
bool HasBlackPawnBreak(TChessboard& board);

// At least three black pawns cannot push because a white bishop takes on the
// square in front and no black man supports it, the pawns beside them are
// pinned, and no black pawn can take a white piece; more than 15 half-moves
// left, a white bishop and three black pawns needed, and no pawn break.
bool AreBlackPawnAdvancesCoveredByWhiteBishop(TChessboard& board);
