// The problem record's side of the search link for positions of no problem:
// the core tests that call the mate search run it outside any problem.
#include "search/problem_link.h"

uint8_t ProblemRunState(const TChessProblem*) { return RUNSTATE_RUN; }
int16_t ProblemRunStateThread(const TChessProblem*) { return 0; }
TProblemSearchSettings ProblemSearchSettings(const TChessProblem*) { return TProblemSearchSettings{}; }
TReorderRequest ProblemReorderRequest(const TChessProblem*) { return TReorderRequest{}; }
