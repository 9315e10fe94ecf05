#pragma once
// Two small graph searches over the squares: the black king's route to the
// neighbourhood of a target over squares White does not attack, and the
// bishop-move distances of a black bishop from a set of start squares.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// The route from square a (path entry d - 1) toward b: the number of king
// steps (1 when a neighbour of a lies next to b), or 255 when no route
// exists or a stop request addresses this search's thread. Writes the next
// square to path[d] and, when the route ends, b to path[d + 1] (the path
// needs room for 66 entries). attackCache: per square 0xFF unknown, 0 free,
// 1 attacked by White; stepsMemo: negative unexplored, 0 dead end, else the
// steps from that square. Both are filled by the search and shared by its
// recursive calls.
uint8_t SearchBlackKingRoute(TChessboard& board, uint8_t d, uint8_t* path, uint8_t a, uint8_t b,
                             uint8_t* attackCache, int8_t* stepsMemo);

// Breadth first along diagonal rays from the frontier: distance[s] is set
// (one more than its origin) for every unvisited square reached; a square is
// walked on only when it is t or White cannot win the piece of t there.
// distance: negative unvisited; the caller sets the start squares to 0 and
// puts them in the frontier. Returns 0; the map is the answer.
uint8_t SpreadBlackBishopDistances(TChessboard& board, int8_t* distance, TSquareList& frontier, uint8_t t);
