// Spin bytes here are innermost (a bucket byte may be held by the caller);
// none of them is held while another is taken.
#include "stores/registers/register_pool.h"

#include <bit>
#include <cstring>
#include <mutex>
#include <stop_token>

#include "platform/thread.h"

#include "stores/registers/register_map.h"

// ---------------------------------------------------------------- fault seam

namespace {
// Negative means the fault seam is off, zero that the next checked allocation is due to fail, and
// a positive value how many more checks pass first.
std::atomic<int64_t> g_nAllocFailAfter{-1};
int64_t g_nAllocFailures = 0;
std::mutex g_AllocFaultMutex;
}  // namespace

void SetRegisterAllocationFailureAfter(int64_t n, int64_t failures) {
    std::lock_guard<std::mutex> g(g_AllocFaultMutex);
    g_nAllocFailures = failures;
    g_nAllocFailAfter.store(n);
}

// Counts down under the mutex and throws once the countdown is at zero. With (2, 1) set, two calls
// pass (2 to 1 to 0), the third throws and uses up the single failure, and the fourth finds no
// failures left, switches the seam off and passes.
void CheckRegisterAllocationFault() {
    if (g_nAllocFailAfter.load(std::memory_order_relaxed) < 0) return;
    std::lock_guard<std::mutex> g(g_AllocFaultMutex);
    // Read again under the mutex, because another thread may have changed the countdown or
    // switched it off since the unlocked test.
    const int64_t n = g_nAllocFailAfter.load();
    if (n < 0) return;
    if (n > 0) {
        g_nAllocFailAfter.store(n - 1);
        return;
    }
    if (g_nAllocFailures <= 0) {
        g_nAllocFailAfter.store(-1);
        return;
    }
    --g_nAllocFailures;
    throw std::bad_alloc();
}

// ---------------------------------------------------------------- chunk pool

CRegisterItemPool::~CRegisterItemPool() {
    for (auto& [key, block] : m_mapBlocks) std::free(block);
}

// Blocks are keyed by start address divided by block size, but heap blocks need not start on a
// multiple of that size, so one block can cover two quotients. A block starting at 2.5 sizes has
// key 2; an address at 3.2 sizes gives k = 3 and is found through k - 1. Disjoint blocks start at
// least one size apart, so keys do not collide. The callers hold m_Lock.
CRegisterItemPool::TPoolBlock* CRegisterItemPool::FindBlock(const void* p) const {
    const uintptr_t a = reinterpret_cast<uintptr_t>(p);
    const uintptr_t k = a / sizeof(TPoolBlock);
    for (uintptr_t key : {k, k - 1}) {
        auto it = m_mapBlocks.find(key);
        if (it == m_mapBlocks.end()) continue;
        const uintptr_t start = reinterpret_cast<uintptr_t>(it->second->m_aChunks);
        // The key narrows the search to two candidates; this range test decides, since the address
        // may belong to a neighbour or to memory outside the pool.
        if (a >= start && a < start + sizeof(it->second->m_aChunks)) return it->second;
    }
    return nullptr;
}

// A negative group marks a block that is in no list, which makes a second call harmless. A block
// without a predecessor is the head of its list, so the group's head pointer has to move on
// instead.
void CRegisterItemPool::Unlink(TPoolBlock* b) {
    if (b->m_chGroup < 0) return;
    if (b->m_pPrev)
        b->m_pPrev->m_pNext = b->m_pNext;
    else
        m_aGroups[b->m_chGroup] = b->m_pNext;
    if (b->m_pNext) b->m_pNext->m_pPrev = b->m_pPrev;
    b->m_pPrev = b->m_pNext = nullptr;
    b->m_chGroup = -1;
}

// Puts the block at the head of group g, taking it out of its present list first; a negative g
// leaves it in no list.
void CRegisterItemPool::LinkTo(TPoolBlock* b, int g) {
    Unlink(b);
    if (g < 0) return;
    b->m_pNext = m_aGroups[g];
    b->m_pPrev = nullptr;
    if (b->m_pNext) b->m_pNext->m_pPrev = b;
    m_aGroups[g] = b;
    b->m_chGroup = int8_t(g);
}

