#pragma once
// The bodies of the worker procedure and its dispatchers, over the node
// members they reach (ForcedMateNodes, or a test's recording double).
#include <array>
#include <cstdint>
#include <utility>

#include "board/chess_exception.h"
#include "engine/run/search_context.h"
#include "engine/forced_mate/node.h"
#include "engine/forced_mate/settings.h"
#include "engine/forced_mate/worker_records.h"
#include "engine/run/run_problem_fields.h"

namespace ffm {

struct ForcedMateNodes {
    template <NodeSettings S>
    static uint8_t Call(TChessboard& board, uint16_t bound) {
        return FindForcedMate<S>(board, bound);
    }
};

namespace detail {
template <class Nodes, size_t... I>
constexpr std::array<TNodeCell, kGridSize> MakeNodeGrid(std::index_sequence<I...>) {
    return {&Nodes::template Call<GridSettings(int(I))>...};
}
}  // namespace detail

// Cell i of the grid runs the member of GridSettings(i).
template <class Nodes>
inline constexpr auto kNodeGrid = detail::MakeNodeGrid<Nodes>(std::make_index_sequence<kGridSize>());

// One of the 60: register use, extra pruning test and depth pick the cell.
template <int L, int V, bool G, class Nodes = ForcedMateNodes>
uint8_t CallFindForcedMateForThread(TMultithreadingLevelParamFFM& record) {
    const int depth = DepthIndex(record.m_shLookForQuickerMateDepth);
    if (depth < 0) throw ChessException(kNoImplementationDepthText);
    const NodeSettings s{int8_t(L), int8_t(V), G, record.m_bUseTemporaryRegister ? Reg::On : Reg::Off,
                         record.m_bExtraPruningTest, kDepthByIndex[depth]};
    return kNodeGrid<Nodes>[size_t(GridIndex(s))](*record.m_pNode, kWorkerBound);
}

namespace detail {
using TThreadDispatcher = uint8_t (*)(TMultithreadingLevelParamFFM&);
// [level][VerifyHeuristics index: -1, 0, 1][log]
template <class Nodes, size_t... I>
constexpr std::array<TThreadDispatcher, 60> MakeThreadDispatchers(std::index_sequence<I...>) {
    return {&CallFindForcedMateForThread<int(I / 6), kVerifyByIndex[(I / 2) % 3], (I % 2) != 0, Nodes>...};
}
}  // namespace detail

template <class Nodes>
inline constexpr auto kThreadDispatchers = detail::MakeThreadDispatchers<Nodes>(std::make_index_sequence<60>());

// Level, then VerifyHeuristics, then log: the dispatcher's result, or the
// "no implementation" text for a value without a member.
template <class Nodes>
uint8_t DispatchWorkerRecord(TMultithreadingLevelParamFFM& record) {
    const uint8_t level = static_cast<uint8_t>(record.m_chFFMLevel);
    if (level >= kLevels) throw ChessException(kNoImplementationLevelText);
    const int v = VerifyIndex(record.m_chVerifyHeuristics);
    if (v < 0) throw ChessException(kNoImplementationVerifyText);
    return kThreadDispatchers<Nodes>[size_t((level * 3 + v) * 2 + (record.m_bMovesLogger ? 1 : 0))](record);
}

template <class Nodes>
void RunWorker(TMultithreadingLevelParamFFM& record) {
    for (uint8_t state = record.m_chState.load(); state == kWorkerWaiting; state = record.m_chState.load())
        record.m_chState.wait(kWorkerWaiting);
    if (record.m_chState.load() == kWorkerCancelled) return;  // record and context untouched
    record.m_chState.exchange(kWorkerReleased);

    TChessboard& node = *record.m_pNode;
    TSearchContext& ctx = *node.m_pSearchContext;
    ctx.m_byHandOverState = 3;
    ctx.m_pSplitMoveArray = record.m_pMoves;
    TChessboard* top = &node;
    while (top->m_pParent != nullptr) top = top->m_pParent;
    ctx.m_pLineRootBoard = top;

    uint8_t result = 0;
    try {
        result = DispatchWorkerRecord<Nodes>(record);
    } catch (...) {
        // A missing member or a failed search: no mate from this worker.
        result = 0;
        record.m_bSearchFailed = true;
    }
    if (ctx.m_bClearStopWhenDone) {
        // Only the stop this worker raised for itself goes.
        if (TSolveRun* run = RunOf(node)) run->LowerStopOf(ctx.m_shWorkerId);
        ctx.m_bClearStopWhenDone = false;
    }
    record.m_shResultDepth = static_cast<int16_t>(ctx.m_aSlotDepth[node.m_shPliesLeft + 1]);
    record.m_bResultCutBySkip = ctx.m_bResultCutBySkip;
    record.m_chResult.exchange(result);
    record.m_chState.exchange(kWorkerDone);
    record.m_chState.notify_all();
}

template <class Nodes>
unsigned ThreadProcFFM(void* record) {
    RunWorker<Nodes>(*static_cast<TMultithreadingLevelParamFFM*>(record));
    return 1;
}

}  // namespace ffm
