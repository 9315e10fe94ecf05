#pragma once
// Program-wide stores behind the register hash tables: the chunk pool of
// record arrays, the register allocator, the free lists of bucket blocks and
// vector headers, and their start-up pre-allocation threads.
//
// Lock order: a bucket spin byte may be held while any spin byte here is
// taken; the spin bytes here are innermost and never nest among themselves
// (the pool's "new block" byte is taken only after the pool byte is released).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <thread>
#include <unordered_map>
#include <vector>

#include "stores/registers/register_item.h"
#include "stores/registers/register_locks.h"

// ---------------------------------------------------------------- chunk pool

// Serves record arrays of 16 * 2^k records (k = 0..7) from large blocks cut
// into 1,088-byte chunks (16 records). Blocks are never given back while the
// program runs; a wholly free block is reused.
class CRegisterItemPool {
public:
    static constexpr size_t kChunkBytes = 1088;
    static constexpr size_t kChunksPerBlock = 128;
    static constexpr int kGroups = 16;

    struct TPoolBlock {
        uint8_t m_aChunks[kChunksPerBlock * kChunkBytes];
        uint64_t m_aUsed[2];
        uint8_t m_byFreeCount;
        int8_t m_chGroup;  // the group list the block is on, -1 none
        // Group lists are intrusive, so freeing chunks never allocates: a
        // block with handed-out chunks always stays findable.
        TPoolBlock* m_pPrev;
        TPoolBlock* m_pNext;
    };

    CRegisterItemPool() = default;
    ~CRegisterItemPool();
    CRegisterItemPool(const CRegisterItemPool&) = delete;
    CRegisterItemPool& operator=(const CRegisterItemPool&) = delete;

    // Sizes that are not a multiple of 1,088 or need more than 128 chunks go
    // to malloc (null when that fails).
    void* Allocate(size_t size);
    // False when no block holds the pointer (heap memory, which is given to
    // free unless the program is closing).
    bool Free(void* p, size_t size);

    void SetClosing(bool closing) { m_bClosing.store(closing); }

    // Diagnostics and tests.
    uint64_t GetTotalFree() const;
    size_t GetBlockCount() const;
    // The group a block is on (-1 none) and its free count, of the block holding p.
    bool Inspect(const void* p, int* group, int* freeCount, const TPoolBlock** block) const;
    const TPoolBlock* FirstBlockOfGroup(int g) const { return m_aGroups[g]; }

    static int GroupOfFreeCount(int c) { return c == 0 ? -1 : (c - 1) / 8; }

private:
    TPoolBlock* FindBlock(const void* p) const;
    void Unlink(TPoolBlock* b);
    void LinkTo(TPoolBlock* b, int g);
    static bool TakeRun(TPoolBlock* b, int ch, int* first);

    mutable CRegisterSpinByte m_Lock;     // guards everything below
    CRegisterSpinByte m_NewBlockLock;     // held while a block is got from the heap
    std::unordered_map<uintptr_t, TPoolBlock*> m_mapBlocks;  // by address / sizeof block
    TPoolBlock* m_aGroups[kGroups] = {};
    uint64_t m_nTotalFree = 0;
    std::atomic<bool> m_bClosing{false};
};

CRegisterItemPool& GetRegisterItemPool();

// Test seam: after `n` further register allocations (record arrays, bucket
// arrays, and blocks and headers even when taken from a free list) the next
// `failures` ones fail with std::bad_alloc; n = -1 switches it off.
void SetRegisterAllocationFailureAfter(int64_t n, int64_t failures = INT64_MAX);
// Throws std::bad_alloc when the seam says so.
void CheckRegisterAllocationFault();

// Allocates record arrays: pool-shaped sizes (n * 68 a multiple of 1,088 with
// n / 16 a power of two up to 128) from the pool first, else the heap.
void* AllocateRegisterRecords(size_t n);
void FreeRegisterRecords(void* p, size_t n);

template <class T>
struct CRegisterItemAllocator {
    using value_type = T;
    CRegisterItemAllocator() noexcept = default;
    template <class U>
    CRegisterItemAllocator(const CRegisterItemAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        static_assert(sizeof(T) == sizeof(TTemporaryRegisterEntry));
        return static_cast<T*>(AllocateRegisterRecords(n));
    }
    void deallocate(T* p, size_t n) noexcept { FreeRegisterRecords(p, n); }
    template <class U>
    bool operator==(const CRegisterItemAllocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const CRegisterItemAllocator<U>&) const noexcept { return false; }
};

// ---------------------------------------------------------------- free lists

struct TRegisterBucketBlock;
class TRegisterBucketVector;

// Take from / return to the program-wide free lists (at most 4,194,304 each).
TRegisterBucketBlock* TakeBucketBlock();
void ReturnBucketBlock(TRegisterBucketBlock* block) noexcept;
TRegisterBucketVector* TakeBucketVector();
void ReturnBucketVector(TRegisterBucketVector* header) noexcept;
size_t GetFreeBucketBlockCount();
size_t GetFreeBucketVectorCount();

// Start-up pre-allocation. The caps of 4,194,304 (cut to 524,288 for a second
// instance or under 15 GiB) are maxima: each list is filled with at most
// budgetBytes / 8 of objects, so pre-allocation stays inside the budget.
struct TRegisterPreallocationLimits {
    bool m_bOnlyInstance = true;
    uint64_t m_nTotalPhysicalBytes = 0;
    uint64_t m_nBudgetBytes = 0;  // the temporary-register memory budget
};
// Number of list entries reserved (the thread fills half of it) for objects of
// `objectBytes` each.
size_t ComputePreallocationReserve(const TRegisterPreallocationLimits& limits, size_t objectBytes);
void StartBucketBlockPreallocation(const TRegisterPreallocationLimits& limits);
void StartBucketVectorPreallocation(const TRegisterPreallocationLimits& limits);
// Asks both threads to stop and joins them (also done at program exit).
void StopRegisterPreallocation();
// A pre-allocation thread was started and not yet joined.
bool IsRegisterPreallocationStarted();
