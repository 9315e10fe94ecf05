#pragma once
// The shortest walk of a king-stepping piece over a caller's map of
// passable squares (the white king's marches), and the king path that
// afterwards picks a first step after which Black has no check. Depth-first
// with three prunes: the moves left, the best length found, and routes of
// twelve or more squares that pass next to an earlier square of their own.

#include <cstdint>

#include "board/position.h"

struct TRouteStepMap;         // engine/predicates/route_step_map.h

// --- piece routes ---
// King steps over squareMap (0 closed, 255 open once the black pawns
// guarding it are taken, else open) within the moves left: the length
// (squares, start and target included) and the route in path from
// index depth; `best` unchanged when nothing shorter is found below,
// -1 none or given up (a stop polled from the problem's run state).
int8_t FindPieceRoute(TChessboard& board, uint8_t startFile, uint8_t startRank, uint8_t targetFile, uint8_t targetRank,
                      const uint8_t* squareMap, uint8_t* path, int8_t depth, const TRouteStepMap* steps,
                      int8_t best);
// The same from the top without the moves-left bound (depth and best
// are not used), then a first step after which Black has no check;
// 255 none or given up.
uint8_t FindKingPathTowards(TChessboard& board, uint8_t startFile, uint8_t startRank, uint8_t targetFile, uint8_t targetRank,
                            const uint8_t* squareMap, uint8_t* path, int8_t depth, int8_t best,
                            const TRouteStepMap* steps);
