#pragma once
// Walks on the board that other code turns into heuristics: a depth-first
// white-king walk to a square over safe squares, the first step of the
// white king's shortest march to the black king over squares Black cannot
// come to defend, and the number of moves a black bishop needs to each
// square over squares White does not cover. Only the caller's buffers are
// written; a piece lifted for a test is put back at once.

#include <cstdint>

#include "board/position.h"

// --- king paths and distance maps ---
// Some square within one step of path[0..n-1], or two steps from one of
// path[0..n-2] with a common neighbour White does not hold and Black
// does not attack: the walk could have cut the corner.
bool DoesSquareShortcutKingPath(const TChessboard& board, const uint8_t* path, uint8_t n, uint8_t s);
// Depth-first white-king walk from `a` (path[0..depth-1] so far) over
// squares Black does not attack (cache by square, 255 unknown) to next
// to `b`; on success the path ends with b. deadEnds: 0 for a square
// whose search failed, never entered again.
bool FindWhiteKingPathToSquare(TChessboard& board, uint8_t depth, uint8_t* path, uint8_t a, uint8_t b, uint8_t* attackCache,
                               uint8_t* deadEnds);
// First step of the white king's shortest march to the black king over
// squares Black cannot defend (nor come to defend); 255 none.
uint8_t FindWhiteKingFirstStepTowardsBlackKing(TChessboard& board);
// Black moves that bring a piece not yet attacking the square to cover
// it (pinned pieces left out); the number written.
uint8_t ListBlackMovesToCoverSquare(TChessboard& board, uint8_t file, uint8_t rank, TMove* out);
// Bishop moves from the frontier's squares (set to 0 in the map by the
// caller; others negative) to each square over squares White does not
// cover; `a` is never covered. The frontier is consumed.
void BuildBlackBishopDistanceMap(TChessboard& board, int8_t* distance, TSquareList& frontier, uint8_t a);
