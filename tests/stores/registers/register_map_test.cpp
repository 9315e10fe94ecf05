// Buckets and the hash table: block to vector, stores, sweeps, resize, rehash.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/clock.h"
#include "register_test_util.h"
#include "stores/registers/register_map.h"

namespace {

// A table of one bucket puts every key into the same bucket.
struct OneBucketTable : ::testing::Test {
    TRegisterCombinedMap map;
    void SetUp() override { map.Resize(1, false); }
    void TearDown() override { SetRegisterAllocationFailureAfter(-1); }
    TRegisterBucket::TWord& Bucket() { return map.BucketAt(0); }
    uint64_t Word() { return Bucket().load(); }
    void Store(uint64_t id, uint32_t values) { TRegisterBucket::StoreRecord(Bucket(), TestKey(id), values); }
    const TTemporaryRegisterEntry* Get(uint64_t id) { return TRegisterBucket::Find(Word(), TestKey(id)); }
};

TEST_F(OneBucketTable, NinthKeyTurnsBlockIntoSortedVector) {
    for (uint64_t i = 0; i < 8; ++i) Store(i, uint32_t(i + 1));
    EXPECT_FALSE(TRegisterBucket::IsVector(Word()));
    auto* block = static_cast<TRegisterBucketBlock*>(TRegisterBucket::GetPointer(Word()));
    const size_t freeBlocks = GetFreeBucketBlockCount();
    Store(8, 9);
    ASSERT_TRUE(TRegisterBucket::IsVector(Word()));
    EXPECT_EQ(GetFreeBucketBlockCount(), freeBlocks + 1);  // the block went back
    // The block is on the free list (it may be handed out again later).
    TRegisterBucketBlock* taken = TakeBucketBlock();
    EXPECT_EQ(taken, block);
    ReturnBucketBlock(taken);
    auto* v = static_cast<TRegisterBucketVector*>(TRegisterBucket::GetPointer(Word()));
    ASSERT_EQ(v->Count(), 9u);
    EXPECT_GE(v->Capacity(), 16u);
    EXPECT_TRUE(std::is_sorted(v->Begin(), v->End(), [](const auto& a, const auto& b) {
        return TChessboardRegisterItem::IsLess(a.m_Key, b.m_Key);
    }));
    for (uint64_t i = 0; i < 9; ++i) {
        ASSERT_NE(Get(i), nullptr);
        EXPECT_EQ(Get(i)->GetValues(), i + 1);
    }
    // The lock byte survived all pointer changes untouched.
    EXPECT_EQ(Word() & TRegisterBucket::kLockByteMask, 0u);
}

TEST_F(OneBucketTable, PresentKeyIsOverwrittenNotAdded) {
    Store(1, 5);
    Store(2, 7);
    Store(1, 9);
    auto* block = static_cast<TRegisterBucketBlock*>(TRegisterBucket::GetPointer(Word()));
    EXPECT_EQ(block->m_nCount, 2u);
    EXPECT_EQ(Get(1)->GetValues(), 9u);
}

TEST_F(OneBucketTable, VectorGrowsByDoubling) {
    std::vector<size_t> capacities;
    for (uint64_t i = 0; i < 70; ++i) {
        Store(i, 1);
        if (TRegisterBucket::IsVector(Word())) {
            const size_t c = static_cast<TRegisterBucketVector*>(TRegisterBucket::GetPointer(Word()))->Capacity();
            if (capacities.empty() || capacities.back() != c) capacities.push_back(c);
        }
    }
    // Header from the free list may already own a larger array; from 16 on it doubles.
    ASSERT_FALSE(capacities.empty());
    for (size_t i = 1; i < capacities.size(); ++i) EXPECT_EQ(capacities[i], 2 * capacities[i - 1]);
    EXPECT_GE(capacities.back(), 70u);
}

TEST_F(OneBucketTable, SweepBlock) {
    // (mate, no-mate) per record; sweep bounds (3, 3).
    struct Case {
        uint16_t mate, noMate;
        bool removed;
    } cases[] = {{3, 0, true}, {0, 3, true}, {5, 3, false}, {1, 0, true}, {0, 5, false}, {3, 1, true}, {7, 0, false}};
    // Records 0 and 1 are both within the bounds: both go.
    for (uint64_t i = 0; i < 7; ++i) Store(i, uint32_t(cases[i].mate) | uint32_t(cases[i].noMate) << 16);
    EXPECT_EQ(map.RemoveEntriesWithin(3, 3), 4u);
    for (uint64_t i = 0; i < 7; ++i) EXPECT_EQ(Get(i) == nullptr, cases[i].removed) << i;
}

TEST_F(OneBucketTable, SweepVectorCases) {
    // k = 0, 1, 2, many and all records within the bounds.
    for (int k : {0, 1, 2, 7, 20}) {
        map.Resize(1, false);
        for (uint64_t i = 0; i < 20; ++i) Store(i, int(i) < k ? 3 : 9);
        EXPECT_EQ(map.RemoveEntriesWithin(3, 3), uint32_t(k)) << k;
        for (uint64_t i = 0; i < 20; ++i) EXPECT_EQ(Get(i) == nullptr, int(i) < k) << k << " " << i;
        if (k < 20) {
            auto* v = static_cast<TRegisterBucketVector*>(TRegisterBucket::GetPointer(Word()));
            EXPECT_EQ(v->Count(), size_t(20 - k));
            EXPECT_TRUE(std::is_sorted(v->Begin(), v->End(), [](const auto& a, const auto& b) {
                return TChessboardRegisterItem::IsLess(a.m_Key, b.m_Key);
            }));
        }
    }
}

TEST_F(OneBucketTable, ConversionOutOfMemoryKeepsBlock) {
    for (uint64_t i = 0; i < 8; ++i) Store(i, 1);
    // Both conversion attempts fail (header or array allocation).
    SetRegisterAllocationFailureAfter(0, 2);
    EXPECT_THROW(Store(8, 1), std::bad_alloc);
    SetRegisterAllocationFailureAfter(-1);
    EXPECT_FALSE(TRegisterBucket::IsVector(Word()));
    for (uint64_t i = 0; i < 8; ++i) EXPECT_NE(Get(i), nullptr);
    EXPECT_EQ(Get(8), nullptr);
    Store(8, 1);  // memory is back
    EXPECT_TRUE(TRegisterBucket::IsVector(Word()));
}

struct Table : ::testing::Test {
    TRegisterCombinedMap map;
    void TearDown() override { SetRegisterAllocationFailureAfter(-1); }
    void Store(uint64_t id, uint32_t values) {
        const auto key = TestKey(id);
        TRegisterBucket::StoreRecord(map.BucketOf(key.GetHash()), key, values);
    }
    const TTemporaryRegisterEntry* Get(uint64_t id) {
        const auto key = TestKey(id);
        return TRegisterBucket::Find(map.BucketOf(key.GetHash()).load(), key);
    }
};

TEST_F(Table, ResizeToSameCount) {
    map.Resize(64, false);
    for (uint64_t i = 0; i < 500; ++i) Store(i, 3);
    map.Resize(64, true);  // keep data: nothing changes
    EXPECT_EQ(map.CountRecords(), 500u);
    map.Resize(64, false);  // empties, keeps the array
    EXPECT_TRUE(map.HasArray());
    EXPECT_EQ(map.GetBucketCount(), 64u);
    EXPECT_EQ(map.CountRecords(), 0u);
}

TEST_F(Table, RehashKeepsEveryRecord) {
    map.Resize(16, false);
    for (uint64_t i = 0; i < 2000; ++i) Store(i, uint32_t(i % 50 + 1));
    map.Resize(1024, true);
    EXPECT_EQ(map.GetBucketCount(), 1024u);
    EXPECT_EQ(map.CountRecords(), 2000u);
    for (uint64_t i = 0; i < 2000; ++i) {
        ASSERT_NE(Get(i), nullptr) << i;
        EXPECT_EQ(Get(i)->GetValues(), i % 50 + 1);
    }
}

TEST_F(Table, FailedRehashLeavesRecordsInOldArray) {
    map.Resize(16, false);
    for (uint64_t i = 0; i < 2000; ++i) Store(i, uint32_t(i % 50 + 1));
    // One failure part way through the move; memory is back for the restore.
    SetRegisterAllocationFailureAfter(200, 1);
    EXPECT_FALSE(map.Rehash(1024));
    SetRegisterAllocationFailureAfter(-1);
    EXPECT_EQ(map.GetBucketCount(), 16u);
    EXPECT_EQ(map.CountRecords(), 2000u);
    for (uint64_t i = 0; i < 2000; ++i) {
        ASSERT_NE(Get(i), nullptr) << i;
        EXPECT_EQ(Get(i)->GetValues(), i % 50 + 1);
    }
}

TEST_F(Table, RehashWithLastingShortageDropsContentsInsteadOfLooping) {
    map.Resize(16, false);
    for (uint64_t i = 0; i < 2000; ++i) Store(i, 1);
    // Memory never comes back: the restore gives up after bounded retries and
    // empties the (cache) table rather than spinning forever.
    SetRegisterAllocationFailureAfter(200);
    EXPECT_FALSE(map.Rehash(1024));
    EXPECT_EQ(map.GetBucketCount(), 16u);
    SetRegisterAllocationFailureAfter(-1);
    // The moved-back records needed blocks that could not be had.
    EXPECT_EQ(map.CountRecords(), 0u);
}

// Whether the records are still there after a resize: the register takes
// its entry count from it rather than walking an emptied table.
TEST_F(Table, ResizeTellsWhetherItKeptTheRecords) {
    struct Case {
        const char* name;
        bool arrayBefore;
        uint32_t count;
        bool keepData;
        bool kept;
        uint64_t records;
    } cases[] = {
        {"no array: a new one", false, 64, true, false, 0},
        {"same count, kept", true, 64, true, true, 300},
        {"same count, emptied", true, 64, false, false, 0},
        {"rehashed into more buckets", true, 256, true, true, 300},
        {"rehashed into fewer buckets", true, 16, true, true, 300},
        {"new size, emptied", true, 256, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRegisterCombinedMap m;
        if (c.arrayBefore) {
            m.Resize(64, false);
            for (uint64_t i = 0; i < 300; ++i) {
                const auto key = TestKey(i);
                TRegisterBucket::StoreRecord(m.BucketOf(key.GetHash()), key, 1);
            }
        }
        EXPECT_EQ(m.Resize(c.count, c.keepData), c.kept);
        EXPECT_EQ(m.GetBucketCount(), c.count);
        EXPECT_EQ(m.CountRecords(), c.records);
    }
}

// The spare array of a short solve's table comes back without being cleared
// again: whatever a table held, the next table of that size starts empty.
TEST(TableArrays, TheNextTableOfTheSpareSizeStartsEmpty) {
    constexpr uint32_t kSpareSize = 0x4000;
    for (bool clearedFirst : {false, true}) {
        SCOPED_TRACE(clearedFirst ? "emptied with its array kept, then freed" : "freed full");
        {
            TRegisterCombinedMap full;
            full.Resize(kSpareSize, false);
            // Crowded buckets turn into vectors, the rest hold blocks.
            for (uint64_t i = 0; i < 3000; ++i) {
                const auto key = TestKey(i);
                TRegisterBucket::StoreRecord(full.BucketAt(uint32_t(i % 200)), key, 1);
                TRegisterBucket::StoreRecord(full.BucketOf(key.GetHash()), key, 1);
            }
            if (clearedFirst) full.ClearAll(true, nullptr, nullptr, true, UINT64_MAX);
        }
        for (int round = 0; round < 2; ++round) {
            TRegisterCombinedMap next;
            next.Resize(kSpareSize, false);
            uint32_t nonZero = 0;
            for (uint32_t i = 0; i < kSpareSize; ++i) nonZero += next.BucketAt(i).load() != 0;
            EXPECT_EQ(nonZero, 0u) << "round " << round;
        }
    }
}

// A clear passes stretches of empty buckets whole: a record anywhere in a
// stretch, at its ends, in the last (short) stretch or in a table smaller
// than one is still found and removed.
TEST(TableClear, FindsARecordWhereverItIs) {
    struct Case {
        uint32_t buckets, index;
    } cases[] = {
        {4096, 0}, {4096, 1}, {4096, 1023}, {4096, 1024}, {4096, 2047}, {4096, 4095},
        {32, 0}, {32, 31}, {1024, 1023}, {1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.buckets << " buckets, record in " << c.index);
        TRegisterCombinedMap m;
        m.Resize(c.buckets, false);
        TRegisterBucket::StoreRecord(m.BucketAt(c.index), TestKey(c.index), 1);
        EXPECT_EQ(m.ClearAll(true, nullptr, nullptr, true, UINT64_MAX), 1u);
        EXPECT_EQ(m.BucketAt(c.index).load(), 0u);
    }
}

TEST_F(Table, ClearAllCountsAndFreesArrayUnlessKept) {
    map.Resize(32, false);
    for (uint64_t i = 0; i < 300; ++i) Store(i, 1);
    std::atomic<uint32_t> entries{300}, second{300};
    EXPECT_EQ(map.ClearAll(true, &entries, &second, true, UINT64_MAX), 300u);
    EXPECT_TRUE(map.HasArray());
    for (uint64_t i = 0; i < 300; ++i) Store(i, 1);
    EXPECT_EQ(map.ClearAll(false, nullptr, nullptr, true, 64), 300u);
    EXPECT_FALSE(map.HasArray());
    EXPECT_EQ(map.GetBucketCount(), 32u);  // the count stays
    map.Resize(32, true);                   // no array: a new one
    EXPECT_TRUE(map.HasArray());
}

// A clock that moves 300 ms at every reading.
struct SteppingClock final : platform::TickSource {
    mutable uint64_t m_nNow = 0;
    uint64_t Now() const override {
        const uint64_t now = m_nNow;
        m_nNow += 300;
        return now;
    }
};

TEST_F(Table, ClearAllKeepsRecordArraysOnceItsTimeIsUp) {
    // Buckets 0 and 3 hold vectors; 1 and 2 are empty. The clear's start and
    // its repaint timer read 0 and 300 ms, bucket 0 is cleared at 600 ms and
    // bucket 3 at 900 ms, past the 750 ms after which arrays are kept.
    map.Resize(4, false);
    for (uint64_t i = 0; i < 20; ++i) {
        TRegisterBucket::StoreRecord(map.BucketAt(0), TestKey(i), 1);
        TRegisterBucket::StoreRecord(map.BucketAt(3), TestKey(100 + i), 1);
    }
    ASSERT_TRUE(TRegisterBucket::IsVector(map.BucketAt(0).load()));
    ASSERT_TRUE(TRegisterBucket::IsVector(map.BucketAt(3).load()));
    auto* first = static_cast<TRegisterBucketVector*>(TRegisterBucket::GetPointer(map.BucketAt(0).load()));
    auto* last = static_cast<TRegisterBucketVector*>(TRegisterBucket::GetPointer(map.BucketAt(3).load()));
    SteppingClock clock;
    platform::SetTickSource(&clock);
    const uint64_t removed = map.ClearAll(true, nullptr, nullptr, true, 16);
    platform::SetTickSource(nullptr);
    EXPECT_EQ(removed, 40u);
    // Both headers went to the free list; only the early one lost its array.
    EXPECT_EQ(first->Capacity(), 0u);
    EXPECT_GE(last->Capacity(), 16u);
}

TEST(RegisterBucket, PointerRoundTripAndTypeBit) {
    auto* v = new TRegisterBucketVector();
    EXPECT_TRUE(TRegisterBucket::FitsInWord(v));
    TRegisterBucket::TWord w{0};
    TRegisterBucket::Lock(w);
    TRegisterBucket::SetContent(w, v, true);
    EXPECT_TRUE(TRegisterBucket::IsVector(w.load()));
    EXPECT_EQ(TRegisterBucket::GetPointer(w.load()), v);
    EXPECT_NE(w.load() & TRegisterBucket::kLockBit, 0u);
    TRegisterBucket::Unlock(w);
    EXPECT_EQ(w.load() & TRegisterBucket::kLockByteMask, 0u);
    TRegisterBucket::Clear(w, UINT64_MAX);  // the header goes to the free list
    EXPECT_EQ(w.load(), 0u);
}

}  // namespace

namespace {

// The protocol other subsystems use to read a table directly.
TEST(RegisterDirectReader, LockFindUnlockAndCopyOut) {
    TRegisterCombinedMap map;
    map.Resize(64, false);
    const auto key = TestKey(5);
    const uint32_t hash = key.GetHash();
    TRegisterBucket::StoreRecord(map.BucketOf(hash), key, TTemporaryRegisterEntry::MateValues(7) | TTemporaryRegisterEntry::NoMateValues(3));
    {
        TRegisterBucketGuard guard(map, hash);
        EXPECT_NE(guard.Word().load() & TRegisterBucket::kLockBit, 0u);
        const TTemporaryRegisterEntry* r = FindInBucket(guard.Word(), key);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->MovesMate, 7);
        EXPECT_EQ(FindInBucket(guard.Word(), TestKey(6)), nullptr);
    }
    EXPECT_EQ(map.BucketOf(hash).load() & TRegisterBucket::kLockBit, 0u);
    uint16_t M = 0, NM = 0;
    EXPECT_TRUE(FindBoundsInTable(map, key, hash, &M, &NM));
    EXPECT_EQ(M, 7);
    EXPECT_EQ(NM, 3);
    EXPECT_FALSE(FindBoundsInTable(map, TestKey(6), TestKey(6).GetHash(), &M, &NM));
    TRegisterCombinedMap unsized;
    EXPECT_FALSE(FindBoundsInTable(unsized, key, hash, &M, &NM));
}

}  // namespace
