#pragma once
// What the position predicates ask of the problem being solved and of the
// search above them: the run state (long route searches give up on a stop
// and wait during a pause), two settings of the run, the capped
// quicker-mate searches and one line predicate of the candidate search.
// The problem record and the search live above the core; these are defined
// by the search (search/core_problem_link.cpp, search/quicker_mate.cpp,
// search/line_predicates.cpp), so a program using them links quorvel_search.
#include <cstdint>

#include "core/chessboard.h"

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

// White to move: a quicker mate found within 9 or 11 half-moves.
bool LookForQuickerMate9(TChessboard& board);
bool LookForQuickerMate11(TChessboard& board);

// The white piece on (file, rank) has a legal one-square move (a knight:
// any legal jump) off the line (dx, dy) through it; the candidate search's
// line predicate (search/line_predicates.cpp).
bool CanWhitePieceMoveOffLine(TChessboard& b, uint8_t file, uint8_t rank, int8_t dx, int8_t dy);
