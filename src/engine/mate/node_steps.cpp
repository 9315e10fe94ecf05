// Steps the nodes of every family share.
#include "engine/mate/node_steps.h"

#include <utility>

#include "platform/clock.h"
#include "platform/spin_lock.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/node_context.h"

namespace node_support {

// The initializer list saves mask, parameters and strict flag before the body changes them, so a
// nested run hands back the outer run's state. ComputeHeurParams takes the board and must come
// after the mask has gained its bits.
TKingKeptOnEdge::TKingKeptOnEdge(TChessboard& board, uint32_t extra)
    : m_Board(board),
      m_nMask(board.m_nHeuristics),
      m_nParams(board.m_nHeurParams),
      m_bStrict(Context(board).m_bKeepKingOnEdgeStrict) {
    TSearchContext& ctx = Context(board);
    ++ctx.m_byDontLetKingMoveRuns;
    board.m_nHeuristics |= SH_KEEPKINGONTHEEDGE | extra;
    ctx.m_bKeepKingOnEdgeStrict = true;
    board.m_nHeurParams = ComputeHeurParams(board);
}

// The run counter is stepped down rather than restored, which keeps the count of outer runs that
// are still open.
TKingKeptOnEdge::~TKingKeptOnEdge() {
    TSearchContext& ctx = Context(m_Board);
    --ctx.m_byDontLetKingMoveRuns;
    m_Board.m_nHeuristics = m_nMask;
    m_Board.m_nHeurParams = m_nParams;
    ctx.m_bKeepKingOnEdgeStrict = m_bStrict;
}

PollResult PollRunState(TChessboard& board, TMove* list, uint8_t& count, uint8_t& i, bool allowReorder,
                        bool whiteNode, bool sharedList) {
    TSearchContext& ctx = Context(board);
    TSolveRun* const solveRun = RunOf(board);
    const int16_t worker = ctx.m_shWorkerId;
    const int r = board.m_shPliesLeft;
    while (IsRunStateFor(solveRun, worker)) {
        const uint8_t state = RunStateOf(solveRun);
        if (state >= RUNSTATE_STOP) return PollResult::Return0;
        if (state == RUNSTATE_SKIP) {
            const TReorderRequest req = ReorderRequestOf(solveRun);
            // A request level above r means this node lies below the requested one and must
            // unwind. For level 9, a white node at r = 8 returns 1, a black node at 8 returns 0,
            // and so does a node at 7.
            if (r < req.m_shReorderLevel) {
                if (whiteNode && req.m_shReorderLevel - r == 1) return PollResult::Return1;
                return PollResult::Return0;
            }
            if (!allowReorder) return PollResult::Go;
            PollResult result = PollResult::Go;
            if (req.m_byReorderMode != 0 && i > 0 && !sharedList) {
                // i already stands one past the move being searched, so list[i - 1] is the
                // abandoned one. With A B C D and i = 2, mode 1 gives A C B D and another nonzero
                // mode A C D B; stepping i back to 1 makes C next.
                if (req.m_byReorderMode == 1) {
                    std::swap(list[i - 1], list[i]);
                } else {
                    const TMove abandoned = list[i - 1];
                    for (uint8_t j = static_cast<uint8_t>(i - 1); j + 1 < count; ++j) list[j] = list[j + 1];
                    list[count - 1] = abandoned;
                }
                --i;
                ctx.m_aPlyMoveCount[r] = count;
                ctx.m_apPlyMoves[r] = list;
                result = PollResult::StepBack;
            }
            // The restore is retried until it succeeds; a stop or a pause level of 2 or more ends
            // the wait.
            while (!RestoreAfterServedSkipOf(solveRun, req)) {
                if (IsStopFor(solveRun, worker) || LoadPause(ctx) >= 2) return PollResult::Return0;
                platform::YieldThread();
            }
            if (whiteNode && !sharedList) {
                if (req.m_byReorderCount == 0) {
                    for (uint8_t j = static_cast<uint8_t>(i + 1); j < count; ++j) {
                        if (TMove::IsSameMove(list[j], req.m_nReorderMove)) {
                            i = j;
                            result = PollResult::StepBack;
                            break;
                        }
                    }
                } else if (req.m_byReorderCount > 1) {
                    // A count of n moves i forward by n - 1, held at the last move: i = 2 with n =
                    // 5 aims at 6, and a list of 6 moves gives 5. A count of 1 leaves i alone.
                    unsigned target = i + req.m_byReorderCount - 1u;
                    if (target > count - 1u) target = count - 1u;
                    i = static_cast<uint8_t>(target);
                    result = PollResult::StepBack;
                }
            }
            return result;
        }
        // A pause: wait and look again.
        platform::SleepMs(100);
    }
    return PollResult::Go;
}

}  // namespace node_support
