// The chunk pool, the free lists and the pre-allocation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <chrono>
#include <vector>

#include "stores/registers/register_map.h"
#include "stores/registers/register_pool.h"
#include "stores/registers/temporary_register.h"

namespace {

constexpr size_t kChunk = CRegisterItemPool::kChunkBytes;

TEST(RegisterItemPool, FirstGroupScannedBySize) {
    // A block left with 12 free chunks sits in group 1 (9-16 free). A request
    // starts its scan at the first group whose every block surely has room:
    // up to 9 chunks group 1 (so this block serves it), 10 or more group 2
    // (so a new block serves it although this one has 12 free in a row).
    struct Case {
        int chunks;
        bool fromLowBlock;
    } cases[] = {{2, true}, {8, true}, {9, true}, {10, false}, {12, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunks);
        CRegisterItemPool pool;
        void* big = pool.Allocate(116 * kChunk);
        ASSERT_NE(big, nullptr);
        int group = 0, freeCount = 0;
        const CRegisterItemPool::TPoolBlock* low = nullptr;
        ASSERT_TRUE(pool.Inspect(big, &group, &freeCount, &low));
        ASSERT_EQ(freeCount, 12);
        ASSERT_EQ(group, 1);
        void* p = pool.Allocate(size_t(c.chunks) * kChunk);
        ASSERT_NE(p, nullptr);
        const CRegisterItemPool::TPoolBlock* served = nullptr;
        ASSERT_TRUE(pool.Inspect(p, nullptr, nullptr, &served));
        EXPECT_EQ(served == low, c.fromLowBlock);
        EXPECT_EQ(pool.GetBlockCount(), c.fromLowBlock ? 1u : 2u);
        EXPECT_TRUE(pool.Free(p, size_t(c.chunks) * kChunk));
        EXPECT_TRUE(pool.Free(big, 116 * kChunk));
    }
    // Group of a free count: 1-8 -> 0 ... 121-128 -> 15, none when full.
    EXPECT_EQ(CRegisterItemPool::GroupOfFreeCount(0), -1);
    EXPECT_EQ(CRegisterItemPool::GroupOfFreeCount(1), 0);
    EXPECT_EQ(CRegisterItemPool::GroupOfFreeCount(8), 0);
    EXPECT_EQ(CRegisterItemPool::GroupOfFreeCount(9), 1);
    EXPECT_EQ(CRegisterItemPool::GroupOfFreeCount(128), 15);
}

TEST(RegisterItemPool, ThreeChunksSkipGroupZero) {
    CRegisterItemPool pool;
    // Leave one block with exactly 3 free chunks (group 0).
    void* big = pool.Allocate(125 * kChunk);
    ASSERT_NE(big, nullptr);
    int group = 0, freeCount = 0;
    const CRegisterItemPool::TPoolBlock* first = nullptr;
    ASSERT_TRUE(pool.Inspect(big, &group, &freeCount, &first));
    EXPECT_EQ(freeCount, 3);
    EXPECT_EQ(group, 0);
    // 3 chunks: group 0 is skipped, so a new block serves it.
    void* three = pool.Allocate(3 * kChunk);
    const CRegisterItemPool::TPoolBlock* second = nullptr;
    ASSERT_TRUE(pool.Inspect(three, nullptr, nullptr, &second));
    EXPECT_NE(first, second);
    // 1 chunk: group 0 is scanned and the first block serves it.
    void* one = pool.Allocate(kChunk);
    const CRegisterItemPool::TPoolBlock* third = nullptr;
    ASSERT_TRUE(pool.Inspect(one, &group, &freeCount, &third));
    EXPECT_EQ(third, first);
    EXPECT_EQ(freeCount, 2);
    EXPECT_TRUE(pool.Free(one, kChunk));
    EXPECT_TRUE(pool.Free(three, 3 * kChunk));
    EXPECT_TRUE(pool.Free(big, 125 * kChunk));
}

TEST(RegisterItemPool, FreeRestoresBitsAndServesWholeBlockAgain) {
    CRegisterItemPool pool;
    std::vector<void*> chunks;
    for (int i = 0; i < 128; ++i) chunks.push_back(pool.Allocate(kChunk));  // fills one block
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_EQ(pool.GetTotalFree(), 0u);
    int group = 0, freeCount = 0;
    const CRegisterItemPool::TPoolBlock* block = nullptr;
    ASSERT_TRUE(pool.Inspect(chunks[0], &group, &freeCount, &block));
    EXPECT_EQ(group, -1);  // full: in no group
    for (void* p : chunks) EXPECT_TRUE(pool.Free(p, kChunk));
    ASSERT_TRUE(pool.Inspect(chunks[0], &group, &freeCount, nullptr));
    EXPECT_EQ(freeCount, 128);
    EXPECT_EQ(group, 15);
    EXPECT_EQ(block->m_aUsed[0], 0u);
    EXPECT_EQ(block->m_aUsed[1], 0u);
    // A request of all 128 chunks reuses the wholly free block.
    void* whole = pool.Allocate(128 * kChunk);
    EXPECT_EQ(whole, static_cast<const void*>(block->m_aChunks));
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    EXPECT_TRUE(pool.Free(whole, 128 * kChunk));
}

TEST(RegisterItemPool, GroupRuleSkipsBlocksThatMayBeTooSmall) {
    // 16 chunks start in group 2: a block with exactly 16 free (group 1) is
    // passed over and a new block serves the request.
    CRegisterItemPool pool;
    void* a = pool.Allocate(112 * kChunk);
    void* b = pool.Allocate(16 * kChunk);
    EXPECT_EQ(pool.GetBlockCount(), 2u);
    // 9 chunks (one more than a multiple of 8) start in group 1 and fit.
    void* c = pool.Allocate(9 * kChunk);
    EXPECT_EQ(c, static_cast<uint8_t*>(a) + 112 * kChunk);
    for (auto [p, n] : {std::pair{a, 112}, {b, 16}, {c, 9}}) EXPECT_TRUE(pool.Free(p, n * kChunk));
    EXPECT_EQ(pool.GetTotalFree(), 256u);
}

TEST(RegisterItemPool, RunAcrossTheWordBoundary) {
    CRegisterItemPool pool;
    void* a = pool.Allocate(60 * kChunk);  // chunks 0-59
    // 65 chunks: the 4 at the top of word 0 and 61 of word 1.
    void* d = pool.Allocate(65 * kChunk);
    EXPECT_EQ(d, static_cast<uint8_t*>(a) + 60 * kChunk);
    EXPECT_EQ(pool.GetBlockCount(), 1u);
    pool.Free(d, 65 * kChunk);
    pool.Free(a, 60 * kChunk);
    EXPECT_EQ(pool.GetTotalFree(), 128u);
}

TEST(RegisterItemPool, HeapPointerGoesToFree) {
    CRegisterItemPool pool;
    // Too large for the pool: served by malloc, and Free finds no block.
    void* p = pool.Allocate(256 * kChunk);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(pool.Free(p, 256 * kChunk));
    void* q = std::malloc(4096 * 68);
    EXPECT_FALSE(pool.Free(q, 4096 * 68));  // freed by the pool
}

TEST(RegisterAllocator, PoolShapedAndOtherSizes) {
    CRegisterItemPool& pool = GetRegisterItemPool();
    for (size_t n : {16u, 32u, 2048u}) {
        void* p = AllocateRegisterRecords(n);
        EXPECT_TRUE(pool.Inspect(p, nullptr, nullptr, nullptr)) << n;
        FreeRegisterRecords(p, n);
    }
    for (size_t n : {1u, 17u, 48u, 4096u}) {
        void* p = AllocateRegisterRecords(n);
        EXPECT_FALSE(pool.Inspect(p, nullptr, nullptr, nullptr)) << n;
        FreeRegisterRecords(p, n);
    }
    SetRegisterAllocationFailureAfter(0);
    EXPECT_THROW(AllocateRegisterRecords(16), std::bad_alloc);
    SetRegisterAllocationFailureAfter(-1);
}

TEST(RegisterFreeLists, BlocksAndHeadersAreRecycled) {
    TRegisterBucketBlock* b = TakeBucketBlock();
    b->m_nCount = 5;
    const size_t before = GetFreeBucketBlockCount();
    ReturnBucketBlock(b);
    EXPECT_EQ(GetFreeBucketBlockCount(), before + 1);
    TRegisterBucketBlock* again = TakeBucketBlock();
    EXPECT_EQ(again, b);
    EXPECT_EQ(again->m_nCount, 0u);
    ReturnBucketBlock(again);

    TRegisterBucketVector* v = TakeBucketVector();
    v->Reserve(32);
    // A header an earlier user returned may hold a larger array already.
    const size_t capacity = v->Capacity();
    ASSERT_GE(capacity, 32u);
    ReturnBucketVector(v);
    TRegisterBucketVector* v2 = TakeBucketVector();
    EXPECT_EQ(v2, v);
    EXPECT_EQ(v2->Count(), 0u);
    EXPECT_EQ(v2->Capacity(), capacity);  // the array stays with the header
    ReturnBucketVector(v2);
}

TEST(RegisterPreallocation, ReserveCappedByInstanceMemoryAndBudget) {
    constexpr uint64_t GiB = 1ull << 30;
    struct Case {
        bool onlyInstance;
        uint64_t physical, budget;
        size_t objectBytes, reserve;
    } cases[] = {
        {true, 16 * GiB, 1000 * GiB, 552, 4194304},     // big machine, huge budget: the fixed cap
        {true, 8 * GiB, 1000 * GiB, 552, 524288},       // under 15 GiB
        {false, 64 * GiB, 1000 * GiB, 552, 524288},     // second instance
        {true, 16 * GiB, 552 * 8 * 1000, 552, 2000},    // the budget limits it: half is filled
        {true, 16 * GiB, 0, 552, 0},                    // no budget, no pre-allocation
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComputePreallocationReserve({c.onlyInstance, c.physical, c.budget}, c.objectBytes), c.reserve)
            << c.physical << " " << c.budget;
}

TEST(RegisterPreallocation, ThreadsFillAndAreJoined) {
    // A small budget: half of each reserve is filled in advance by the two
    // threads, no more; a stop joins them whether done or not.
    const TRegisterPreallocationLimits limits{true, 1ull << 34, 552ull * 8 * 200};
    // The fill stops at once while a list holds more than it has filled, so
    // start from empty lists: earlier tests of this program leave items there.
    std::vector<TRegisterBucketBlock*> heldBlocks;
    std::vector<TRegisterBucketVector*> heldVectors;
    while (GetFreeBucketBlockCount() > 0) heldBlocks.push_back(TakeBucketBlock());
    while (GetFreeBucketVectorCount() > 0) heldVectors.push_back(TakeBucketVector());
    const size_t blocksBefore = GetFreeBucketBlockCount(), vectorsBefore = GetFreeBucketVectorCount();
    const size_t blocks = ComputePreallocationReserve(limits, 552) / 2;
    const size_t vectors =
        ComputePreallocationReserve(limits, sizeof(TRegisterBucketVector) + 16 * sizeof(TTemporaryRegisterEntry)) / 2;
    ASSERT_EQ(blocks, 200u);
    ASSERT_GT(vectors, 0u);
    StartBucketBlockPreallocation(limits);
    StartBucketVectorPreallocation(limits);
    // The fill has no deadline of its own: wait for it, within a generous one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((GetFreeBucketBlockCount() < blocksBefore + blocks || GetFreeBucketVectorCount() < vectorsBefore + vectors) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    StopRegisterPreallocation();
    EXPECT_EQ(GetFreeBucketBlockCount(), blocksBefore + blocks);
    EXPECT_EQ(GetFreeBucketVectorCount(), vectorsBefore + vectors);
    // The filled items serve takers, and a second start after the stop
    // tops the list up again.
    TRegisterBucketBlock* taken = TakeBucketBlock();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(GetFreeBucketBlockCount(), blocksBefore + blocks - 1);
    ReturnBucketBlock(taken);
    StartBucketBlockPreallocation(limits);
    StopRegisterPreallocation();
    EXPECT_LE(GetFreeBucketBlockCount(), blocksBefore + blocks + blocks);
    for (TRegisterBucketBlock* b : heldBlocks) ReturnBucketBlock(b);
    for (TRegisterBucketVector* v : heldVectors) ReturnBucketVector(v);
}

}  // namespace
