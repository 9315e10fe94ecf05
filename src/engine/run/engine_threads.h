#pragma once
// How many threads the engine runs: the threads per multithreading level
// (EngineThreadCount, the n of THREADS n^m) and the levels (the m), with the
// rule that chooses them from the processor counts.
#include <atomic>
#include <cstdint>

// Threads per multithreading level (aliases g_nEngineThreads,
// g_nThreadsPerLevel, ThreadsPerLevel, g_nSearchThreads, g_nThreads): the
// processor cores at start, then what the window's thread box or the options
// set. The splits of a search from the current position take it as their
// worker count. Never saved.
extern std::atomic<uint64_t> EngineThreadCount;

struct TThreadLayout {
    uint8_t m_byThreadsPerLevel = 1;
    uint8_t m_byLevels = 1;  // MultithreadingLevels
};

// The processor rule: with more than 7 cores, or more than 5 cores and more
// than 11 logical processors, max(4, floor(sqrt(cores))) threads per level
// and 2 levels; otherwise one thread per core (at most 255) and `levels`.
TThreadLayout ProcessorThreadRule(uint32_t cores, uint32_t logical, uint8_t levels = 1);
// The rule for this machine.
TThreadLayout DefaultThreadLayout();

// Threads of a layout: n + n^2 + ... + n^m, capped at 32767 (the most the
// thread box and the options dialog accept, exclusive).
uint32_t ThreadLayoutPower(const TThreadLayout& layout);

// Nice offset of a search thread for the problem's thread priority
// (m_nThreadPriority: -2 lowest, -1 below normal, 0 normal, 1 above normal,
// 2 highest): one nice step per priority step, the other way round.
constexpr int ThreadNiceOffset(int32_t priority) {
    return priority < -19 ? 19 : priority > 19 ? -19 : -priority;
}
