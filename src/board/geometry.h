#pragma once
// Fixed square geometry shared by the attack tests, the generators and the
// mate-in-one tests. All tables are constant and built before main().
#include <cstdint>

// Class 0..24 of each square: squares of one class have the same set of
// knight jumps that stay on the board.
extern const uint8_t KnightJumpRowIndex[64];
// Per class the on-board jump offsets in ascending order, padded to eight by
// repeating the last one, so all eight targets can be compared unchecked.
extern const int8_t KnightJumpRows[25][8];
// Number of distinct jumps per class.
extern const uint8_t KnightJumpCounts[25];
// 0, 1, 2, 3, 3, 2, 1, 0.
extern const uint8_t EdgeDistanceTable[8];

// LineSquareTable[target * 64 + from]: 0xFFFF for from within one king step
// of target; else bits 0-14 an offset into LineSquareLists, bit 15 set when
// from and target share a line. At the offset: a count byte, then the
// squares (bit 6 marks the first square of each ray) to which a line piece on
// `from` could move to stand on a line with `target`.
extern const uint16_t* const LineSquareTable;
extern const uint8_t* const LineSquareLists;
constexpr unsigned LINE_SQUARE_LISTS_SIZE = 25924;

// s lies strictly between b and c on one rank, file or diagonal.
bool IsSquareBetween(uint8_t s, uint8_t b, uint8_t c);

inline int SignOf(int v) { return (v > 0) - (v < 0); }
// b and c share a rank, file or diagonal (and differ).
inline bool AreSquaresAligned(uint8_t b, uint8_t c) {
    const int df = (c & 7) - (b & 7), dr = (c >> 3) - (b >> 3);
    if (b == c) return false;
    return df == 0 || dr == 0 || df == dr || df == -dr;
}
inline int KingDistance(uint8_t a, uint8_t b) {
    const int df = (a & 7) - (b & 7), dr = (a >> 3) - (b >> 3);
    const int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
    return adf > adr ? adf : adr;
}
