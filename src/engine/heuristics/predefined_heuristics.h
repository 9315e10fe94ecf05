#pragma once
// Built-in heuristic texts for a few known problem positions, keyed by the
// piece placement of the start position (the first field of a FEN). The
// automatic choice applies them to the start board after its own choice
// when the user lets predefined indications be used.
#include <atomic>
#include <map>
#include <set>
#include <string>

#include "engine/predicates/chessboard.h"

const std::map<std::string, std::set<std::string>>& PredefinedAdditionalHeuristicsTable();

// Shows an error of a built-in text (the window puts it in an "Information"
// box); none set: the error is dropped. The solve goes on either way.
using TPredefinedHeuristicsErrorHook = void (*)(const std::string& message);
extern std::atomic<TPredefinedHeuristicsErrorHook> g_pfnPredefinedHeuristicsError;

// TChessboard::ApplyPredefinedAdditionalHeuristics: the texts of the board's
// piece placement change its mask, the context's edge and
// SH_DONTLETFIGUREUNBLOCK fields and the problem's safe mode and quicker-mate
// depth. The parameter word is left to the caller.
void ApplyPredefinedAdditionalHeuristics(TChessboard& board);
// The same for a given set of texts, applied in set order; an error stops
// the remaining texts and what the earlier ones changed stays.
void ApplyPredefinedHeuristicTexts(TChessboard& board, const std::set<std::string>& texts);
