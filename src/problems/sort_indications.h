#pragma once
// Sort indications as text: the "//@SortIndications:" clause of a problem.
//
// Items are separated by commas (by semicolons when the text has no comma):
//
//   [n.]["~"][Piece][from]["x"|"-"]to["=" Promo]["+"|"++"]["*"]["@" rowpattern]
//
// n: the White move number (none: any number); "~" loose; Piece: a letter
// of FigureLetterToCode in upper case (none: any piece); from: the from
// square (none: any); "x" capture, "-" no capture (none: either); Promo: the
// kind promoted to; "+"/"++" the check given at least; "*" the piece must be
// safe on its target; "@" a board pattern in FEN row form.
#include <string>

#include "problems/problem_types.h"

class TChessProblem;

// One item; throws std::string "Invalid description of SortIndication: " +
// item (Polish with LanguageId 0).
TSortIndication ParseSortIndications(const std::string& item);
// The item's text as ParseSortIndications reads it.
std::string SortIndicationText(const TSortIndication& indication);

// Replaces the indications by those of `text` (empty: none). On an error the
// indications stay as they were and the parser's text is thrown again.
void SetSortIndicationsFromText(TMoveIndications& indications, const std::string& text);
// The items by move number (stored order within a number), joined by "; ".
std::string SortIndicationsToText(const TMoveIndications& indications);

// Reads the clause into the problem: its indications and the set of
// indicated moves.
void SetProblemSortIndications(TChessProblem& problem, const std::string& text);
