#pragma once
// Built-in solution lines and position moves of a few known problems, keyed
// like the predefined heuristics texts by the piece placement of the start
// position. The solving driver turns them into the problem's sort
// indications when the user lets predefined indications be used. Built once,
// read by any thread.
#include <map>
#include <set>
#include <string>

// Placement -> texts: a solution line ("1. Bc1-a3 Kg1-h2 2. ..."), or, when
// the text holds a comma, a list of White's moves by move number.
const std::map<std::string, std::set<std::string>>& PredefinedSolutionLinesTable();
// Start placement -> (placement of a position of its solution, White to
// move -> White's move there).
const std::map<std::string, std::map<std::string, std::string>>& PredefinedPositionMovesTable();
