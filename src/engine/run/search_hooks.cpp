// Process-wide hooks and counters of the search, kept apart from the solve
// run so that the nodes link without it.
#include "engine/run/search_hooks.h"
#include "engine/run/solve_run.h"

std::atomic<TProgressTextCallback> g_pfnProgressTextCallback{nullptr};
std::atomic<int64_t> g_nRootSolveThreads{0};

void SetProgressTextCallback(TProgressTextCallback callback) {
    g_pfnProgressTextCallback.store(callback, std::memory_order_release);
}

std::atomic<TPositionCountedHook> g_pfnPositionCountedHook{nullptr};
std::atomic<uint64_t> g_nRunWatchPolls{0};
std::atomic<TRunStateLookHook> g_pfnRunStateLookHook{nullptr};
std::atomic<TSplitWorkerStartHook> g_pfnSplitWorkerStartHook{nullptr};
