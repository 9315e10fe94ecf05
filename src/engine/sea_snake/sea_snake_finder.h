#pragma once
// The sea-snake finder: the pattern in a position, after one of White's
// moves along a forced line, and after a white move that leaves Black one
// reply; with its pieces: Black's mate-in-one answer to a white move, the
// black pawns beside entombed bishops, and the set comparison of the
// analyses' square lists.

#include <cstdint>
#include <vector>

#include "board/position.h"

struct TSeaSnakeRecord;           // engine/run/search_context.h
struct TSeaSnakeRoute;            // engine/run/search_context.h

// --- sea-snake finder and its forcing lines ---
// Black to move has a reply that mates or escapes (heuristics off).
bool CanBlackMateInOne(TChessboard& board);
// Fills the context's m_SeaSnakeBishopPawns.
void ListPawnsBesideEntombedBishops(TChessboard& board);
// The sea snake of this position (empty record, pendulum 255, when
// none): a black piece swinging between two squares while the rest of
// Black is tied down. Found: the context's lists, the problem's target
// map and the region cache are updated. `routes` gets the king's route
// past a shutting black rook.
TSeaSnakeRecord FindSeaSnake(TChessboard& board, TSeaSnakeRecord& out, std::vector<TSeaSnakeRoute>& routes);
// The same after a white move that leaves Black one pattern-keeping reply.
bool FindSeaSnakeFallback(TChessboard& board);
uint8_t ListWhiteMovesWithSingleBlackReply(TChessboard& board, TMove* out);
// At the root under SH_SEASNAKE: the region cache entry of the context's
// pattern (the white king's safe squares), with, when the dialog's
// option is on, the pattern analysed again for the context's square
// list and the problem's target map.
void PrepareSeaSnakeRegionData(TChessboard& board);

// The sea snake after one of White's `count` moves (or after Black's
// only defence to it); the chosen one goes to the context and problem.
bool FindSeaSnakeAlongForcedLine(TChessboard& board, uint8_t count, const TMove* moves);
