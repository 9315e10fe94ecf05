#pragma once
// Matching the problem's sort indications against the line of play: the
// white-move analysis puts a candidate first when it matches an indication
// of its move number and the moves played before matched the indications of
// the earlier move numbers. Also the check of an expected order of White's
// first moves that regression runs use to verify the engine's sorting.
//
// The indications (TChessProblem::m_mapSortIndications) are filled by the
// problem-text reader and only read here, by the searching threads.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "problems/problem_types.h"

// The indications stored under exactly that move number, or null.
const std::vector<TSortIndication>* FindMoveHintsForDepth(const TMoveIndications& indications, int16_t moveNumber);
bool IsTreeEmpty(const TMoveIndications& indications);

// One indication, stored under `key`, against the position X reached by
// White's move (X has a parent).
bool DoesIndicationMatch(const TMoveIndications& indications, int16_t key, const TSortIndication& indication,
                         const TChessboard& x);
// The indications of the move numbers below `moveNumber` (a key of the map)
// match the line that leads to `position` (the position after White's
// move `moveNumber`); indications under key 0 stand in for any number.
bool MatchStoredIndication(const TMoveIndications& indications, int16_t moveNumber, const TChessboard& position);
// The 64 squares against a pattern of eight FEN-like ranks (8th first, one
// separator after each but the last): a digit n covers n squares that are
// empty or hold a black pawn, a letter one square with exactly that piece,
// any other character one empty square.
bool DoesBoardRowMatchPattern(const uint8_t* squares, const std::string& pattern);
