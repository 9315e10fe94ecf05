#include "engine/run/observed_context.h"

#include <atomic>
#include <mutex>

#include "engine/run/search_context.h"

namespace {

std::mutex g_observedMutex;
TSearchContext* g_pObserved = nullptr;  // under g_observedMutex

// The window reads another thread's context while that thread goes on
// writing it: every byte is loaded atomically, so a reader sees a value that
// was written, if perhaps a stale one.
template <class T>
T Load(const T& field) {
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}

}  // namespace

bool GetSearchSlotInfo(const TSearchContext& ctx, uint16_t slot, uint8_t& first, uint8_t& second, uint8_t& count,
                       TMove* moves) {
    if (slot >= PLY_STACK_SLOTS) {
        first = 0, second = 0xFF, count = 0;
        return false;
    }
    first = Load(ctx.m_aPlyMoveIndex[slot]);
    second = Load(ctx.m_aPlyMoveIndex2[slot]);
    count = Load(ctx.m_aPlyMoveCount[slot]);
    TMove* list = Load(ctx.m_apPlyMoves[slot]);
    if (moves != nullptr) {
        for (unsigned i = 0; i < count; ++i) {
            if (list == nullptr) {
                moves[i] = TMove{0, 0, 0, 0};
                continue;
            }
            moves[i].m_byFrom = Load(list[i].m_byFrom);
            moves[i].m_byTo = Load(list[i].m_byTo);
            moves[i].m_byPromotion = Load(list[i].m_byPromotion);
            moves[i].m_chScore = Load(list[i].m_chScore);
        }
    }
    // The slots are indexed by half-moves left: the next deeper one is below.
    const bool deeperList = slot > 0 && Load(ctx.m_apPlyMoves[slot - 1]) != nullptr;
    return !deeperList && !ctx.m_vReplyStates.empty();
}

TSearchSlotInfo ReadSearchSlot(const TSearchContext& ctx, uint16_t slot) {
    TSearchSlotInfo info;
    TMove moves[255];
    info.m_bDeepest = GetSearchSlotInfo(ctx, slot, info.m_byFinished, info.m_byCurrent, info.m_byCount, moves);
    if (slot < PLY_STACK_SLOTS && Load(ctx.m_apPlyMoves[slot]) != nullptr) info.m_vMoves.assign(moves, moves + info.m_byCount);
    if (info.m_bDeepest) {
        info.m_vValues = ctx.m_vReplyValues;
        info.m_vResults = ctx.m_vReplyResults;
        info.m_vStates = ctx.m_vReplyStates;
    }
    return info;
}

void PublishObservedSearchContext(TSearchContext* ctx) {
    std::lock_guard lock(g_observedMutex);
    g_pObserved = ctx;
}

void ReleaseObservedSearchContext(const TSearchContext* ctx) {
    std::lock_guard lock(g_observedMutex);
    if (g_pObserved == ctx) g_pObserved = nullptr;
}

TSearchContext* RetargetObservedContext(TSearchContext* released, TSearchContext* replacement) {
    std::lock_guard lock(g_observedMutex);
    TSearchContext* found = g_pObserved;
    if (found == released) g_pObserved = replacement;
    return found;
}

bool HasObservedSearchContext() {
    std::lock_guard lock(g_observedMutex);
    return g_pObserved != nullptr;
}

bool ReadObservedSearchSlot(uint16_t slot, TSearchSlotInfo& info) {
    std::lock_guard lock(g_observedMutex);
    const TSearchContext* ctx = g_pObserved;
    if (ctx == nullptr) return false;
    // A worker's copies of the slots above its split are those of the split
    // moment; the thread it was split from (waiting in the split while its
    // workers live) holds the current ones.
    while (ctx->m_shSplitPlies != 0 && ctx->m_shSplitPlies < slot && ctx->m_pParentContext != nullptr)
        ctx = ctx->m_pParentContext;
    info = ReadSearchSlot(*ctx, slot);
    return true;
}
