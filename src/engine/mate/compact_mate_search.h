#pragma once
// The compact mate search with a move budget (TChessboard::FindMateFromStart
// and TChessboard::FindMateFromStartBlackToMove): a refutation search of at
// most `budget` half-moves used by the short-mate iteration of the reply
// ordering and by the trial searches of the automatic choice. The budget
// falls by one per ply; a black reply met with budget below 2 counts as
// answered unless the pruning test cuts it, so running out of budget reads
// as "not refuted".
//
// Stores go only to the sub-register of the position's heuristics key: a
// "mate" bound (which only this search reads back) after an answer 0, a
// doubtful no-mate after a refutation. Nothing enters the main table.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Answers of both routines.
enum : uint8_t {
    COMPACT_NOT_REFUTED = 0,          // White mates, or the budget ran out first
    COMPACT_REFUTED = 1,              // a black line escapes (as far as shown)
    COMPACT_REFUTED_FOR_CERTAIN = 2,  // no white move, stalemate, an escape verdict, the global register
    COMPACT_UNDECIDED = 3,            // a repetition (depth in the slot entry), a stop or a skip
};

// White to move.
uint8_t FindMateFromStart(TChessboard& board, uint16_t budget);
// Black to move.
uint8_t FindMateFromStartBlackToMove(TChessboard& board, uint16_t budget);
