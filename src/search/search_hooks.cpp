/*
 * Holds two process-wide atomics: a hook pointer, null at start, and a poll counter.
 */
#include "search/search_hooks.h"

std::atomic<TPositionCountedHook> g_pfnPositionCountedHook{nullptr};
std::atomic<uint64_t> g_nRunWatchPolls{0};
