/*
 * Lets a searching thread react to stop, pause and skip requests between moves. RunStateGate polls
 * until it can answer, handing a skip or reorder to Serve, which either unwinds the search or
 * rearranges the move list and resumes. WithdrawServedRequest cleans up from the other side, after
 * a deeper search has returned. Serve and the withdrawal set the same context mark, which
 * TakeResultCutBySkip consumes.
 */
#include "engine/forced_mate/run_state.h"

#include <utility>

#include "engine/run/node_numbering.h"
#include "engine/run/search_context.h"
#include "platform/clock.h"
#include "engine/mate/node_context.h"
#include "engine/run/run_problem_fields.h"

namespace ffm {

using namespace node_support;

namespace {

constexpr uint32_t kPollMs = 10;

Gate Serve(TChessboard& node, TMove* list, uint8_t count, uint8_t& index) {
    TSearchContext& ctx = Context(node);
    TSolveRun* const solveRun = RunOf(node);
    const TReorderRequest request = ReorderRequestOf(solveRun);
    const uint16_t level = static_cast<uint16_t>(request.m_shReorderLevel);
    // For level 6, a node with 5 half-moves left answers 1, one with 4 answers 0, and one with 6
    // or more goes on to the reordering.
    if (node.m_shPliesLeft < level) {
        // Meant for a level above: the request stays posted for it.
        if (level - node.m_shPliesLeft != 1) return Gate::Return0;
        ctx.m_bResultCutBySkip = true;
        return Gate::Return1;
    }
    if (request.m_byReorderMode != 0 && index > 0 && list != nullptr) {
        const uint8_t p = static_cast<uint8_t>(index - 1);
        if (request.m_byReorderMode == 1) {
            std::swap(list[p], list[index]);
        } else {
            const TMove abandoned = list[p];
            // With A B C D and index 2, B moves to the end, giving A C D B; index then drops to 1,
            // where C, the current move, now stands.
            for (uint8_t j = p; j + 1 < count; ++j) list[j] = list[j + 1];
            list[count - 1] = abandoned;
        }
        index = p;
        ctx.m_aPlyMoveCount[node.m_shPliesLeft] = count;
        ctx.m_apPlyMoves[node.m_shPliesLeft] = list;
    }
    // A stop for another thread refuses the restore until it is lowered.
    while (!RestoreAfterServedSkipOf(solveRun, request)) {
        if (IsStopFor(solveRun, ctx.m_shWorkerId) || LoadPause(ctx) >= 2) return Gate::Return0;
        platform::YieldThread();
    }
    return Gate::Play;
}

}  // namespace

Gate RunStateGate(TChessboard& node, TMove* list, uint8_t count, uint8_t& index) {
    TSearchContext& ctx = Context(node);
    TSolveRun* const solveRun = RunOf(node);
    const int16_t worker = ctx.m_shWorkerId;
    for (;;) {
        const uint8_t pause = LoadPause(ctx);
        const bool addressed = IsRunStateFor(solveRun, worker);
        if (!addressed && pause == 0) return Gate::Play;
        if (IsStopFor(solveRun, worker)) return Gate::Return0;
        if (pause >= 2) return Gate::Return0;
        // The addressee is read again after the state, so a skip posted for another thread between
        // the reads is not served here.
        if (addressed && RunStateOf(solveRun) == RUNSTATE_SKIP && IsRunStateFor(solveRun, worker))
            return Serve(node, list, count, index);
        platform::SleepMs(kPollMs);
    }
}

void WithdrawServedRequest(TChessboard& node) {
    TSolveRun* const solveRun = RunOf(node);
    if (solveRun == nullptr || RunStateOf(solveRun) != RUNSTATE_SKIP) return;
    const int16_t thread = RunStateThreadOf(solveRun);
    if (thread != RUNSTATE_ALL_THREADS && thread != Context(node).m_shWorkerId && !IsStopMarkerInSubtree(node, thread))
        return;
    const TReorderRequest request = ReorderRequestOf(solveRun);
    // With 6 half-moves left, level 5 was aimed below and is withdrawn; level 6 or higher stays
    // posted for this node or one above.
    if (static_cast<uint16_t>(request.m_shReorderLevel) >= node.m_shPliesLeft) return;
    // The searches below returned early for it: their answer proves nothing.
    Context(node).m_bResultCutBySkip = true;
    // Restored only while that request is still pending: a pause given
    // since the reads above stays.
    RestoreAfterServedSkipOf(solveRun, request);
}

bool TakeResultCutBySkip(TSearchContext& context) {
    const bool cut = context.m_bResultCutBySkip;
    context.m_bResultCutBySkip = false;
    return cut;
}

}  // namespace ffm
