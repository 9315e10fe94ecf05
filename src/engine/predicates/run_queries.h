#pragma once
// What the position predicates ask of the run they serve: the run state
// (long route searches give up on a stop and wait during a pause) and two
// settings of the run's problem, both from the run the position's context
// carries (engine/run/run_queries.cpp).
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Serves the run state of the position's problem for a long core search
// (piece routes, king paths), polled once per level entered. A pause for
// this thread or for all waits here (100 ms naps between looks); true when
// the search must give up: a stop for this thread or for all, or a skip or
// reorder request whose level lies above the position (its half-moves left
// below the request's level). A request for another thread is left alone.
// Without a problem nothing is ever asked.
bool ShouldLongSearchGiveUp(const TChessboard& board);

// The run state is set and addressed to all threads or to the position's
// worker (read without the run-state lock; the fields are atomic).
bool IsRunStateForPosition(const TChessboard& board);

// The problem runs its search from the current position of the played line
// (the first board of the search then has that line as its parent chain).
bool IsSolvingFromCurrentPosition(const TChessboard& board);

// The problem's copy of its stipulation in half-moves for the running
// search; the position's own total outside any problem.
int16_t StipulationPlies(const TChessboard& board);
