// The problem record's side of the search's links, for core tests whose
// positions belong to no problem (or to a test's own fake record, which the
// real problem library must never read): no run state, nothing recorded.
#include <atomic>

#include "core/chessboard.h"
#include "search/problem_link.h"
#include "search/solve_run.h"

uint8_t ProblemRunState(const TChessProblem*) { return RUNSTATE_RUN; }
int16_t ProblemRunStateThread(const TChessProblem*) { return 0; }
bool ProblemRequestRunState(TChessProblem*, uint8_t, int16_t) { return true; }
bool ProblemSetRunState(TChessProblem*, uint8_t, int16_t) { return true; }
bool ProblemRestoreAfterServedSkip(TChessProblem*, const TReorderRequest&) { return true; }
TReorderRequest ProblemReorderRequest(const TChessProblem*) { return TReorderRequest{}; }
void ProblemAddPositionCount(TChessProblem*, int64_t) {}
TProblemSearchSettings ProblemSearchSettings(const TChessProblem*) { return TProblemSearchSettings{}; }
TRelaxationProblemFields ProblemRelaxationFields(TChessProblem*) { return TRelaxationProblemFields{}; }
bool ProblemIsKeyMoveToStop(const TChessProblem*, const TMove&) { return false; }
const TSeaSnakeGuardMap* ProblemSeaSnakeGuards(const TChessProblem*) { return nullptr; }
bool ProblemHasSeaSnakeIntro(const TChessProblem*) { return false; }
int64_t ProblemSecondPositionCount(const TChessProblem*) { return 0; }
TProblemProgress ProblemProgress(const TChessProblem*) { return TProblemProgress{}; }
void ProblemSetProgressPercent(TChessProblem*, float) {}
void ProblemPassStarting(TChessProblem*, uint64_t, int64_t) {}
void ProblemAddKeyMove(TChessProblem*, const TMove&, const std::string&) {}
bool ProblemWantsAllSolutions(const TChessProblem*) { return false; }
void OnProblemBoardMirroredHorizontally(TChessProblem*, const TChessboard&) {}
bool ProblemLowerStopOf(TChessProblem*, int16_t) { return false; }
void ProblemClearRunState(TChessProblem*) {}
// Worker ids of the thread splits: distinct, from the first id above the
// key-move threads' range.
int16_t ProblemAllocateWorkerId(TChessProblem*, int16_t, uint16_t) {
    static std::atomic<int16_t> next{256};
    return next.fetch_add(1);
}
void ProblemReleaseWorkerId(TChessProblem*, int16_t) {}
bool ProblemAddTimedRelaxation(TChessProblem*, uint32_t, uint32_t) { return false; }
