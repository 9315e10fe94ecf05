#pragma once
// How the quick mate solvers of the forced-mate search use the problem's
// temporary register: one probe of the main table with a cap, and one store
// under the proven-position rules. Entries count in half-moves (a mate in
// two is n = 3) and are keyed by the 64 squares alone, so both are made only
// for positions whose squares tell the whole position.
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/mate/temporary_register_link.h"

// TChessboard::ProbeTemporaryRegisterCapped: the main table only (no
// doubtful sub-register), for n = min(half-moves left, cap). 1 a mate within
// n is stored, 0 no mate within n is proven, 254 nothing usable or no probe
// made (a search of 9 half-moves or fewer, fewer than 3 left outside a
// quicker-mate search with an allowance, or an unfaithful key).
uint8_t ProbeTemporaryRegisterCapped(TChessboard& board, uint16_t cap);

// TChessboard::StoreQuickSolverResult: stores the verdict for n half-moves
// when the store rules allow (search above 9 half-moves, 3 or more left, no
// skip or stop for the thread, not abandoned, faithful key).
void StoreQuickSolverResult(TChessboard& board, uint16_t n, bool mate);

// The failure verdict of a solver: "no mate within n" goes to the main table
// only when no reply escaped by a special heuristic on the way; a failure
// that rests on such an escape holds only under the current heuristics and
// is kept in their sub-register as doubtful.
void StoreQuickSolverFailure(TChessboard& board, uint16_t n, bool heuristicEscapeSeen);
