#pragma once
// The white-to-move nodes of the single-queen mate search (SH_SINGLEQUEENMATE):
// White moves only its queen (other pieces when it has none), scored toward
// the mating square of the current phase; the black node between them is
// core's TChessboard::SearchSingleQueenBlackReplies, which gives a line up
// once the black king is out of the square's reach.
//
// Answers: 1 mate, 0 no mate, -1 doubtful (a reply was cut as out of reach,
// or White has neither queen nor pawn). The flag byte is passed through the
// black node unchanged and not otherwise read.
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Entry node on the start position: its worker's share of the root moves
// (index modulo m_byMaxThreadsPerSplit); mating first moves go to the
// context's m_SingleQueenMateMoves (every phase's unless the problem stops
// at the first solution).
int8_t FindMateForSingleQueen(TChessboard& board, uint8_t flag);
// The node below the black node (alias FindMateForSingleQueenInner).
int8_t FindMateForMoveOrdering(TChessboard& board, uint8_t flag);
