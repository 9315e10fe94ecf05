#pragma once
// The search context whose progress the window shows, published by the
// search under one process-wide mutex, and the per-slot reply lists read
// from a context. A context withdraws itself when its data part goes
// (TSearchContext::DestroyData), so a reader holding the mutex never sees a
// freed one.
#include <cstdint>
#include <vector>

#include "engine/predicates/chessboard.h"

class TSearchContext;

// What a ply slot of a context says about the replies of its node.
struct TSearchSlotInfo {
    uint8_t m_byFinished = 0;    // replies finished (the first per-slot counter)
    uint8_t m_byCurrent = 0xFF;  // reply under analysis, 255 none (the second)
    uint8_t m_byCount = 0;
    std::vector<TMove> m_vMoves;  // m_byCount moves, empty when the slot has no list
    bool m_bDeepest = false;
    // The context's per-reply value, result and state bytes, copied when the
    // slot is the deepest.
    std::vector<uint8_t> m_vValues, m_vResults, m_vStates;
};

// Reads the counters, the move count and (when `moves` is given, room for
// 255) the list of `slot`. True when the slot is the deepest in use: no list
// in the next deeper slot (or none below it), and the context holds its
// per-reply arrays.
bool GetSearchSlotInfo(const TSearchContext& ctx, uint16_t slot, uint8_t& first, uint8_t& second, uint8_t& count,
                       TMove* moves);
// The whole slot, with the per-reply arrays when it is the deepest.
TSearchSlotInfo ReadSearchSlot(const TSearchContext& ctx, uint16_t slot);

// Makes `ctx` (null: none) the observed context.
void PublishObservedSearchContext(TSearchContext* ctx);
// Called when `ctx` goes: it stops being the observed context.
void ReleaseObservedSearchContext(const TSearchContext* ctx);
// The window's ContextReleaseHook: when the observed context is `released`
// (a scheduler slot about to be freed), the panel follows `replacement`
// instead. Returns the context it found observed.
TSearchContext* RetargetObservedContext(TSearchContext* released, TSearchContext* replacement);
bool HasObservedSearchContext();
// Reads `slot` of the observed context under the mutex; a split worker
// answers for the slots above its split with the context it was split
// from. False when no context is published.
bool ReadObservedSearchSlot(uint16_t slot, TSearchSlotInfo& info);
