#pragma once
// The per-position search costs of a problem (TChessProblem::m_mapPositionCosts):
// for a heuristics key (mask in the low 32 bits, parameter word in the high
// 32 bits) and a position's 64 squares, how many positions its search took.
//
// The level-1 and level-2 white nodes record a cost when they store a
// verdict; while the best-defence analysis runs, a stored register answer
// counts only when its cost is known, and the cost is then added to the
// position counters as if the position had been searched again.
//
// Several search threads record and look up at once: writers take the lock
// exclusively, readers share it and never insert.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <shared_mutex>

class TPositionCosts {
public:
    // The stored count of the position under the key, or false.
    bool Find(uint64_t key, const uint8_t* squares, int64_t* count) const;
    // The count of the position under the key becomes `count` (the last
    // record wins); a count of 0 records nothing. An allocation failure is
    // counted in RecordFailures and otherwise ignored.
    void Record(uint64_t key, const uint8_t* squares, int64_t count);
    void Clear();
    size_t KeyCount() const;

    // Records lost to an allocation failure, over the whole process.
    static std::atomic<uint64_t> RecordFailures;

private:
    mutable std::shared_mutex m_Lock;
    std::map<uint64_t, std::map<std::array<uint8_t, 64>, int64_t>> m_Map;
};

// The position-count marks of the level-1 and level-2 white nodes, indexed
// by half-moves left / 2 (m_allMoveEntryCount, m_allMoveStartCount; aliases
// m_aLevelEntryMarks, m_aLevelLoopMarks): the problem's second position
// counter as a node saw it at its entry and at the start of its current
// move. Shared by the threads of a problem as plain statistics.
struct TLevelCountMarks {
    static constexpr unsigned kSize = 300;
    std::array<std::atomic<int64_t>, kSize> m_aEntry{};
    std::array<std::atomic<int64_t>, kSize> m_aMoveStart{};
};
