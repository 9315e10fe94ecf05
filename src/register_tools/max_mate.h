#pragma once
// The longest stored mates of a type: the search over a register's entries
// (TGlobalRegister::FindMaxMateIndexes, cached in MaxMateIndexesCache/*.idx:
// i64 the longest mate, then the u64 indexes holding it, ascending), the
// browsing of those positions by the window, and the longest mates of the
// types a capture, a promotion or a freed static man leads to.
#include <cstdint>
#include <set>
#include <string>

#include "engine/predicates/chessboard.h"

class TGlobalRegister;

// The browsing tool's indexes and its cursor, which stands just after the
// element last shown (window thread only).
extern std::set<uint64_t> g_setMaxMateIndexes;
extern std::set<uint64_t>::iterator g_itMaxMateCursor;
void StepMaxMateCursorBack();

// The largest mate length of the type a text names (kings f7 and h7, the
// men from a2 on; the record gives the other fields). 0 without data.
uint16_t FindMaxMateOfTypeString(const std::string& text, const TChessboard& record);
uint16_t FindMaxMateOfSuccessorTypes(const TGlobalRegister& reg, const TChessboard& record);
// Throws the std::string "Not implemented yet!!!" for a black pawn letter
// without a file group.
uint16_t FindMaxMateOfCustomSubtypes(const TGlobalRegister& reg, const TChessboard& record,
                                     const std::set<uint8_t>& fixedSquares);

// The next k-of-n combination of increasing positions; false (the array
// cleared) after the last.
bool NextCombination(unsigned n, unsigned k, uint8_t* a);
