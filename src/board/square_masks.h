#pragma once
// Masks of the board array's squares (bit 0 = a1), read 16 squares at a time
// where the processor allows: for the loops that only look for a few men.
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/position.h"

namespace board_masks {

namespace detail {
// One bit per square: `lanes` turns 16 squares' codes into bytes whose top
// bit marks the square, `square` is the same test on one code.
template <class Lanes, class Square>
inline uint64_t Gather(const TChessboard& b, [[maybe_unused]] Lanes lanes, [[maybe_unused]] Square square) {
    uint64_t mask = 0;
#if defined(__SSE2__)
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.m_aBoard + 16 * i));
        mask |= uint64_t(uint16_t(_mm_movemask_epi8(lanes(v)))) << (16 * i);
    }
#else
    for (int sq = 0; sq < 64; ++sq)
        if (square(b.m_aBoard[sq])) mask |= uint64_t(1) << sq;
#endif
    return mask;
}
}  // namespace detail

// Squares holding a man of the colour bit `colour` (COLOUR_WHITE or
// COLOUR_BLACK).
inline uint64_t MenOfColour(const TChessboard& b, uint8_t colour) {
    static_assert(COLOUR_WHITE == 0x40 && COLOUR_BLACK == 0x80, "the doubling below moves bit 0x40 to bit 7");
    return detail::Gather(
        b, [colour](auto v) { return colour == COLOUR_WHITE ? _mm_add_epi8(v, v) : v; },
        [colour](uint8_t code) { return (code & colour) != 0; });
}

// Squares holding exactly the code `code`.
inline uint64_t SquaresWith(const TChessboard& b, uint8_t code) {
    return detail::Gather(
        b, [code](auto v) { return _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(code))); },
        [code](uint8_t c) { return c == code; });
}

// Squares whose code holds every bit of `bits` (0x44: white queens and
// bishops, 0x88: black queens and rooks).
inline uint64_t MenWithBits(const TChessboard& b, uint8_t bits) {
    return detail::Gather(
        b,
        [bits](auto v) {
            const auto wanted = _mm_set1_epi8(static_cast<char>(bits));
            return _mm_cmpeq_epi8(_mm_and_si128(v, wanted), wanted);
        },
        [bits](uint8_t c) { return (c & bits) == bits; });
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
