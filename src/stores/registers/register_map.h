#pragma once
// The hash table of the temporary register (TRegisterCombinedMap).
//
// Each bucket is one 64-bit word: bits 0-47 a pointer (sign-extended from bit
// 47), byte 6 the bucket's spin byte, byte 7 the type (0xFF: the pointer is a
// TRegisterBucketVector, 0x00: a TRegisterBucketBlock or null). A bucket
// keeps up to eight records unsorted in a block and turns into a vector
// sorted by TChessboardRegisterItem::IsLess at the ninth.
//
// Lock order: the owning register's table lock (shared for lookups, stores
// and sweeps; exclusive for resize, rehash and clears) -> one bucket spin
// byte -> pool / free-list spin bytes. Table-wide operations take no bucket
// bytes: they rely on the exclusive lock.
//
// Other subsystems read buckets directly: use LockBucket / FindInBucket /
// UnlockBucket (or TRegisterBucketGuard) under the register's shared lock.
#include <atomic>
#include <cstdint>
#include <thread>

#include <boost/container/vector.hpp>

#include "stores/registers/register_item.h"
#include "stores/registers/register_pool.h"

struct TRegisterBucketBlock {
    TTemporaryRegisterEntry m_aEntries[8];
    uint64_t m_nCount = 0;
};
static_assert(sizeof(TRegisterBucketBlock) == 552);

// Sorted records of a crowded bucket: a Boost.Container vector with the
// register allocator; capacities run 16, 32, 64 ... (the pool's sizes).
class TRegisterBucketVector {
public:
    using TVector = boost::container::vector<TTemporaryRegisterEntry, CRegisterItemAllocator<TTemporaryRegisterEntry>>;

    TTemporaryRegisterEntry* Begin() { return m_Records.data(); }
    TTemporaryRegisterEntry* End() { return m_Records.data() + m_Records.size(); }
    const TTemporaryRegisterEntry* Begin() const { return m_Records.data(); }
    const TTemporaryRegisterEntry* End() const { return m_Records.data() + m_Records.size(); }
    size_t Count() const { return m_Records.size(); }
    size_t Capacity() const { return m_Records.capacity(); }

    const TTemporaryRegisterEntry* Find(const TChessboardRegisterItem& key) const { return RegisterFind(Begin(), End(), key); }
    TTemporaryRegisterEntry* Find(const TChessboardRegisterItem& key) {
        return const_cast<TTemporaryRegisterEntry*>(RegisterFind(Begin(), End(), key));
    }
    size_t UpperBound(const TChessboardRegisterItem& key) const { return size_t(RegisterUpperBound(Begin(), End(), key) - Begin()); }
    // The record of the key, created with both bounds 0 when absent; the
    // boolean tells whether it was created.
    TTemporaryRegisterEntry* FindOrInsert(const TChessboardRegisterItem& key, bool* created);
    // Grows to max(2 x capacity, count + 1) when full.
    TTemporaryRegisterEntry* InsertAt(size_t position, const TTemporaryRegisterEntry& record);
    void Reserve(size_t n) { m_Records.reserve(n); }
    // Count 0; the array is kept.
    void ClearRecords() { m_Records.clear(); }
    // Count 0 and the array freed (capacity 0).
    void ReleaseArray() { TVector().swap(m_Records); }
    // Removes the records within both bounds, keeping the order; returns how many.
    uint32_t RemoveWithin(uint16_t maxMate, uint16_t maxNoMate);

    static void Delete(TRegisterBucketVector* v) { delete v; }

private:
    TVector m_Records;
};

// The bucket word and its operations. The word is atomic because other
// threads spin on its lock byte while the holder changes the pointer.
namespace TRegisterBucket {
constexpr uint64_t kPointerMask = 0x0000FFFFFFFFFFFFull;
constexpr uint64_t kLockBit = 1ull << 48;
constexpr uint64_t kLockByteMask = 0xFFull << 48;
constexpr uint64_t kTypeMask = 0xFFull << 56;
constexpr uint64_t kVectorType = 0xFFull << 56;
using TWord = std::atomic<uint64_t>;

inline void* GetPointer(uint64_t word) {
    // Sign-extend from bit 47.
    return reinterpret_cast<void*>(static_cast<intptr_t>(static_cast<int64_t>(word << 16) >> 16));
}
inline bool IsVector(uint64_t word) { return static_cast<int64_t>(word) < 0; }
inline uint64_t PackPointer(const void* p) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p)) & kPointerMask;
}
// Pointers must survive the round trip through 48 bits.
inline bool FitsInWord(const void* p) { return GetPointer(PackPointer(p)) == p; }

