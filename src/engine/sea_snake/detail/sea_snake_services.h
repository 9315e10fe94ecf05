#pragma once
// The sea-snake finder's tests of single moves and squares, shared by its
// two halves (engine/sea_snake/sea_snake_analysis.cpp, engine/sea_snake/sea_snake_finder.cpp).
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/run/search_context.h"

namespace core::detail {

// White, to move after a black bishop's trial step, has a quiet threat that
// no black reply meets within a mate in two; the threatening move is left in
// the context's m_nMateMove. (sea_snake_analysis.cpp)
bool TestSeaSnakeBishopThreat(TChessboard& b);

// The black queen on `queen`, White to move, steps to its free neighbour
// `n`: true while the step keeps her tied to her squares (`n` held by a
// free white guard, which joins `second`; the step lets White check or mate
// at once; or `n` joins her `list` and she has no further contested square
// from it); false when she can move on from `n`. The board comes back
// unchanged. (sea_snake_analysis.cpp)
bool CanListedBlackQueenMoveAgain(TChessboard& b, uint8_t queen, uint8_t n, TSmallSquareList& list,
                                  TSmallSquareList& busy, TSmallSquareList& second, TSquareList& figures);

// The white king's region for the pattern: 1 on the squares the king can
// reach from its own square, step by step, over squares Black does not
// attack and that the square safety test accepts (its own square as that
// test finds it), 0 elsewhere. (sea_snake_finder.cpp)
void AnalyseWhiteKingRegion(TChessboard& b, const TSeaSnakeRecord& record, int8_t allowed[64]);

// A bishop pendulum's swing squares, walked from its two squares into the
// record's list (at most 23); false, the list left alone, when they spread
// over three files and three ranks: the bishop is not confined to a swing.
// (sea_snake_finder.cpp)
bool CollectSwingSquares(TChessboard& b, TSeaSnakeRecord& r);

}  // namespace core::detail