// Finds ch consecutive free chunks; sets *first and marks them used.
bool CRegisterItemPool::TakeRun(TPoolBlock* b, int ch, int* first) {
    if (ch <= 64) {
        // A shift by 64 is undefined in C++, so a whole word gets its mask separately. The scan
        // then takes the lowest position within one word where all ch bits are clear.
        const uint64_t mask = ch == 64 ? ~0ull : ((1ull << ch) - 1);
        for (int w = 0; w < 2; ++w) {
            for (int p = 0; p <= 64 - ch; ++p) {
                if ((b->m_aUsed[w] & (mask << p)) == 0) {
                    b->m_aUsed[w] |= mask << p;
                    *first = w * 64 + p;
                    return true;
                }
            }
        }
    }
    // Across the word boundary: free chunks at the top of word 0 and the
    // bottom of word 1.
    const int t0 = b->m_aUsed[0] == 0 ? 64 : std::countl_zero(b->m_aUsed[0]);
    const int t1 = b->m_aUsed[1] == 0 ? 64 : std::countr_zero(b->m_aUsed[1]);
    // With ch = 16, t0 = 10 and t1 = 8, the run takes bits 54 to 63 of word 0 (top = 10) and bits
    // 0 to 5 of word 1 (low = 6), so it starts at chunk 54. Requests above 64 chunks can be met
    // here only, as no single word holds them.
    if (t0 + t1 < ch || t0 == 0) return false;
    const int low = ch - t0 > 0 ? ch - t0 : 0;
    const int top = ch - low;  // chunks taken from word 0
    if (top == 64)
        b->m_aUsed[0] = ~0ull;
    else
        b->m_aUsed[0] |= ~0ull << (64 - top);
    if (low == 64)
        b->m_aUsed[1] = ~0ull;
    else if (low > 0)
        b->m_aUsed[1] |= (1ull << low) - 1;
    *first = 64 - top;
    return true;
}

void* CRegisterItemPool::Allocate(size_t size) {
    // Sizes that are not a whole number of chunks, or exceed one block, bypass the pool. Free
    // recognises such pointers by finding no block for them.
    if (size == 0 || size % kChunkBytes != 0 || size / kChunkBytes > kChunksPerBlock) return std::malloc(size);
    const int ch = int(size / kChunkBytes);
    m_Lock.lock();
    // Each pass starts with m_Lock held. The path that adds a block takes the lock again and
    // returns here still holding it, so the next pass sees the new block before other threads can
    // use it.
    for (;;) {
        if (m_nTotalFree >= uint64_t(ch)) {
            // The first group to search: ch = 9 gives 1 with remainder 0 and starts at group 1,
            // while ch = 4 gives 0 with remainder 3 and starts at group 1 as well.
            int g0 = (ch - 1) / 8;
            // Every block of group g0 + 1 and above has at least ch free chunks.
            if (g0 < 15 && (ch - 1) % 8 != 0) ++g0;
            for (int g = g0; g < kGroups; ++g) {
                for (TPoolBlock* b = m_aGroups[g]; b;) {
                    // Saved before the block can be relinked, since LinkTo overwrites m_pNext and
                    // the walk would continue in another group's list.
                    TPoolBlock* next = b->m_pNext;
                    int first = 0;
                    // The free count alone is not enough: the chunks must also be adjacent, which
                    // TakeRun finds out.
                    if (b->m_byFreeCount >= ch && TakeRun(b, ch, &first)) {
                        b->m_byFreeCount = uint8_t(b->m_byFreeCount - ch);
                        const int ng = GroupOfFreeCount(b->m_byFreeCount);
                        if (ng != b->m_chGroup) LinkTo(b, ng);
                        m_nTotalFree -= uint64_t(ch);
                        m_Lock.unlock();
                        return b->m_aChunks + size_t(first) * kChunkBytes;
                    }
                    // Scattered free chunks: move the block one group down.
                    if (g > 0 && b->m_byFreeCount >= ch) LinkTo(b, g - 1);
                    b = next;
                }
            }
        }
        // No block served: get one from the heap outside the pool's byte.
        m_Lock.unlock();
        TPoolBlock* nb = nullptr;
        {
            // Heap calls for new blocks are serialised by their own spin byte, while other threads
            // go on using the pool. Several threads that find no room can therefore each add a
            // block.
            std::lock_guard<CRegisterSpinByte> g(m_NewBlockLock);
            nb = static_cast<TPoolBlock*>(std::calloc(1, sizeof(TPoolBlock)));
        }
        if (!nb) return nullptr;
        nb->m_byFreeCount = uint8_t(kChunksPerBlock);
        // The zeroed memory already marks all chunks free, but a zero group would read as linked
        // in group 0, and Unlink would then overwrite that list's head with null.
        nb->m_chGroup = -1;
        m_Lock.lock();
        try {
            // Inserting into the map can itself run out of memory. The block is not linked yet, so
            // it can simply be freed; AllocateRegisterRecords answers the null with a try at the
            // heap.
            m_mapBlocks.emplace(reinterpret_cast<uintptr_t>(nb) / sizeof(TPoolBlock), nb);
        } catch (...) {
            m_Lock.unlock();
            std::free(nb);
            return nullptr;
        }
        LinkTo(nb, kGroups - 1);
        m_nTotalFree += kChunksPerBlock;
    }
}

