/*
 * Computes the knight jumps and the line-square lists at compile time and exposes them as plain
 * arrays and pointers. Squares with the same on-board knight jumps share a class: a square gives
 * its class, and the class gives its row of offsets. The line-square table is indexed by a pair of
 * squares and leads into one shared byte array of lists. IsSquareBetween uses no table and works
 * from files and ranks.
 */
#include "board/geometry.h"

#include <array>

namespace {

// Ranks 8 down to 1 as in the table of classes; stored a1..h8 below.
constexpr uint8_t kClassesTopDown[8][8] = {
    {9, 10, 6, 6, 6, 6, 13, 14},  {11, 12, 1, 1, 1, 1, 15, 16}, {5, 3, 0, 0, 0, 0, 2, 7},
    {5, 3, 0, 0, 0, 0, 2, 7},     {5, 3, 0, 0, 0, 0, 2, 7},     {5, 3, 0, 0, 0, 0, 2, 7},
    {17, 18, 4, 4, 4, 4, 21, 22}, {19, 20, 8, 8, 8, 8, 23, 24},
};

// Turns the picture upside down: a1 (square 0) reads the bottom row and gets class 19.
constexpr std::array<uint8_t, 64> MakeRowIndex() {
    std::array<uint8_t, 64> a{};
    for (int r = 0; r < 8; ++r)
        for (int f = 0; f < 8; ++f) a[r * 8 + f] = kClassesTopDown[7 - r][f];
    return a;
}
constexpr std::array<uint8_t, 64> kRowIndex = MakeRowIndex();

struct KnightRows {
    int8_t rows[25][8];
    uint8_t counts[25];
};
constexpr KnightRows MakeKnightRows() {
    KnightRows k{};
    // Each offset equals dr * 8 + df of the same column, so the three arrays must be changed
    // together.
    constexpr int offs[8] = {-17, -15, -10, -6, 6, 10, 15, 17};
    constexpr int df[8] = {-1, 1, -2, 2, -2, 2, -1, 1};
    constexpr int dr[8] = {-2, -2, -1, -1, 1, 1, 2, 2};
    bool done[25] = {};
    for (int sq = 0; sq < 64; ++sq) {
        const int c = kRowIndex[sq];
        // The first square of a class stands for the rest, as they have the same jumps on the
        // board.
        if (done[c]) continue;
        done[c] = true;
        int n = 0;
        for (int i = 0; i < 8; ++i) {
            const int f = (sq & 7) + df[i], r = (sq >> 3) + dr[i];
            if (f >= 0 && f < 8 && r >= 0 && r < 8) k.rows[c][n++] = static_cast<int8_t>(offs[i]);
        }
        k.counts[c] = static_cast<uint8_t>(n);
        // Spare slots repeat the last jump, so a loop over all eight never leaves the board. Class
        // 19 (a1) has two jumps and becomes 10, 17, 17, 17, 17, 17, 17, 17.
        for (int i = n; i < 8; ++i) k.rows[c][i] = k.rows[c][n - 1];
    }
    return k;
}
constexpr KnightRows kKnightRows = MakeKnightRows();

constexpr bool Aligned(int from, int target) {
    const int df = (target & 7) - (from & 7), dr = (target >> 3) - (from >> 3);
    return df == 0 || dr == 0 || df == dr || df == -dr;
}

constexpr int Sign(int v) { return (v > 0) - (v < 0); }

// Built by the compiler: filled at start-up, they cost every process some
// three million instructions, a quarter of a console run on a mate in two.
struct TLineSquareTables {
    // Indexed by target * 64 + from. 0xFFFF marks squares that are equal or adjacent and have no
    // list; otherwise the low 15 bits are the list's start and 0x8000 says the two squares are
    // aligned. Starts must therefore stay below 0x8000.
    uint16_t table[64 * 64];
    uint8_t lists[LINE_SQUARE_LISTS_SIZE];
};
// For each pair, walks the lines from `from` on an empty board and lists the squares aligned with
// `target`. From a1 to a8 the file is skipped; h1 (7) and h8 (63) remain, each first in its
// direction, so the list reads 2, 71, 127.
constexpr TLineSquareTables MakeLineSquareTables() {
    TLineSquareTables t{};
    unsigned end = 0;
    constexpr int dirs[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1}, {0, 1}, {1, -1}, {1, 0}, {1, 1}};
    for (int from = 0; from < 64; ++from) {
        for (int target = 0; target < 64; ++target) {
            const int df = (target & 7) - (from & 7), dr = (target >> 3) - (from >> 3);
            if (df >= -1 && df <= 1 && dr >= -1 && dr <= 1) {
                t.table[target * 64 + from] = 0xFFFF;
                continue;
            }
            const bool aligned = Aligned(from, target);
            const int tdf = Sign(df), tdr = Sign(dr);
            // Reserves the count byte, which is filled in once the walks are done.
            const unsigned start = end++;
            uint8_t count = 0;
            for (const auto& d : dirs) {
                // Steps along the shared line, either way, would keep the alignment, so both
                // directions are left out.
                if (aligned && ((d[0] == tdf && d[1] == tdr) || (d[0] == -tdf && d[1] == -tdr))) continue;
                bool first = true;
                int f = (from & 7) + d[0], r = (from >> 3) + d[1];
                for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += d[0], r += d[1]) {
                    const int sq = r * 8 + f;
                    if (sq == target || !Aligned(sq, target)) continue;
                    // An overrun of the lists fails the build here.
                    t.lists[end++] = static_cast<uint8_t>(sq | (first ? 0x40 : 0));
                    first = false;
                    ++count;
                }
            }
            t.lists[start] = count;
            t.table[target * 64 + from] = static_cast<uint16_t>(start | (aligned ? 0x8000 : 0));
        }
    }
    return t;
}
constexpr TLineSquareTables kLineSquareTables = MakeLineSquareTables();

}  // namespace

