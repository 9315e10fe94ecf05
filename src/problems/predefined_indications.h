#pragma once
// The built-in tables of known problems as the problem's sort indications:
// the White moves the search tries first at a move number of a known line,
// or in a known position of its solution.
#include <cstdint>
#include <string>

class TChessProblem;

// TChessProblem::ApplyPredefinedSortIndications: replaces the indications
// an earlier call added by those of the start position's placement; answers
// the number of solution lines read. A move list replaces the problem's own
// indications only when it has none, so that nothing the file holds is lost.
// Throws the parser's text for a built-in text it cannot read.
uint16_t ApplyPredefinedSortIndications(TChessProblem& problem);
// Drops what ApplyPredefinedSortIndications and AddVariantSortIndications added.
void RemovePredefinedSortIndications(TChessProblem& problem);
// The setting UseMainVariantAsSortIndications: with 1 the main variant's
// White moves, with 2 or more those of every stored variant, become sort
// indications along their lines (not written to the file; dropped with the
// built-in ones). Returns the number of variants taken.
uint16_t AddVariantSortIndications(TChessProblem& problem, uint8_t mode);
// TChessProblem::HasPredefinedIndications: the start position is a key of a
// built-in table (these or the heuristics texts); `placement` gets its
// piece placement.
bool HasPredefinedIndications(const TChessProblem& problem, std::string* placement = nullptr);
