// The problem record's side of the search's links, for core tests whose
// positions belong to no problem (or to a test's own fake record, which the
// real problem library must never read): no run state, nothing recorded.
#include "core/chessboard.h"
#include "search/problem_link.h"
#include "search/solve_run.h"

uint8_t ProblemRunState(const TChessProblem*) { return RUNSTATE_RUN; }
int16_t ProblemRunStateThread(const TChessProblem*) { return 0; }
bool ProblemRequestRunState(TChessProblem*, uint8_t, int16_t) { return true; }
bool ProblemSetRunState(TChessProblem*, uint8_t, int16_t) { return true; }
TReorderRequest ProblemReorderRequest(const TChessProblem*) { return TReorderRequest{}; }
void ProblemAddPositionCount(TChessProblem*, int64_t) {}
TProblemSearchSettings ProblemSearchSettings(const TChessProblem*) { return TProblemSearchSettings{}; }
bool ProblemIsKeyMoveToStop(const TChessProblem*, const TMove&) { return false; }
TProblemProgress ProblemProgress(const TChessProblem*) { return TProblemProgress{}; }
void ProblemSetProgressPercent(TChessProblem*, float) {}
void ProblemPassStarting(TChessProblem*, uint64_t, int64_t) {}
void ProblemAddKeyMove(TChessProblem*, const TMove&, const std::string&) {}
bool ProblemWantsAllSolutions(const TChessProblem*) { return false; }
void OnProblemBoardMirroredHorizontally(TChessProblem*, const TChessboard&) {}
