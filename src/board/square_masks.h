#pragma once
// Masks of the board array's squares (bit 0 = a1), read 16 squares at a time
// where the processor allows: for the loops that only look for a few men.
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/position.h"

namespace board_masks {

// Squares holding a man of the colour bit `colour` (COLOUR_WHITE or
// COLOUR_BLACK).
inline uint64_t MenOfColour(const TChessboard& b, uint8_t colour) {
#if defined(__SSE2__)
    static_assert(COLOUR_WHITE == 0x40 && COLOUR_BLACK == 0x80, "the doubling below moves bit 0x40 to bit 7");
    uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.m_aBoard + 16 * i));
        if (colour == COLOUR_WHITE) v = _mm_add_epi8(v, v);
        mask |= uint64_t(uint16_t(_mm_movemask_epi8(v))) << (16 * i);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_aBoard[sq] & colour) mask |= uint64_t(1) << sq;
    return mask;
#endif
}

// Squares holding exactly the code `code`.
inline uint64_t SquaresWith(const TChessboard& b, uint8_t code) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(code));
    uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.m_aBoard + 16 * i));
        mask |= uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted)))) << (16 * i);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_aBoard[sq] == code) mask |= uint64_t(1) << sq;
    return mask;
#endif
}

// Squares whose code holds every bit of `bits` (0x44: white queens and
// bishops, 0x88: black queens and rooks).
inline uint64_t MenWithBits(const TChessboard& b, uint8_t bits) {
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(bits));
    uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.m_aBoard + 16 * i));
        mask |= uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, wanted), wanted)))) << (16 * i);
    }
    return mask;
#else
    uint64_t mask = 0;
    for (int sq = 0; sq < 64; ++sq)
        if ((b.m_aBoard[sq] & bits) == bits) mask |= uint64_t(1) << sq;
    return mask;
#endif
}

// The ranks from..to (0-based, inclusive; empty when from > to).
constexpr uint64_t Ranks(int from, int to) {
    if (from < 0) from = 0;
    if (to > 7) to = 7;
    if (from > to) return 0;
    const uint64_t upTo = to == 7 ? ~uint64_t(0) : (uint64_t(1) << (8 * (to + 1))) - 1;
    return upTo & ~((uint64_t(1) << (8 * from)) - 1);
}
static_assert(Ranks(0, 7) == ~uint64_t(0) && Ranks(1, 6) == 0x00FFFFFFFFFFFF00ull && Ranks(7, 6) == 0);

}  // namespace board_masks