inline void Lock(TWord& w) {
    unsigned spins = 0;
    while (w.fetch_or(kLockBit, std::memory_order_acquire) & kLockBit) {
        while (w.load(std::memory_order_relaxed) & kLockBit) {
            if (++spins >= 4096) {
                // Spinning only: this never sleeps; yielding lets a preempted
                // holder run on a busy machine.
                spins = 0;
                std::this_thread::yield();
            }
        }
    }
}
inline void Unlock(TWord& w) { w.fetch_and(~kLockBit, std::memory_order_release); }
// Sets pointer and type, keeping the spin byte (the caller holds it, or the
// table is private to it).
inline void SetContent(TWord& w, const void* p, bool vector) {
    const uint64_t old = w.load(std::memory_order_relaxed);
    w.store((old & kLockByteMask) | PackPointer(p) | (vector ? kVectorType : 0), std::memory_order_relaxed);
}

inline void Reset(TWord& w) { w.store(0, std::memory_order_relaxed); }
// Empties the bucket: vector arrays of capacity >= threshold are freed
// (threshold UINT64_MAX keeps every array, 64 keeps arrays of 16 and 32).
void Clear(TWord& w, uint64_t threshold) noexcept;
inline void Destroy(TWord& w) noexcept { Clear(w, 64); }
// Stores without locking and counting (rehash); overwrites the bounds of a
// present key. Throws std::bad_alloc with the bucket left consistent.
void StoreRecord(TWord& w, const TChessboardRegisterItem& key, uint32_t values);
// Block of eight -> vector; tried twice, the bucket stays a block on failure.
TRegisterBucketVector* ConvertToVector(TWord& w);
// Finds the record of the key in the bucket (the caller holds its byte).
TTemporaryRegisterEntry* Find(uint64_t word, const TChessboardRegisterItem& key);
// Finds or creates (both bounds 0) the record; `created` tells which.
TTemporaryRegisterEntry* FindOrCreate(TWord& w, const TChessboardRegisterItem& key, bool* created);
// Removes records with MovesMate <= maxMate and MovesNoMate <= maxNoMate.
uint32_t RemoveWithin(uint64_t word, uint16_t maxMate, uint16_t maxNoMate);
// Calls f(record) for every record of the bucket.
template <class F>
void ForEach(uint64_t word, F&& f) {
    void* p = GetPointer(word);
    if (!p) return;
    if (IsVector(word)) {
        auto* v = static_cast<TRegisterBucketVector*>(p);
        for (auto* r = v->Begin(); r != v->End(); ++r) f(*r);
    } else {
        auto* b = static_cast<TRegisterBucketBlock*>(p);
        for (uint64_t i = 0; i < b->m_nCount; ++i) f(b->m_aEntries[i]);
    }
}
}  // namespace TRegisterBucket

// Destination of a register image (.tmpReg items): a file or a memory buffer.
class TRegisterImageSink {
public:
    virtual ~TRegisterImageSink() = default;
    // Places the bytes whole. A buffer answers false when they do not fit
    // (it is full); a file throws when the write fails.
    virtual bool Put(const void* data, size_t size) = 0;
};

// Called every 1,024 buckets during long table loops, at most every 600 ms
// (the window repaints there). It must not re-enter the register's clears.
void SetRegisterProgressHook(void (*hook)());

class TRegisterCombinedMap {
public:
    TRegisterCombinedMap() = default;
    ~TRegisterCombinedMap() { Free(); }
    TRegisterCombinedMap(const TRegisterCombinedMap&) = delete;
    TRegisterCombinedMap& operator=(const TRegisterCombinedMap&) = delete;

    bool HasArray() const { return m_pBuckets != nullptr; }
    uint32_t GetBucketCount() const { return m_nBucketCount; }
    TRegisterBucket::TWord& BucketOf(uint32_t hash) const { return m_pBuckets[hash & (m_nBucketCount - 1)]; }
    TRegisterBucket::TWord& BucketAt(uint32_t index) const { return m_pBuckets[index]; }