// Returns true when the pool owned the memory. The size must equal the one given to Allocate,
// because the number of chunks to release is derived from it and not stored anywhere.
bool CRegisterItemPool::Free(void* p, size_t size) {
    if (!p) return false;
    m_Lock.lock();
    TPoolBlock* b = FindBlock(p);
    if (!b) {
        m_Lock.unlock();
        // Memory outside the pool goes back to the heap, except once m_bClosing is set, when it is
        // left alone.
        if (!m_bClosing.load()) std::free(p);
        return false;
    }
    const int ch = int(size / kChunkBytes);
    const int first = int((static_cast<uint8_t*>(p) - b->m_aChunks) / kChunkBytes);
    // Chunk 70 is bit 6 of word 1. A block that becomes entirely free stays in the pool for reuse;
    // blocks go back to the heap in the destructor.
    for (int i = first; i < first + ch; ++i) b->m_aUsed[i / 64] &= ~(1ull << (i % 64));
    b->m_byFreeCount = uint8_t(b->m_byFreeCount + ch);
    m_nTotalFree += uint64_t(ch);
    const int ng = GroupOfFreeCount(b->m_byFreeCount);
    if (ng != b->m_chGroup) LinkTo(b, ng);
    m_Lock.unlock();
    return true;
}

uint64_t CRegisterItemPool::GetTotalFree() const {
    std::lock_guard<CRegisterSpinByte> g(m_Lock);
    return m_nTotalFree;
}

size_t CRegisterItemPool::GetBlockCount() const {
    std::lock_guard<CRegisterSpinByte> g(m_Lock);
    return m_mapBlocks.size();
}

// Each output pointer may be null. Group and free count are a snapshot that can be outdated as
// soon as the lock is released.
bool CRegisterItemPool::Inspect(const void* p, int* group, int* freeCount, const TPoolBlock** block) const {
    std::lock_guard<CRegisterSpinByte> g(m_Lock);
    const TPoolBlock* b = FindBlock(p);
    if (!b) return false;
    if (group) *group = b->m_chGroup;
    if (freeCount) *freeCount = b->m_byFreeCount;
    if (block) *block = b;
    return true;
}

// ---------------------------------------------------------------- program-wide stores

namespace {

constexpr size_t kFreeListLimit = 4194304;

// A last-in, first-out store of spare objects. The list owns its items while they are in it; Pop
// passes ownership to the caller, and Push takes it only when it returns true.
template <class T>
struct TFreeList {
    CRegisterSpinByte m_Lock;
    std::vector<T*> m_aItems;

    // The most recently kept item, or null when the list is empty.
    T* Pop() {
        std::lock_guard<CRegisterSpinByte> g(m_Lock);
        if (m_aItems.empty()) return nullptr;
        T* item = m_aItems.back();
        m_aItems.pop_back();
        return item;
    }
    // Keeps `item` for reuse; false when the list is full or cannot grow
    // (the caller then deletes it).
    bool Push(T* item) noexcept {
        std::lock_guard<CRegisterSpinByte> g(m_Lock);
        if (m_aItems.size() >= kFreeListLimit) return false;
        try {
            m_aItems.push_back(item);
            return true;
        } catch (...) {
            return false;
        }
    }
    size_t Size() {
        std::lock_guard<CRegisterSpinByte> g(m_Lock);
        return m_aItems.size();
    }
};

struct TRegisterStores {
    CRegisterItemPool m_Pool;
    CRegisterSpinByte m_HeapLock;  // the allocator's spin flag
    TFreeList<TRegisterBucketBlock> m_Blocks;
    TFreeList<TRegisterBucketVector> m_Vectors;
    std::mutex m_ThreadsMutex;
    // A pre-allocation thread and the source that asks it to stop.
    struct TFiller {
        platform::Thread m_Thread;
        std::stop_source m_Stop;
    };
    TFiller m_BlockFiller;
    TFiller m_VectorFiller;
};

// Never destroyed: registers owned by static objects may still return memory
// during static destruction. The threads are stopped and joined by the
// guard below at exit.
TRegisterStores& Stores() {
    static TRegisterStores* s = new TRegisterStores;
    return *s;
}

struct TPreallocationJoiner {
    ~TPreallocationJoiner() { StopRegisterPreallocation(); }
} g_PreallocationJoiner;

// Allocation and release both ask this about the same n, so they agree on the route. Zero records
// give zero chunks, which is not a power of two and therefore goes to the heap.
bool IsPoolShaped(size_t n) {
    const size_t bytes = n * sizeof(TTemporaryRegisterEntry);
    if (bytes % CRegisterItemPool::kChunkBytes != 0) return false;
    const size_t ch = bytes / CRegisterItemPool::kChunkBytes;
    return ch <= CRegisterItemPool::kChunksPerBlock && std::has_single_bit(ch);
}

}  // namespace

