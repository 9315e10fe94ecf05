#pragma once
// Shallow mate searches for the sea-snake candidates: White to move, does
// White force mate within a small half-move budget a, which grows by 6 for a
// safe capture of a piece Black has just promoted (and, in the extended
// search, for a safe queen promotion) and shrinks by 4 for a move that
// leaves the moved piece en prise? One black figure can be followed on its
// way back to its starting square (the goal): a reply that brings it there
// is answered without search. Neither search splits, polls the run state or
// stores into the temporary register (they read it).
#include <cstdint>

#include "engine/predicates/chessboard.h"

namespace ffm {

// The white piece on g after White's move (position c) cannot be taken: by
// any black piece, or, when another piece gives check, by the king alone.
bool IsWhitePieceSafe(TChessboard& c, uint8_t g);

// The followed figure's square once White's move and Black's reply are
// made: none when there was none or White's move took it, the reply's
// target when the reply moved it, else where it stood.
int8_t FollowedSquareAfter(int8_t followed, const TMove& white, const TMove& reply);
// The budget the replies to White's move m from b (made on c) are searched
// with, before the 2 half-moves of the reply itself: a, plus 6 for a safe
// capture of the piece Black has just promoted (in the extended search only
// under its further conditions) or, extended, for a safe queen promotion,
// less 4 when the moved piece is left en prise; at least 3.
uint16_t ShallowChildBudget(TChessboard& b, TChessboard& c, const TMove& m, uint16_t a, bool extended);

// `followed`, `goal`: squares, negative for none.
bool FindShallowMate(TChessboard& board, uint16_t budget, int8_t followed, int8_t goal);
bool FindShallowMateExtended(TChessboard& board, uint16_t budget, int8_t followed, int8_t goal);

// Had Black passed in `ancestor` (a position of the line above `current`,
// Black to move), would White mate within five half-moves? The slots of the
// line between them are rebuilt afterwards by replaying its moves.
bool IsMateThreatenedAfterBlackPass(TChessboard& current, TChessboard& ancestor);

}  // namespace ffm
