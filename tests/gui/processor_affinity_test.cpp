#include "gui/processor_affinity.h"

#include <gtest/gtest.h>

TEST(ProcessorAffinity, PopupListsTheSystemsProcessors) {
    struct TCase {
        uint32_t m_nLogical;
        uint64_t m_ullSystem, m_ullProcess;
        std::vector<int> m_vItems;
        bool m_bGreyed;
    };
    std::vector<int> all64;
    for (int n = 0; n < 64; ++n) all64.push_back(n);
    const TCase cases[] = {
        {8, 0xFF, 0x0F, {0, 1, 2, 3, 4, 5, 6, 7}, false},
        {1, 0x1, 0x1, {0}, true},                // one processor: nothing to choose
        {8, 0, 0xFF, {0}, true},                 // the system mask unread
        {8, 0xFF, 0, {0}, true},                 // the process mask unread
        {3, 0b1011, 0b1011, {0, 1, 3}, false},   // a gap in the system's processors
        {64, ~uint64_t{0}, 1, all64, false},
    };
    for (const TCase& c : cases) {
        const TAffinityItems items = AffinityMenuItems(c.m_nLogical, c.m_ullSystem, c.m_ullProcess);
        EXPECT_EQ(items.m_vProcessors, c.m_vItems) << c.m_nLogical << " " << c.m_ullSystem;
        EXPECT_EQ(items.m_bFirstGreyed, c.m_bGreyed) << c.m_nLogical << " " << c.m_ullSystem;
    }
}

TEST(ProcessorAffinity, AToggleFlipsOneProcessorOfTheShownMask) {
    struct TCase {
        uint64_t m_ullProcess, m_ullTicked;
        int m_nProcessor;
        uint32_t m_nProcessors;
        std::optional<uint64_t> m_result;
    };
    const TCase cases[] = {
        {0b1111, 0b1111, 2, 4, 0b1011},
        {0b1011, 0b1011, 2, 4, 0b1111},
        {0b0111, 0b1111, 0, 4, std::nullopt},      // changed outside since it was shown
        {0b1111, 0b0111, 3, 4, std::nullopt},
        {0b1111, 0b101111, 1, 4, 0b1101},           // ticks beyond the listed processors do not count
        {0b10001, 0b0001, 1, 4, 0b0011},            // nor processors of the mask that are not listed
        {0b0001, 0b0001, 0, 1, 0},                  // the last one off: the system refuses it
        {~uint64_t{0}, ~uint64_t{0}, 63, 64, ~uint64_t{0} >> 1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ToggledAffinityMask(c.m_ullProcess, c.m_ullTicked, c.m_nProcessor, c.m_nProcessors), c.m_result)
            << c.m_ullProcess << " " << c.m_ullTicked << " " << c.m_nProcessor;
}
