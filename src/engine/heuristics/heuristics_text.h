#pragma once
// Names and texts of the special-heuristics mask (TChessboard::m_nHeuristics):
// the name of each bit, the qualifier text of a bit for a position, and the
// one-line text of a whole mask that the logs and the windows show.
#include <cstdint>
#include <set>
#include <string>

#include "engine/predicates/chessboard.h"
#include "engine/heuristics/heuristics_inputs.h"

// Name of one bit; "..." for anything that is not exactly one named bit.
// Other parts pick a heuristic by this name (case-insensitive).
const char* SpecialHeuristicName(uint32_t bit);
// The bit whose name equals `name` ignoring case, scanning from 0x1 upward;
// 0 when none does.
uint32_t FindSpecialHeuristicByName(const char* name);

// "A1".."H8" for a square below 64; the fallback (or "") for 64 and above.
std::string SquareToText(uint8_t square, const char* fallback = nullptr);

// The single bits of `mask`, ascending (0x80000000 last).
void SpecialHeuristicBitSet(uint32_t mask, std::set<uint32_t>& bits);

// Qualifier text of one bit for `board` (empty for a null board or a bit
// without qualifiers). TChessboard::SpecialHeuristicQualifiers.
std::string SpecialHeuristicQualifiers(uint32_t bit, const TChessboard* board, const THeuristicsInputs& inputs);

// Text of the board's whole mask. TChessboard::HeuristicsText.
std::string HeuristicsText(const TChessboard& board, bool showQuickMode, const THeuristicsInputs& inputs);
