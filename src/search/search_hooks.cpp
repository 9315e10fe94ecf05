#include "search/search_hooks.h"

std::atomic<TPositionCountedHook> g_pfnPositionCountedHook{nullptr};
