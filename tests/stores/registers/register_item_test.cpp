// Keys, hash, order and the record layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "register_test_util.h"
#include "stores/registers/register_item.h"

namespace {

// Checks the board key and its table record against fixed values: the hash weights the byte of
// square i by (i+1)^2, the order compares signed 64-bit words from rank 1 up, and a record puts
// two 16-bit bounds behind the 64 squares. Board builds the keys from pairs of square and piece
// code, with a1 as 0 and h8 as 63, and leaves unnamed squares zero. The last test sorts records by
// that order and compares the register's searches with the standard ones.
TChessboardRegisterItem Board(std::initializer_list<std::pair<int, uint8_t>> pieces) {
    TChessboardRegisterItem k{};
    for (auto [sq, code] : pieces) k.m_aBoard[sq] = code;
    return k;
}

// At most one piece per case, so the hash is its code times one weight: b1 is square 1, weight 2 *
// 2 = 4, giving 0x82 * 4 = 520.
TEST(RegisterItem, HashOnStatedExamples) {
    struct Case {
        const char* name;
        TChessboardRegisterItem key;
        uint32_t hash;
    } cases[] = {
        {"empty board", Board({}), 0},
        {"white king h8", Board({{63, 0x41}}), 65u * 4096u},
        {"white king a1", Board({{0, 0x41}}), 65u},
        {"black pawn b1", Board({{1, 0x82}}), 0x82u * 4u},
    };
    for (const auto& c : cases) EXPECT_EQ(c.key.GetHash(), c.hash) << c.name;
    // The largest byte everywhere: 255 * sum (i+1)^2 stays far below 2^32.
    TChessboardRegisterItem full;
    std::fill(std::begin(full.m_aBoard), std::end(full.m_aBoard), uint8_t(0xFF));
    EXPECT_EQ(full.GetHash(), 255u * 89440u);
}

TEST(RegisterItem, SignedWordOrder) {
    // h1 is the top byte of word 0: 0x90 makes the word negative.
    const auto black = Board({{7, 0x90}}), white = Board({{7, 0x50}});
    EXPECT_TRUE(TChessboardRegisterItem::IsLess(black, white));
    EXPECT_FALSE(TChessboardRegisterItem::IsLess(white, black));
    // Equal on ranks 1-7: rank 8 alone decides.
    const auto a = Board({{0, 0x41}, {56, 0x42}}), b = Board({{0, 0x41}, {56, 0x44}});
    EXPECT_TRUE(TChessboardRegisterItem::IsLess(a, b));
    // Rank 1 outranks everything above it.
    const auto low = Board({{0, 0x41}, {63, 0x4C}}), high = Board({{0, 0x42}});
    // Word 0 decides with 0x41 against 0x42, so the larger h8 byte in the last word doesn't count.
    EXPECT_TRUE(TChessboardRegisterItem::IsLess(low, high));
    // Equal keys: neither is less.
    EXPECT_FALSE(TChessboardRegisterItem::IsLess(a, a));
    EXPECT_TRUE(TChessboardRegisterItem::IsEqual(a, a));
    EXPECT_FALSE(TChessboardRegisterItem::IsEqual(a, b));
}

TEST(RegisterItem, EntryLayout) {
    static_assert(sizeof(TTemporaryRegisterEntry) == 68);
    TTemporaryRegisterEntry e{};
    e.SetValues(TTemporaryRegisterEntry::MateValues(9));
    EXPECT_EQ(e.MovesMate, 9);
    EXPECT_EQ(e.MovesNoMate, 0);
    // SetValues replaces both bounds at once, so the 9 stored as mate bound before must now read
    // 0.
    e.SetValues(TTemporaryRegisterEntry::NoMateValues(9));
    EXPECT_EQ(e.MovesMate, 0);
    EXPECT_EQ(e.MovesNoMate, 9);
    // Both bounds sit right behind the 64 squares, mate first.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&e);
    EXPECT_EQ(bytes[66], 9);
    EXPECT_EQ(bytes[64], 0);
}

TEST(RegisterItem, SortedSearchesAgreeWithStdAlgorithms) {
    std::vector<TTemporaryRegisterEntry> v;
    // Only even ids are stored; the odd ones serve below as probes for absent keys.
    for (uint64_t i = 0; i < 200; i += 2) v.push_back({TestKey(i), 1, 0});
    auto less = [](const TTemporaryRegisterEntry& a, const TTemporaryRegisterEntry& b) {
        return TChessboardRegisterItem::IsLess(a.m_Key, b.m_Key);
    };
    // Ascending ids need not give ascending keys, and the searches rely on sorted records.
    std::sort(v.begin(), v.end(), less);
    const auto* first = v.data();
    const auto* last = v.data() + v.size();
    for (uint64_t i = 0; i < 200; ++i) {
        const TTemporaryRegisterEntry probe{TestKey(i), 0, 0};
        EXPECT_EQ(RegisterLowerBound(first, last, probe.m_Key) - first, std::lower_bound(v.begin(), v.end(), probe, less) - v.begin());
        EXPECT_EQ(RegisterUpperBound(first, last, probe.m_Key) - first, std::upper_bound(v.begin(), v.end(), probe, less) - v.begin());
        const auto* f = RegisterFind(first, last, probe.m_Key);
        if (i % 2 == 0) {
            // Must stop the test on failure: last points past the array and f is dereferenced
            // next.
            ASSERT_NE(f, last);
            EXPECT_TRUE(TChessboardRegisterItem::IsEqual(f->m_Key, probe.m_Key));
        } else {
            EXPECT_EQ(f, last);
        }
    }
}

}  // namespace
