#pragma once
// Hooks into a running search for tests and tools: they let a test freeze a
// search at a known point, post a request or move a manual clock without
// depending on how fast the machine searches. Null in a normal run.
#include <atomic>
#include <cstdint>

#include "engine/predicates/chessboard.h"

// Called on the searching thread each time a node counts a position into
// its problem's position counter.
using TPositionCountedHook = void (*)(const TChessboard& board);
extern std::atomic<TPositionCountedHook> g_pfnPositionCountedHook;

inline void NotifyPositionCounted(const TChessboard& board) {
    if (const TPositionCountedHook hook = g_pfnPositionCountedHook.load(std::memory_order_relaxed)) hook(board);
}

// Called on the searching thread before each look of the position tests at
// the run state (a long route search once per level, and the quick "is a
// request addressed here" test); a test posts its scripted state there.
class TSolveRun;
using TRunStateLookHook = void (*)(TSolveRun& run);
extern std::atomic<TRunStateLookHook> g_pfnRunStateLookHook;

inline void NotifyRunStateLook(TSolveRun& run) {
    if (const TRunStateLookHook hook = g_pfnRunStateLookHook.load(std::memory_order_relaxed)) hook(run);
}

// Polls completed by the watch thread of a solve run (time limit and
// progress line); a test that moves a manual clock waits for the next one.
extern std::atomic<uint64_t> g_nRunWatchPolls;

// Called by a thread split before it starts worker `index` (0 first); false
// makes that start fail as a thread that cannot be created would.
using TSplitWorkerStartHook = bool (*)(unsigned index);
extern std::atomic<TSplitWorkerStartHook> g_pfnSplitWorkerStartHook;
