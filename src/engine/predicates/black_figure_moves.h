#pragma once
// Whether every move of one black piece is punished by mate: at once within
// the half-moves left, or after a white capture against every reply. The
// squares of the white men the mates start from are collected, so that the
// caller can keep them in place. And the rook companion test: whether a
// black rook can get out past its neighbours.

#include <cstdint>

#include "board/position.h"

// --- black figure moves answered by mate ---
// Every move of the black piece on `square` is answered by mate, at once
// within the half-moves left or after a white capture against every
// reply (White to move: after a white pass). True appends the squares
// the mates start from to `keys` (or, for a piece without such moves,
// the white line piece pinning it) and raises `result` to the highest
// level met (1 mated at once, 2 after a capture); false leaves `keys` as
// it came. Sweeping-rook mates are noted in `captures` (the rook takes
// the moved piece) and `pawns` (a white pawn below could reach the
// square). `depth` is passed on unused.
bool TestBlackFigureMoves(TChessboard& board, uint8_t square, uint8_t depth, TSmallSquareList& keys, TSmallSquareList& captures,
                          TSmallSquareList& pawns, uint8_t& result);
// The black rook's square joins `list`; 1 when no free neighbour asks the
// rook line tests, 0 when one finds the rook neither shut in nor
// confined, 2 when one found it confined.
uint8_t TestBlackRookExits(TChessboard& board, uint8_t file, uint8_t rank, TSmallSquareList& list, TSmallSquareList& reserved,
                           TSmallSquareList& guards, TSquareList& further);