// A plain array cannot be initialised from a std::array, so the elements are spelled out.
const uint8_t KnightJumpRowIndex[64] = {
#define R(i) kRowIndex[i]
    R(0),  R(1),  R(2),  R(3),  R(4),  R(5),  R(6),  R(7),  R(8),  R(9),  R(10), R(11), R(12),
    R(13), R(14), R(15), R(16), R(17), R(18), R(19), R(20), R(21), R(22), R(23), R(24), R(25),
    R(26), R(27), R(28), R(29), R(30), R(31), R(32), R(33), R(34), R(35), R(36), R(37), R(38),
    R(39), R(40), R(41), R(42), R(43), R(44), R(45), R(46), R(47), R(48), R(49), R(50), R(51),
    R(52), R(53), R(54), R(55), R(56), R(57), R(58), R(59), R(60), R(61), R(62), R(63),
#undef R
};


const int8_t KnightJumpRows[25][8] = {
#define K(c) {kKnightRows.rows[c][0], kKnightRows.rows[c][1], kKnightRows.rows[c][2], kKnightRows.rows[c][3], \
              kKnightRows.rows[c][4], kKnightRows.rows[c][5], kKnightRows.rows[c][6], kKnightRows.rows[c][7]}
    K(0),  K(1),  K(2),  K(3),  K(4),  K(5),  K(6),  K(7),  K(8),  K(9),  K(10), K(11), K(12),
    K(13), K(14), K(15), K(16), K(17), K(18), K(19), K(20), K(21), K(22), K(23), K(24),
#undef K
};

// The jumps without the repeats in KnightJumpRows. Written by hand, so a change to the classes
// must be carried over here.
const uint8_t KnightJumpCounts[25] = {8, 6, 6, 6, 6, 4, 4, 4, 4, 2, 3, 3, 4, 3, 2, 4, 3, 3, 4, 2, 3, 4, 3, 3, 2};

const uint8_t EdgeDistanceTable[8] = {0, 1, 2, 3, 3, 2, 1, 0};

const uint16_t* const LineSquareTable = kLineSquareTables.table;
const uint8_t* const LineSquareLists = kLineSquareTables.lists;


// The ends do not count as between, and the result is false when b and c share no line.
bool IsSquareBetween(uint8_t s, uint8_t b, uint8_t c) {
    if (b == c) return false;
    const int sf = s & 7, sr = s >> 3, bf = b & 7, br = b >> 3, cf = c & 7, cr = c >> 3;
    const int lof = bf < cf ? bf : cf, hif = bf < cf ? cf : bf;
    if (br == cr) return sr == br && sf > lof && sf < hif;
    const int lor = br < cr ? br : cr, hir = br < cr ? cr : br;
    if (bf == cf) return sf == bf && sr > lor && sr < hir;
    auto diag = [](int f1, int r1, int f2, int r2) {
        const int a = f1 - f2, d = r1 - r2;
        return a == d || a == -d;
    };
    // Off the line through b and c no square shares a diagonal with both, so the file range alone
    // settles the order.
    if (diag(bf, br, cf, cr)) return diag(sf, sr, bf, br) && diag(sf, sr, cf, cr) && sf > lof && sf < hif;
    return false;
}
