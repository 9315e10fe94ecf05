/*
 * Works out the processor list of the affinity menu and the mask that toggling an entry gives,
 * with bit n standing for processor n. Nothing here applies a mask; the functions only compute and
 * return values.
 */
#include "gui/processor_affinity.h"

#include <unistd.h>

namespace texts {
// The popup keeps the key letter of no item of the Priority menu.
const TText AffinityPopup{"Koligacja &procesorów", "Processor &affinity", "Прив'язка до &процесорів"};
const TText AffinityChangedOutside{
    "Ustawienia zostały zmienione poza programem.\nPonów próbę zmiany ustawień.",
    "Settings were changed outside the program.\nRetry the attempt to change settings.",
    "Налаштування було змінено поза програмою.\nПовторіть спробу змінити налаштування."};
}  // namespace texts

TAffinityItems AffinityMenuItems(uint32_t logicalProcessors, uint64_t systemMask, uint64_t processMask) {
    TAffinityItems items;
    items.m_vProcessors.push_back(0);
    const bool masksRead = systemMask != 0 && processMask != 0;
    if (logicalProcessors > 1 && masksRead) {
        // Starts at 1 because processor 0 is already in the list; gaps in the system mask are
        // skipped, so mask 1011 lists 0, 1, 3.
        for (int n = 1; n < kAffinityItemsMax; ++n)
            if (systemMask & (uint64_t{1} << n)) items.m_vProcessors.push_back(n);
    } else {
        items.m_bFirstGreyed = true;
    }
    return items;
}

uint64_t GetSystemAffinityMask() {
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    if (configured <= 0) return 0;
    // Shifting a 64-bit value by 64 is undefined, so a full mask is returned directly.
    if (configured >= kAffinityItemsMax) return ~uint64_t{0};
    return (uint64_t{1} << configured) - 1;
}

std::optional<uint64_t> ToggledAffinityMask(uint64_t processMask, uint64_t tickedMask, int processor,
                                            uint32_t processors) {
    const uint32_t count = processors < uint32_t(kAffinityItemsMax) ? processors : uint32_t(kAffinityItemsMax);
    const uint64_t shown = count == uint32_t(kAffinityItemsMax) ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
    const uint64_t ticked = tickedMask & shown;
    if (ticked != (processMask & shown)) return std::nullopt;
    // XOR flips one bit: ticks 0101 with processor 1 give 0111. `processor` must be 0 to 63 for
    // the shift to be defined.
    return ticked ^ (uint64_t{1} << processor);
}
