/*
 * Costs live in a map of maps, heuristics key first and then the 64 square bytes, under one shared
 * mutex that lookups share and writers hold alone.
 */
#include "engine/run/position_costs.h"

#include <algorithm>
#include <mutex>
#include <new>

std::atomic<uint64_t> TPositionCosts::RecordFailures{0};

namespace {
// Copied into an array so that the inner map compares positions by content, not by pointer.
std::array<uint8_t, 64> KeyOf(const uint8_t* squares) {
    std::array<uint8_t, 64> key;
    std::copy(squares, squares + 64, key.begin());
    return key;
}
}  // namespace

bool TPositionCosts::Find(uint64_t key, const uint8_t* squares, int64_t* count) const {
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    const auto outer = m_Map.find(key);
    if (outer == m_Map.end()) return false;
    const auto inner = outer->second.find(KeyOf(squares));
    if (inner == outer->second.end()) return false;
    if (count != nullptr) *count = inner->second;
    return true;
}

void TPositionCosts::Record(uint64_t key, const uint8_t* squares, int64_t count) {
    // Returns before the map is touched, so an earlier nonzero count for the position stays.
    if (count == 0) return;
    try {
        // Declared inside the try block: the lock is already released when the handler counts the
        // failure.
        std::unique_lock<std::shared_mutex> lock(m_Lock);
        m_Map[key][KeyOf(squares)] = count;
    } catch (const std::bad_alloc&) {
        RecordFailures.fetch_add(1, std::memory_order_relaxed);
    }
}

void TPositionCosts::Clear() {
    std::unique_lock<std::shared_mutex> lock(m_Lock);
    m_Map.clear();
}

size_t TPositionCosts::KeyCount() const {
    std::shared_lock<std::shared_mutex> lock(m_Lock);
    return m_Map.size();
}
