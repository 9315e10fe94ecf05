#pragma once
// The processor-affinity popup of the Priority menu: which processors it
// lists, and the mask a tick or untick of one of them sets. Qt-free.
#include <cstdint>
#include <optional>
#include <vector>

#include "gui/window_texts.h"

// Command of processor i's item.
constexpr int kAffinityCommandBase = 2000;
constexpr int kAffinityItemsMax = 64;

namespace texts {
extern const TText AffinityPopup, AffinityChangedOutside;
}

struct TAffinityItems {
    std::vector<int> m_vProcessors;  // always 0 first, then the others by number
    bool m_bFirstGreyed = false;     // nothing to choose: one processor, or no mask
};
// `systemMask`, `processMask`: 0 when they could not be read.
TAffinityItems AffinityMenuItems(uint32_t logicalProcessors, uint64_t systemMask, uint64_t processMask);

// The processors the system has (the first 64), as a mask; 0 when unknown.
uint64_t GetSystemAffinityMask();

// The mask that toggling processor `processor` sets, from the ticks of the
// items of processors 0 to `processors` - 1 (every processor listed: the
// process's own count follows its mask, and a processor once removed could
// not be added back); none when the ticks no longer show the process's mask
// (it was changed from outside since the menu was shown).
std::optional<uint64_t> ToggledAffinityMask(uint64_t processMask, uint64_t tickedMask, int processor,
                                            uint32_t processors);