CRegisterItemPool& GetRegisterItemPool() { return Stores().m_Pool; }

// Tries the pool first, then the heap, and throws std::bad_alloc only when both fail. The caller
// must keep n, as FreeRegisterRecords needs the same value.
void* AllocateRegisterRecords(size_t n) {
    CheckRegisterAllocationFault();
    const size_t bytes = n * sizeof(TTemporaryRegisterEntry);
    void* p = nullptr;
    if (IsPoolShaped(n)) p = Stores().m_Pool.Allocate(bytes);
    if (!p) {
        std::lock_guard<CRegisterSpinByte> g(Stores().m_HeapLock);
        p = std::malloc(bytes);
    }
    if (!p) throw std::bad_alloc();
    return p;
}

void FreeRegisterRecords(void* p, size_t n) {
    if (!p) return;
    if (IsPoolShaped(n)) {
        // Pool-shaped arrays the pool could not serve came from the heap;
        // Free hands those to free itself.
        Stores().m_Pool.Free(p, n * sizeof(TTemporaryRegisterEntry));
        return;
    }
    std::lock_guard<CRegisterSpinByte> g(Stores().m_HeapLock);
    std::free(p);
}

// A block from the free list has count 0, like a new one, but its entries still hold old records;
// only the count says which are valid.
TRegisterBucketBlock* TakeBucketBlock() {
    CheckRegisterAllocationFault();
    if (TRegisterBucketBlock* b = Stores().m_Blocks.Pop()) return b;
    return new TRegisterBucketBlock();
}

void ReturnBucketBlock(TRegisterBucketBlock* block) noexcept {
    if (!block) return;
    block->m_nCount = 0;
    if (!Stores().m_Blocks.Push(block)) delete block;
}

// A reused header may come with its old array, since ReturnBucketVector clears the records and
// keeps the capacity. Do not assume a capacity of zero.
TRegisterBucketVector* TakeBucketVector() {
    CheckRegisterAllocationFault();
    if (TRegisterBucketVector* v = Stores().m_Vectors.Pop()) return v;
    return new TRegisterBucketVector();
}

void ReturnBucketVector(TRegisterBucketVector* header) noexcept {
    if (!header) return;
    header->ClearRecords();
    if (!Stores().m_Vectors.Push(header)) TRegisterBucketVector::Delete(header);
}

size_t GetFreeBucketBlockCount() { return Stores().m_Blocks.Size(); }

size_t GetFreeBucketVectorCount() { return Stores().m_Vectors.Size(); }

// ---------------------------------------------------------------- pre-allocation

size_t ComputePreallocationReserve(const TRegisterPreallocationLimits& limits, size_t objectBytes) {
    // The starting count of 4194304 exceeds 0x3FFFFF, so it drops to 524288 unless this is the
    // only instance and the machine has at least 15 GiB of physical memory.
    size_t count = kFreeListLimit;
    if (count > 0x3FFFFF && !(limits.m_bOnlyInstance && limits.m_nTotalPhysicalBytes >= 0x3C0000000ull)) count = 0x80000;
    // Half of the reserve is filled: keep that within an eighth of the budget.
    const uint64_t byBudget = limits.m_nBudgetBytes / 8 / objectBytes * 2;
    // A budget of 1 GiB with 552-byte objects gives 243148 objects per eighth, doubled to 486296.
    // That is below 524288 and becomes the reserve, of which Preallocate fills half.
    if (byBudget < count) count = size_t(byBudget);
    return count;
}

