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

#include "core/chessboard.h"

namespace ffm {

// The white piece on g after White's move (position c) cannot be taken: by
// any black piece, or, when another piece gives check, by the king alone.
bool IsWhitePieceSafe(TChessboard& c, uint8_t g);

// `followed`, `goal`: squares, negative for none.
bool FindShallowMate(TChessboard& board, uint16_t budget, int8_t followed, int8_t goal);
bool FindShallowMateExtended(TChessboard& board, uint16_t budget, int8_t followed, int8_t goal);

// Had Black passed in `ancestor` (a position of the line above `current`,
// Black to move), would White mate within five half-moves? The slots of the
// line between them are rebuilt afterwards by replaying its moves.
bool IsMateThreatenedAfterBlackPass(TChessboard& current, TChessboard& ancestor);

}  // namespace ffm
