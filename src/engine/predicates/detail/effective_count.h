#pragma once
// The attackers of a flagged square list that really take part: an entry
// marked pinned (bit 6) does not count, nor does one behind a pinned piece
// that acts through it (bit 7).
#include <cstdint>

inline int EffectiveAttackerCount(const uint8_t* entries, uint8_t count) {
    int n = count;
    bool behindPinned = false;
    for (uint8_t i = 0; i < count; ++i) {
        if (behindPinned && i > 0) {
            if (entries[i - 1] & 0x80) --n;
            else behindPinned = false;
        }
        if (entries[i] & 0x40) {
            --n;
            if (entries[i] & 0x80) behindPinned = true;
        }
    }
    return n;
}