namespace {

template <class T, class Make>
void Preallocate(std::stop_token stop, TFreeList<T>& list, size_t reserved, Make make) {
    try {
        // Fill up to half the reserve, and only while the takers have not
        // been overtaken by returned items (the list holds i or fewer).
        for (size_t i = 0; i < reserved / 2 && !stop.stop_requested(); ++i) {
            {
                std::lock_guard<CRegisterSpinByte> g(list.m_Lock);
                // Pass i follows i pushes from this thread, so a longer list means more items came
                // back than were taken, and filling ends. A list that already holds items at the
                // start ends it at once.
                if (list.m_aItems.size() > i) return;
            }
            // Made without the list's spin byte, because the heap and the vector's record
            // allocator can take locks of their own and takers should not spin meanwhile.
            T* item = make();
            std::lock_guard<CRegisterSpinByte> g(list.m_Lock);
            try {
                list.m_aItems.push_back(item);
            } catch (...) {
                delete item;
                return;
            }
        }
    } catch (...) {
        // Out of memory ends pre-allocation quietly.
    }
}

template <class T, class Make>
void StartPreallocation(TRegisterStores::TFiller& filler, TFreeList<T>& list, size_t reserved, Make make) {
    std::lock_guard<std::mutex> g(Stores().m_ThreadsMutex);
    // A joinable thread means this filler was already started, so a repeated call does nothing
    // until StopRegisterPreallocation has joined it.
    if (filler.m_Thread.joinable() || reserved == 0) return;
    {
        std::lock_guard<CRegisterSpinByte> lg(list.m_Lock);
        try {
            // Reserving up front spares the later pushes from growing the array, and copying it,
            // under the spin byte.
            list.m_aItems.reserve(reserved);
        } catch (...) {
            return;
        }
    }
    try {
        // A stop source stays stopped once asked, so a restart needs a fresh one or the new thread
        // would end before its first item.
        filler.m_Stop = std::stop_source();
        const std::stop_token st = filler.m_Stop.get_token();
        // Small loops: the platform's smallest stack is plenty.
        filler.m_Thread = platform::Thread([&list, reserved, make, st] { Preallocate(st, list, reserved, make); });
    } catch (...) {
        // No thread: nothing is pre-allocated.
    }
}

}  // namespace

void StartBucketBlockPreallocation(const TRegisterPreallocationLimits& limits) {
    auto& s = Stores();
    StartPreallocation(s.m_BlockFiller, s.m_Blocks, ComputePreallocationReserve(limits, sizeof(TRegisterBucketBlock)),
                       [] { return new TRegisterBucketBlock(); });
}

void StartBucketVectorPreallocation(const TRegisterPreallocationLimits& limits) {
    auto& s = Stores();
    // The budget counts each vector as its header plus the array of 16 records reserved for it
    // below.
    StartPreallocation(s.m_VectorFiller, s.m_Vectors,
                       ComputePreallocationReserve(limits, sizeof(TRegisterBucketVector) + 16 * sizeof(TTemporaryRegisterEntry)), [] {
                           auto* v = new TRegisterBucketVector();
                           try {
                               v->Reserve(16);
                           } catch (...) {
                               // The header is not in any list yet, so it must be deleted here;
                               // rethrowing then ends Preallocate.
                               delete v;
                               throw;
                           }
                           return v;
                       });
}

bool IsRegisterPreallocationStarted() {
    auto& s = Stores();
    std::lock_guard<std::mutex> g(s.m_ThreadsMutex);
    return s.m_BlockFiller.m_Thread.joinable() || s.m_VectorFiller.m_Thread.joinable();
}

// The mutex stays held during the join, which works because the filler threads do not take it. A
// filler tests for the stop before each item, so the wait is about one item long. Resetting the
// thread lets a later start succeed.
void StopRegisterPreallocation() {
    auto& s = Stores();
    std::lock_guard<std::mutex> g(s.m_ThreadsMutex);
    for (TRegisterStores::TFiller* f : {&s.m_BlockFiller, &s.m_VectorFiller}) {
        if (f->m_Thread.joinable()) {
            f->m_Stop.request_stop();
            f->m_Thread.join();
        }
        f->m_Thread = platform::Thread();
    }
}
