// The problem record's side of the search's links, for core tests whose
// positions belong to no problem (or to a test's own fake record, which the
// real problem library must never read): no run state, nothing recorded.
#include "core/chessboard.h"
#include "search/problem_link.h"
#include "search/solve_run.h"

TProblemSearchSettings ProblemSearchSettings(const TChessProblem*) { return TProblemSearchSettings{}; }
TRelaxationProblemFields ProblemRelaxationFields(TChessProblem*) { return TRelaxationProblemFields{}; }
const TSeaSnakeGuardMap* ProblemSeaSnakeGuards(const TChessProblem*) { return nullptr; }
bool ProblemHasSeaSnakeIntro(const TChessProblem*) { return false; }
TProblemProgress ProblemProgress(const TChessProblem*) { return TProblemProgress{}; }
void ProblemAddKeyMove(TChessProblem*, const TMove&, const std::string&) {}
bool ProblemWantsAllSolutions(const TChessProblem*) { return false; }
void OnProblemBoardMirroredHorizontally(TChessProblem*, const TChessboard&) {}
bool ProblemAddTimedRelaxation(TChessProblem*, uint32_t, uint32_t) { return false; }
