/*
 * Derives threads per level and levels from the processor counts, and turns a layout into a capped
 * total; the global count starts from the physical cores alone, without the rule.
 */
#include "engine/run/engine_threads.h"

#include "platform/system_info.h"

std::atomic<uint64_t> EngineThreadCount{platform::GetPhysicalCoreCount()};

TThreadLayout ProcessorThreadRule(uint32_t cores, uint32_t logical, uint8_t levels) {
    TThreadLayout layout;
    if (cores > 7 || (cores > 5 && logical > 11)) {
        uint32_t root = 1;
        while ((root + 1) * (root + 1) <= cores) ++root;
        // For 20 cores the root stops at 4, as 5 * 5 > 20; for 8 cores it is 2, raised to 4.
        layout.m_byThreadsPerLevel = static_cast<uint8_t>(root < 4 ? 4 : root > 255 ? 255 : root);
        layout.m_byLevels = 2;
        return layout;
    }
    layout.m_byThreadsPerLevel = static_cast<uint8_t>(cores == 0 ? 1 : cores > 255 ? 255 : cores);
    layout.m_byLevels = levels == 0 ? 1 : levels;
    return layout;
}

TThreadLayout DefaultThreadLayout() {
    return ProcessorThreadRule(platform::GetPhysicalCoreCount(), platform::GetLogicalProcessorCount());
}

uint32_t ThreadLayoutPower(const TThreadLayout& layout) {
    constexpr uint32_t kCap = 32767;
    uint32_t sum = 0, power = 1;
    for (unsigned i = 0; i < layout.m_byLevels; ++i) {
        power *= layout.m_byThreadsPerLevel;
        sum += power;
        // Leaving at the cap keeps the next product, below 32767 * 255, within 32 bits.
        if (power >= kCap || sum >= kCap) return kCap;
    }
    return sum;
}
