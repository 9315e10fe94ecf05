// The core's questions about the run (engine/predicates/run_queries.h), answered from
// the position's run and its problem's fields.
#include "engine/predicates/run_queries.h"
#include "engine/run/search_context.h"
#include "platform/clock.h"
#include "engine/run/run_problem_fields.h"
#include "engine/run/run.h"
#include "engine/run/search_hooks.h"

namespace {

int16_t WorkerOf(const TChessboard& board) {
    return board.m_pSearchContext ? board.m_pSearchContext->m_shWorkerId : int16_t(0);
}

}  // namespace

bool IsRunStateForPosition(const TChessboard& board) {
    TSolveRun* run = RunOf(board);
    if (run == nullptr) return false;
    NotifyRunStateLook(*run);
    return IsRunStateForThread(run, WorkerOf(board));
}

bool ShouldLongSearchGiveUp(const TChessboard& board) {
    TSolveRun* run = RunOf(board);
    if (!run) return false;
    const int16_t worker = WorkerOf(board);
    for (;;) {
        NotifyRunStateLook(*run);
        const uint8_t state = run->RunState();
        if (state == RUNSTATE_RUN) return false;
        const int16_t thread = run->RunStateThread();
        if (thread != RUNSTATE_ALL_THREADS && thread != worker) return false;
        // The state and its thread are atomic fields, so a stop read here is
        // a stop the problem really posted.
        if (state >= RUNSTATE_STOP) return true;
        if (state == RUNSTATE_SKIP)
            return board.m_shPliesLeft < uint16_t(run->ReorderRequest().m_shReorderLevel);

        platform::SleepMs(100);  // paused: look again
    }
}

bool IsSolvingFromCurrentPosition(const TChessboard& board) {
    return board.m_pProblem && SolvingFromCurrentPositionOf(board);
}

int16_t StipulationPlies(const TChessboard& board) {
    return board.m_pProblem ? SearchPliesOf(board)
                            : int16_t(board.m_shPliesTotal);
}