    // Table-wide operations: the caller holds the owning register's lock
    // exclusively (or no other thread uses the table).
    // Throws std::bad_alloc when no array of the new size can be had (the
    // table is then left without an array: lookups answer "nothing stored").
    // True when the table still holds the records it held, false when it is
    // empty (no array before, keepData false, or a rehash that failed).
    bool Resize(uint32_t count, bool keepData);
    bool Rehash(uint32_t count);
    // Returns the number of records removed.
    uint64_t ClearAll(bool keepArray, std::atomic<uint32_t>* entryCounter, std::atomic<uint32_t>* secondCounter, bool noRepaint,
                      uint64_t threshold);
    void Free();
    void Swap(TRegisterCombinedMap& other) noexcept;
    // Under the shared lock: takes each bucket byte in turn.
    uint32_t RemoveEntriesWithin(uint16_t maxMate, uint16_t maxNoMate);
    uint32_t RemoveEntriesWithinBucket(uint32_t index, uint16_t maxMate, uint16_t maxNoMate);

    // Writes the records whose larger bound is `pass` as 68-byte file records
    // (bounds first, then the squares), bucket by bucket, each bucket copied
    // under its spin byte. Adds 68 to `count` per record; answers false when
    // the count reached limit - 67 (or the sink is full). The caller holds the
    // owner's table lock shared.
    bool SaveExact(TRegisterImageSink& sink, uint64_t limit, uint64_t& count, int16_t pass) const;
    // The same into a memory buffer sink (named apart as the window's code does).
    bool SaveExactToMemory(TRegisterImageSink& buffer, uint64_t limit, uint64_t& count, int16_t pass) const {
        return SaveExact(buffer, limit, count, pass);
    }

    // Records in the table (walks it; for tests and statistics).
    uint64_t CountRecords() const;

    // Buckets that table-wide loops pass at once when they are all empty:
    // the period of the progress hook, so a stretch passed ends where the
    // hook is due. A short solve's table is almost empty.
    static constexpr uint32_t kEmptyStretch = 1024;
    // True when the kEmptyStretch buckets from `first` (a multiple of it,
    // with that many buckets left) are all empty. The caller holds the
    // owner's table lock exclusively.
    bool IsEmptyStretch(uint32_t first) const;

private:
    static TRegisterBucket::TWord* AllocateArray(uint32_t count) noexcept;
    static void FreeArray(TRegisterBucket::TWord* a, uint32_t count) noexcept;
    bool RestoreAfterFailedRehash(TRegisterBucket::TWord* newArray, uint32_t newCount) noexcept;

    TRegisterBucket::TWord* m_pBuckets = nullptr;
    uint32_t m_nBucketCount = 0;
};

// ---------------------------------------------------------------- direct readers

// Lookup protocol for code outside the register: with the register's table
// lock held shared, lock the bucket, find, read the bounds, unlock.
inline TRegisterBucket::TWord& LockBucket(const TRegisterCombinedMap& map, uint32_t hash) {
    TRegisterBucket::TWord& w = map.BucketOf(hash);
    TRegisterBucket::Lock(w);
    return w;
}
inline void UnlockBucket(TRegisterBucket::TWord& w) { TRegisterBucket::Unlock(w); }
inline const TTemporaryRegisterEntry* FindInBucket(const TRegisterBucket::TWord& w, const TChessboardRegisterItem& key) {
    return TRegisterBucket::Find(w.load(std::memory_order_relaxed), key);
}

// Copies the bounds of the key out under the bucket byte (the caller holds
// the table lock shared). A record pointer is only valid while the byte is
// held, since a store may move the records of a vector bucket; copying out
// is the safe way for readers that keep the values.
inline bool FindBoundsInTable(const TRegisterCombinedMap& map, const TChessboardRegisterItem& key, uint32_t hash, uint16_t* mate,
                              uint16_t* noMate) {
    if (!map.HasArray()) return false;
    TRegisterBucket::TWord& w = LockBucket(map, hash);
    const TTemporaryRegisterEntry* r = FindInBucket(w, key);
    if (r) {
        *mate = r->MovesMate;
        *noMate = r->MovesNoMate;
    }
    UnlockBucket(w);
    return r != nullptr;
}

// Holds one bucket byte; released on scope exit or by Release (also when an
// exception leaves a bucket operation).
class TRegisterBucketGuard {
public:
    TRegisterBucketGuard(const TRegisterCombinedMap& map, uint32_t hash) : m_pWord(&LockBucket(map, hash)) {}
    ~TRegisterBucketGuard() { Release(); }
    TRegisterBucketGuard(const TRegisterBucketGuard&) = delete;
    TRegisterBucketGuard& operator=(const TRegisterBucketGuard&) = delete;
    void Release() {
        if (m_pWord) {
            UnlockBucket(*m_pWord);
            m_pWord = nullptr;
        }
    }
    TRegisterBucket::TWord& Word() const { return *m_pWord; }

private:
    TRegisterBucket::TWord* m_pWord;
};
