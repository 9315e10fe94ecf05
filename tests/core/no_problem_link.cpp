// The problem record's side of the search link for positions of no problem:
// the core tests that call the mate search run it outside any problem.
#include "search/problem_link.h"

uint8_t ProblemRunState(const TChessProblem*) { return RUNSTATE_RUN; }
int16_t ProblemRunStateThread(const TChessProblem*) { return 0; }
TProblemSearchSettings ProblemSearchSettings(const TChessProblem*) { return TProblemSearchSettings{}; }
// The short mate probes the position tests call reach the mate nodes, which
// count positions and may ask to stop: nothing to count or stop here.
bool ProblemRequestRunState(TChessProblem*, uint8_t, int16_t) { return false; }
void ProblemAddPositionCount(TChessProblem*, int64_t) {}
bool ProblemIsKeyMoveToStop(const TChessProblem*, const TMove&) { return false; }
bool ProblemSetRunState(TChessProblem*, uint8_t, int16_t) { return false; }
TReorderRequest ProblemReorderRequest(const TChessProblem*) { return TReorderRequest{}; }
