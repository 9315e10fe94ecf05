#pragma once
// Keys for register tests: distinct square sets made from a number.
#include <cstdint>
#include <random>

#include "stores/registers/register_item.h"

inline TChessboardRegisterItem TestKey(uint64_t id) {
    TChessboardRegisterItem k{};
    static constexpr uint8_t kCodes[] = {0x41, 0x42, 0x44, 0x48, 0x4C, 0x50, 0x81, 0x82, 0x84, 0x88, 0x8C, 0x90};
    std::mt19937_64 rng(id * 0x9E3779B97F4A7C15ull + 1);
    for (int sq = 8; sq < 64; ++sq)
        if (rng() % 4 == 0) k.m_aBoard[sq] = kCodes[rng() % 12];
    // The id itself on the first rank keeps keys of different ids apart.
    for (int b = 0; b < 5; ++b) k.m_aBoard[b] = uint8_t(id >> (8 * b));
    return k;
}
