#pragma once
// What a node reads of its thread and its problem: the search context, the
// scheduler's pause byte, run-state requests addressed to the thread, the
// run's settings and the position counter.
#include <atomic>
#include <cstdint>

#include "engine/predicates/chessboard.h"
#include "engine/run/search_context.h"
#include "engine/run/run_problem_fields.h"
#include "engine/run/run.h"
#include "engine/run/search_hooks.h"

namespace node_support {

inline TSearchContext& Context(const TChessboard& board) { return *board.m_pSearchContext; }

inline uint8_t LoadPause(const TSearchContext& ctx) { return ctx.m_byPause.load(); }

// A skip or stop request (state 2 or more) meant for all threads or `worker`.
inline bool IsSkipOrStopForThread(const TSolveRun* run, int16_t worker) {
    if (run == nullptr || run->RunState() < RUNSTATE_SKIP) return false;
    const int16_t t = run->RunStateThread();
    return t == RUNSTATE_ALL_THREADS || t == worker;
}
inline bool IsStopFor(const TSolveRun* run, int16_t worker) { return run != nullptr && IsStopForThread(run, worker); }
inline bool IsRunStateFor(const TSolveRun* run, int16_t worker) {
    return run != nullptr && IsRunStateForThread(run, worker);
}

// Longest line of the run (the problem's m_shSearchPlies), or the board's
// own total outside a problem.
inline int SearchPlies(const TChessboard& board) {
    return board.m_pProblem ? SearchPliesOf(board) : board.m_shPliesTotal;
}
inline bool SafeMode(const TChessboard& board) {
    return board.m_pProblem != nullptr && SafeModeOf(board);
}
inline bool NoPromotionFollowUp(const TChessboard& board) {
    return board.m_pProblem != nullptr && NoPromotionFollowUpOf(board);
}
// Positions this thread has counted into its problems; the quicker-mate
// searches take their own share off the problem's counter again.
inline int64_t& PositionTally() {
    thread_local int64_t tally = 0;
    return tally;
}
inline void CountPosition(const TChessboard& board) {
    if (board.m_pProblem) {
        if (TSolveRun* run = RunOf(board)) run->AddPositionCount(1);
        ++PositionTally();
        NotifyPositionCounted(board);
    }
}

}  // namespace node_support
