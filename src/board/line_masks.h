#pragma once
// Masks of the lines between squares (bit 0 = a1), built by the compiler:
// for the scans that would otherwise walk a ray square by square and test
// each square against the target's lines.
#include <array>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/position.h"

namespace board_masks {

namespace line_tables {

// The eight directions as (file step, rank step), in the order of the rays
// below: index d and 7 - d are opposite.
constexpr int kDirections[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

constexpr std::array<uint64_t, 64 * 8> BuildRays() {
    std::array<uint64_t, 64 * 8> rays{};
    for (int s = 0; s < 64; ++s)
        for (int d = 0; d < 8; ++d) {
            uint64_t mask = 0;
            for (int f = (s & 7) + kDirections[d][0], r = (s >> 3) + kDirections[d][1];
                 f >= 0 && f < 8 && r >= 0 && r < 8; f += kDirections[d][0], r += kDirections[d][1])
                mask |= uint64_t(1) << (r * 8 + f);
            rays[s * 8 + d] = mask;
        }
    return rays;
}
inline constexpr std::array<uint64_t, 64 * 8> kRays = BuildRays();

constexpr std::array<uint64_t, 64 * 64> BuildBetween() {
    std::array<uint64_t, 64 * 64> between{};
    for (int a = 0; a < 64; ++a)
        for (int d = 0; d < 8; ++d) {
            uint64_t passed = 0;
            for (int f = (a & 7) + kDirections[d][0], r = (a >> 3) + kDirections[d][1];
                 f >= 0 && f < 8 && r >= 0 && r < 8; f += kDirections[d][0], r += kDirections[d][1]) {
                between[a * 64 + r * 8 + f] = passed;
                passed |= uint64_t(1) << (r * 8 + f);
            }
        }
    return between;
}
inline constexpr std::array<uint64_t, 64 * 64> kBetween = BuildBetween();

constexpr std::array<uint64_t, 64> BuildLines() {
    std::array<uint64_t, 64> lines{};
    for (int s = 0; s < 64; ++s)
        for (int d = 0; d < 8; ++d) lines[s] |= kRays[s * 8 + d];
    return lines;
}
inline constexpr std::array<uint64_t, 64> kLines = BuildLines();

// Per pair (a, c): the square step from a toward c and the kind of their
// line (bit 0 rank or file, bit 1 diagonal); 0 and 0 when not aligned.
struct LineEntry {
    int8_t step;
    uint8_t kinds;
};
constexpr std::array<LineEntry, 64 * 64> BuildLineEntries() {
    std::array<LineEntry, 64 * 64> entries{};
    for (int a = 0; a < 64; ++a)
        for (int d = 0; d < 8; ++d) {
            const int df = kDirections[d][0], dr = kDirections[d][1];
            const uint8_t kinds = df == 0 || dr == 0 ? 1 : 2;
            for (int f = (a & 7) + df, r = (a >> 3) + dr; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr)
                entries[a * 64 + r * 8 + f] = LineEntry{int8_t(dr * 8 + df), kinds};
        }
    return entries;
}
inline constexpr std::array<LineEntry, 64 * 64> kLineEntries = BuildLineEntries();

}  // namespace line_tables

// Kinds of line in LineKinds.
constexpr uint8_t LINE_STRAIGHT = 1, LINE_DIAGONAL = 2;
// The kind of line a and c share (LINE_STRAIGHT, LINE_DIAGONAL), 0 when
// they share none or are the same square.
constexpr uint8_t LineKinds(uint8_t a, uint8_t c) { return line_tables::kLineEntries[a * 64 + c].kinds; }
// The square step from a toward c along their line (0 when not aligned).
constexpr int LineStep(uint8_t a, uint8_t c) { return line_tables::kLineEntries[a * 64 + c].step; }

// Direction index (0..7) of the step (df, dr), each of -1, 0, 1, not both 0.
constexpr int DirectionOf(int df, int dr) {
    const int i = (dr + 1) * 3 + (df + 1);
    return i < 4 ? i : i - 1;
}
// Squares from s (excluded) to the edge in direction d.
constexpr uint64_t Ray(uint8_t s, int d) { return line_tables::kRays[s * 8 + d]; }
// The rays of direction d run toward higher squares (walk them from the
// lowest bit).
constexpr bool RayAscends(int d) { return d >= 4; }
// Squares strictly between a and c when they share a rank, file or
// diagonal; 0 otherwise (also for a == c and neighbours).
constexpr uint64_t Between(uint8_t a, uint8_t c) { return line_tables::kBetween[a * 64 + c]; }
// Squares sharing a rank, file or diagonal with s (s excluded).
constexpr uint64_t QueenLines(uint8_t s) { return line_tables::kLines[s]; }

static_assert(LineStep(0, 63) == 9 && LineStep(63, 0) == -9 && LineStep(7, 0) == -1 && LineStep(0, 10) == 0);
static_assert(LineKinds(0, 56) == LINE_STRAIGHT && LineKinds(7, 56) == LINE_DIAGONAL && LineKinds(9, 9) == 0);
static_assert(DirectionOf(-1, -1) == 0 && DirectionOf(1, 0) == 4 && DirectionOf(1, 1) == 7);
static_assert(Between(0, 63) == 0x0040201008040200ull && Between(0, 7) == 0x7Eull && Between(0, 10) == 0);
static_assert(Ray(0, DirectionOf(0, 1)) == 0x0101010101010100ull && Ray(7, DirectionOf(1, 0)) == 0);

// Squares holding a man of either colour.
inline uint64_t Occupied(const TChessboard& b) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    uint64_t empty = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b.m_aBoard + 16 * i));
        empty |= uint64_t(uint16_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)))) << (16 * i);
    }
    return ~empty;
#else
    uint64_t mask = 0;
    for (int sq = 0; sq < 64; ++sq)
        if (b.m_aBoard[sq] != 0) mask |= uint64_t(1) << sq;
    return mask;
#endif
}

}  // namespace board_masks
