#pragma once
// Whether a problem is solved in safe mode: the positions where the quick
// heuristics' cuts are too likely to lose the mate (a lone black figure,
// a sea snake, a sweeping rook, a king hemmed in by its own men). Safe mode
// only keeps the search from dropping unproven moves; it never changes keys.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/heuristics/heuristics_choice.h"

// The start position of a solve: switches the problem's safe mode on and
// answers true, or leaves it and answers false. `seaSnake`: the choice found
// a sea snake along a forced line; `cache` the choice's trial cache (null in
// the few-men case). May append the one movable black figure to the
// SH_DONTLETFIGUREUNBLOCK list.
bool DecideSafeMode(TChessboard& board, bool seaSnake, TTrialCache* cache);
// Some white move (the check evasions when in check) that mates, or after
// which every black reply that does not check White is mated at once.
bool HasWhiteMateInTwoIgnoringChecks(TChessboard& board);
// The diagonals a black bishop on `square` could use are all shut by white
// pawns (or squares white pawns take on). `visited` is null at the first call.
bool IsBishopRegionCoveredByWhitePawns(const TChessboard& board, uint8_t square, TSquareList* visited = nullptr);
// Black men (the king among them) with a legal move, White's counted after a
// white pass; `out` lists them.
uint8_t ListMovableBlackMen(TChessboard& board, TSmallSquareList& out);
// White men with a legal move; `out` lists them.
uint8_t ListActiveWhiteMen(TChessboard& board, TSquareList& out);
// Black men a test counts after a white pass (made in check too: the
// checker then counts at once); `out`, when given, lists them.
// Narrow: a move after which White has no mate in one.
uint8_t CountMovableBlackMenNarrow(TChessboard& board, TSmallSquareList* out = nullptr);
// Wide: a move at all, pins ignored (the king still needs a legal one): a
// man frozen by a pin counts, as it may move once its king has.
uint8_t CountMovableBlackMenWide(TChessboard& board, TSmallSquareList* out = nullptr);
// Key test: a legal move.
uint8_t CountMovableBlackMenKeyTest(TChessboard& board, TSmallSquareList* out = nullptr);
// White men with a move the search's make-move accepts (not one a special
// heuristic refuses); `out` lists them. Black to move: none.
uint8_t ListActiveWhiteMenKeyTest(TChessboard& board, TSquareList& out);
