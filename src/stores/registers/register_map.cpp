// Lock order: the owner's table lock -> one bucket byte -> free-list and pool
// bytes (taken inside TakeBucketBlock / the register allocator). Table-wide
// operations rely on the owner's exclusive lock and take no bucket bytes.
#include "stores/registers/register_map.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "board/chess_exception.h"
#include "platform/clock.h"

// ---------------------------------------------------------------- vector

TTemporaryRegisterEntry* TRegisterBucketVector::InsertAt(size_t position, const TTemporaryRegisterEntry& record) {
    if (m_Records.size() < m_Records.capacity()) {
        auto it = m_Records.insert(m_Records.begin() + std::ptrdiff_t(position), record);
        return &*it;
    }
    // Full: double (at least count + 1), so capacities from 16 stay pool-shaped.
    const size_t newCapacity = std::max(2 * m_Records.capacity(), m_Records.size() + 1);
    TVector grown;
    grown.reserve(newCapacity);
    grown.insert(grown.end(), m_Records.begin(), m_Records.begin() + std::ptrdiff_t(position));
    grown.push_back(record);
    grown.insert(grown.end(), m_Records.begin() + std::ptrdiff_t(position), m_Records.end());
    m_Records.swap(grown);
    return m_Records.data() + position;
}

TTemporaryRegisterEntry* TRegisterBucketVector::FindOrInsert(const TChessboardRegisterItem& key, bool* created) {
    if (TTemporaryRegisterEntry* r = Find(key); r != End()) {
        *created = false;
        return r;
    }
    TTemporaryRegisterEntry rec{key, 0, 0};
    TTemporaryRegisterEntry* r = InsertAt(UpperBound(key), rec);
    *created = true;
    return r;
}

uint32_t TRegisterBucketVector::RemoveWithin(uint16_t maxMate, uint16_t maxNoMate) {
    auto within = [&](const TTemporaryRegisterEntry& r) { return r.MovesMate <= maxMate && r.MovesNoMate <= maxNoMate; };
    const size_t k = size_t(std::count_if(m_Records.begin(), m_Records.end(), within));
    if (k == 0) return 0;
    if (k == m_Records.size()) {
        m_Records.clear();
        if (m_Records.capacity() > 32) ReleaseArray();
        return uint32_t(k);
    }
    m_Records.erase(std::remove_if(m_Records.begin(), m_Records.end(), within), m_Records.end());
    const size_t remaining = m_Records.size();
    if (k >= 3 && m_Records.capacity() > 16 * remaining && m_Records.capacity() > remaining + 32) {
        // Give most of an oversized array back; a failed allocation just
        // keeps the big one.
        try {
            TVector smaller;
            smaller.reserve(std::max<size_t>(8, remaining + remaining / 2));
            smaller.insert(smaller.end(), m_Records.begin(), m_Records.end());
            m_Records.swap(smaller);
        } catch (const std::bad_alloc&) {
        }
    }
    return uint32_t(k);
}

// ---------------------------------------------------------------- bucket

namespace TRegisterBucket {

namespace {
// Only 48 bits of a pointer are kept: refuse storage beyond them as if
// memory had run out (never seen on x86-64 Linux user space).
template <class T>
T* CheckFits(T* p, void (*giveBack)(T*)) {
    if (FitsInWord(p)) return p;
    giveBack(p);
    throw std::bad_alloc();
}
}  // namespace

void Clear(TWord& w, uint64_t threshold) noexcept {
    const uint64_t word = w.load(std::memory_order_relaxed);
    void* p = GetPointer(word);
    if (p) {
        if (IsVector(word)) {
            auto* v = static_cast<TRegisterBucketVector*>(p);
            v->ClearRecords();
            if (v->Capacity() != 0 && v->Capacity() >= threshold) v->ReleaseArray();
            ReturnBucketVector(v);
        } else {
            ReturnBucketBlock(static_cast<TRegisterBucketBlock*>(p));
        }
    }
    SetContent(w, nullptr, false);
}

TTemporaryRegisterEntry* Find(uint64_t word, const TChessboardRegisterItem& key) {
    void* p = GetPointer(word);
    if (!p) return nullptr;
    if (IsVector(word)) {
        auto* v = static_cast<TRegisterBucketVector*>(p);
        TTemporaryRegisterEntry* r = v->Find(key);
        return r == v->End() ? nullptr : r;
    }
    auto* b = static_cast<TRegisterBucketBlock*>(p);
    for (uint64_t i = 0; i < b->m_nCount; ++i)
        if (TChessboardRegisterItem::IsEqual(b->m_aEntries[i].m_Key, key)) return &b->m_aEntries[i];
    return nullptr;
}

TRegisterBucketVector* ConvertToVector(TWord& w) {
    auto* block = static_cast<TRegisterBucketBlock*>(GetPointer(w.load(std::memory_order_relaxed)));
    for (int attempt = 0;; ++attempt) {
        TRegisterBucketVector* v = nullptr;
        try {
            v = TakeBucketVector();
            if (!FitsInWord(v)) {
                TRegisterBucketVector::Delete(v);
                throw std::bad_alloc();
            }
            if (v->Capacity() < 16) v->Reserve(16);
            for (uint64_t i = 0; i < block->m_nCount; ++i) {
                bool created = false;
                TTemporaryRegisterEntry* r = v->FindOrInsert(block->m_aEntries[i].m_Key, &created);
                if (created) r->SetValues(block->m_aEntries[i].GetValues());
            }
        } catch (const std::bad_alloc&) {
            // The bucket still holds the block: drop the header and retry once.
            if (v) TRegisterBucketVector::Delete(v);
            if (attempt >= 1) throw;
            continue;
        }
        SetContent(w, v, true);
        ReturnBucketBlock(block);
        return v;
    }
}

TTemporaryRegisterEntry* FindOrCreate(TWord& w, const TChessboardRegisterItem& key, bool* created) {
    const uint64_t word = w.load(std::memory_order_relaxed);
    if (TTemporaryRegisterEntry* r = Find(word, key)) {
        *created = false;
        return r;
    }
    void* p = GetPointer(word);
    if (!p) {
        TRegisterBucketBlock* b = CheckFits(TakeBucketBlock(), +[](TRegisterBucketBlock* x) { ReturnBucketBlock(x); });
        b->m_nCount = 1;
        b->m_aEntries[0] = TTemporaryRegisterEntry{key, 0, 0};
        SetContent(w, b, false);
        *created = true;
        return &b->m_aEntries[0];
    }
    if (!IsVector(word)) {
        auto* b = static_cast<TRegisterBucketBlock*>(p);
        if (b->m_nCount < 8) {
            TTemporaryRegisterEntry* r = &b->m_aEntries[b->m_nCount++];
            *r = TTemporaryRegisterEntry{key, 0, 0};
            *created = true;
            return r;
        }
        return ConvertToVector(w)->FindOrInsert(key, created);
    }
    return static_cast<TRegisterBucketVector*>(p)->FindOrInsert(key, created);
}

void StoreRecord(TWord& w, const TChessboardRegisterItem& key, uint32_t values) {
    bool created = false;
    FindOrCreate(w, key, &created)->SetValues(values);
}

uint32_t RemoveWithin(uint64_t word, uint16_t maxMate, uint16_t maxNoMate) {
    void* p = GetPointer(word);
    if (!p) return 0;
    if (IsVector(word)) return static_cast<TRegisterBucketVector*>(p)->RemoveWithin(maxMate, maxNoMate);
    auto* b = static_cast<TRegisterBucketBlock*>(p);
    uint32_t removed = 0;
    for (uint64_t i = 0; i < b->m_nCount;) {
        const TTemporaryRegisterEntry& r = b->m_aEntries[i];
        if (r.MovesMate <= maxMate && r.MovesNoMate <= maxNoMate) {
            // Move the later records down; the one moved into slot i is examined next.
            for (uint64_t j = i + 1; j < b->m_nCount; ++j) b->m_aEntries[j - 1] = b->m_aEntries[j];
            --b->m_nCount;
            b->m_aEntries[b->m_nCount].SetValues(0);
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

}  // namespace TRegisterBucket

// ---------------------------------------------------------------- progress

namespace {
std::atomic<void (*)()> g_pfnProgressHook{nullptr};

// Calls the hook every 1,024 buckets, at most every 600 ms.
struct TProgress {
    bool m_bEnabled;
    uint64_t m_nLast = platform::GetTickCount64();
    bool Due(uint32_t index) {
        if (!m_bEnabled || (index & 1023) != 1023) return false;
        const uint64_t now = platform::GetTickCount64();
        if (now - m_nLast < 600) return false;
        m_nLast = now;
        return true;
    }
    static void Run() {
        if (auto hook = g_pfnProgressHook.load()) hook();
    }
};

uint64_t RecordsIn(uint64_t word) {
    void* p = TRegisterBucket::GetPointer(word);
    if (!p) return 0;
    if (TRegisterBucket::IsVector(word)) return static_cast<TRegisterBucketVector*>(p)->Count();
    return static_cast<TRegisterBucketBlock*>(p)->m_nCount;
}
}  // namespace

void SetRegisterProgressHook(void (*hook)()) { g_pfnProgressHook.store(hook); }

// ---------------------------------------------------------------- table

namespace {
// One spare array of the smallest table (a short solve's), kept when its
// table goes: the next short solve of the process takes it rather than fresh
// pages from the system, and no unmap flushes every thread's TLB after each
// problem of a collection. Larger tables are rare and go back at once.
constexpr uint32_t kSpareArrayBuckets = 0x4000;
std::atomic<TRegisterBucket::TWord*> g_pSpareArray{nullptr};

// Bucket words are plain 64-bit integers whose zero is the empty bucket, so
// an array can come zeroed from the allocator: a large one is fresh pages
// that nobody writes until a bucket is used, where writing zeros over it
// cost a short solve more than its stores.
static_assert(sizeof(TRegisterBucket::TWord) == sizeof(uint64_t) && TRegisterBucket::TWord::is_always_lock_free);
static_assert(std::is_trivially_destructible_v<TRegisterBucket::TWord>);

// Every array that comes here is empty: its buckets were cleared (to the
// zero word) under the table's exclusive lock, so the spare needs no second
// clearing when it is taken.
void DeleteArray(TRegisterBucket::TWord* a, uint32_t count) noexcept {
    if (a == nullptr) return;
    TRegisterBucket::TWord* expected = nullptr;
    if (count == kSpareArrayBuckets && g_pSpareArray.compare_exchange_strong(expected, a)) return;
    std::free(a);
}
}  // namespace

TRegisterBucket::TWord* TRegisterCombinedMap::AllocateArray(uint32_t count) noexcept {
    try {
        CheckRegisterAllocationFault();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (count == kSpareArrayBuckets)
        if (TRegisterBucket::TWord* spare = g_pSpareArray.exchange(nullptr)) return spare;
    return static_cast<TRegisterBucket::TWord*>(std::calloc(count, sizeof(TRegisterBucket::TWord)));
}

void TRegisterCombinedMap::FreeArray(TRegisterBucket::TWord* a, uint32_t count) noexcept {
    if (!a) return;
    for (uint32_t i = 0; i < count; ++i) TRegisterBucket::Destroy(a[i]);
    DeleteArray(a, count);
}

bool TRegisterCombinedMap::Resize(uint32_t count, bool keepData) {
    if (!m_pBuckets || count != m_nBucketCount) {
        if (m_pBuckets && keepData && Rehash(count)) return true;
        if (m_pBuckets) {
            ClearAll(false, nullptr, nullptr, false, UINT64_MAX);
            DeleteArray(m_pBuckets, m_nBucketCount);
            m_pBuckets = nullptr;
        }
        m_nBucketCount = 0;
        m_pBuckets = AllocateArray(count);
        if (!m_pBuckets) throw std::bad_alloc();
        m_nBucketCount = count;
        return false;
    }
    if (!keepData) ClearAll(true, nullptr, nullptr, false, UINT64_MAX);
    return keepData;
}

bool TRegisterCombinedMap::Rehash(uint32_t count) {
    TRegisterBucket::TWord* fresh = AllocateArray(count);
    if (!fresh) return false;
    try {
        for (uint32_t i = 0; i < m_nBucketCount; ++i) {
            TRegisterBucket::ForEach(m_pBuckets[i].load(std::memory_order_relaxed), [&](const TTemporaryRegisterEntry& r) {
                TRegisterBucket::StoreRecord(fresh[r.m_Key.GetHash() & (count - 1)], r.m_Key, r.GetValues());
            });
            TRegisterBucket::Clear(m_pBuckets[i], 64);
        }
    } catch (const std::bad_alloc&) {
        RestoreAfterFailedRehash(fresh, count);
        return false;
    }
    FreeArray(m_pBuckets, m_nBucketCount);
    m_pBuckets = fresh;
    m_nBucketCount = count;
    return true;
}

// Moves the records of a half-done rehash back. Each record is retried a
// bounded number of times; when memory stays short the table is emptied
// instead (it is a cache: dropping results only costs time) and false is
// returned.
bool TRegisterCombinedMap::RestoreAfterFailedRehash(TRegisterBucket::TWord* fresh, uint32_t freshCount) noexcept {
    constexpr int kRetries = 50;
    bool complete = true;
    for (uint32_t i = 0; i < freshCount && complete; ++i) {
        TRegisterBucket::ForEach(fresh[i].load(std::memory_order_relaxed), [&](const TTemporaryRegisterEntry& r) {
            if (!complete) return;
            for (int attempt = 0;; ++attempt) {
                try {
                    TRegisterBucket::StoreRecord(BucketOf(r.m_Key.GetHash()), r.m_Key, r.GetValues());
                    return;
                } catch (const std::bad_alloc&) {
                    if (attempt + 1 >= kRetries) {
                        complete = false;
                        return;
                    }
                    platform::SleepMs(1);
                }
            }
        });
        TRegisterBucket::Clear(fresh[i], 64);
    }
    FreeArray(fresh, freshCount);
    if (!complete) ClearAll(true, nullptr, nullptr, true, UINT64_MAX);
    return complete;
}

namespace {
const unsigned char kZeroStretch[TRegisterCombinedMap::kEmptyStretch * sizeof(TRegisterBucket::TWord)] = {};
}  // namespace

bool TRegisterCombinedMap::IsEmptyStretch(uint32_t first) const {
    // Reading the words' bytes is sound here: nothing else touches them
    // under the exclusive lock.
    return (first & (kEmptyStretch - 1)) == 0 && m_nBucketCount - first >= kEmptyStretch &&
           std::memcmp(&m_pBuckets[first], kZeroStretch, sizeof kZeroStretch) == 0;
}

uint64_t TRegisterCombinedMap::ClearAll(bool keepArray, std::atomic<uint32_t>* entryCounter, std::atomic<uint32_t>* secondCounter,
                                        bool noRepaint, uint64_t threshold) {
    uint64_t removed = 0, sinceProgress = 0;
    if (m_pBuckets) {
        const uint64_t start = platform::GetTickCount64();
        TProgress progress{!noRepaint};
        // Past 750 ms stop freeing arrays: they go to the free lists whole.
        // Only a bucket that holds something reads the clock, and only until
        // the time is up: an empty table of many buckets clears at memory
        // speed (a short solve's register is almost empty).
        bool late = threshold == UINT64_MAX;
        auto report = [&](uint32_t i) {
            if (!progress.Due(i)) return;
            if (entryCounter) entryCounter->fetch_sub(uint32_t(sinceProgress));
            if (secondCounter) secondCounter->fetch_sub(uint32_t(sinceProgress));
            sinceProgress = 0;
            TProgress::Run();
        };
        for (uint32_t i = 0; i < m_nBucketCount; ++i) {
            if (IsEmptyStretch(i)) {
                i += kEmptyStretch - 1;
                report(i);
                continue;
            }
            const uint64_t word = m_pBuckets[i].load(std::memory_order_relaxed);
            if ((word & ~TRegisterBucket::kLockByteMask) == 0) {
                // Empty.
            } else if (TRegisterBucket::GetPointer(word) != nullptr) {
                if (!late) late = platform::GetTickCount64() - start >= 750;
                const uint64_t n = RecordsIn(word);
                removed += n;
                sinceProgress += n;
                TRegisterBucket::Clear(m_pBuckets[i], late ? UINT64_MAX : threshold);
            } else {
                TRegisterBucket::Clear(m_pBuckets[i], UINT64_MAX);  // only a stale type left
            }
            report(i);
        }
    }
    if (!keepArray && m_pBuckets) {
        DeleteArray(m_pBuckets, m_nBucketCount);
        m_pBuckets = nullptr;  // the count stays
    }
    return removed;
}

void TRegisterCombinedMap::Free() {
    if (!m_pBuckets) return;
    ClearAll(false, nullptr, nullptr, false, UINT64_MAX);
}

void TRegisterCombinedMap::Swap(TRegisterCombinedMap& other) noexcept {
    std::swap(m_pBuckets, other.m_pBuckets);
    std::swap(m_nBucketCount, other.m_nBucketCount);
}

uint32_t TRegisterCombinedMap::RemoveEntriesWithinBucket(uint32_t index, uint16_t maxMate, uint16_t maxNoMate) {
    TRegisterBucket::TWord& w = m_pBuckets[index];
    TRegisterBucket::Lock(w);
    const uint32_t n = TRegisterBucket::RemoveWithin(w.load(std::memory_order_relaxed), maxMate, maxNoMate);
    TRegisterBucket::Unlock(w);
    return n;
}

uint32_t TRegisterCombinedMap::RemoveEntriesWithin(uint16_t maxMate, uint16_t maxNoMate) {
    uint32_t total = 0;
    if (!m_pBuckets) return 0;
    for (uint32_t i = 0; i < m_nBucketCount; ++i) total += RemoveEntriesWithinBucket(i, maxMate, maxNoMate);
    return total;
}

bool TRegisterCombinedMap::SaveExact(TRegisterImageSink& sink, uint64_t limit, uint64_t& count, int16_t pass) const {
    if (!m_pBuckets || pass <= 0) return true;
    const uint16_t n = uint16_t(pass);
    // Records are copied out under the bucket byte and written after it is
    // released, so a slow disk never holds up the searches on that bucket.
    thread_local std::vector<TTemporaryRegisterEntry> t_vecCopy;
    for (uint32_t i = 0; i < m_nBucketCount; ++i) {
        TRegisterBucket::TWord& w = m_pBuckets[i];
        t_vecCopy.clear();
        TRegisterBucket::Lock(w);
        try {
            TRegisterBucket::ForEach(w.load(std::memory_order_relaxed), [n](const TTemporaryRegisterEntry& r) {
                if (std::max(r.MovesMate, r.MovesNoMate) == n) t_vecCopy.push_back(r);
            });
        } catch (...) {
            TRegisterBucket::Unlock(w);
            throw;
        }
        TRegisterBucket::Unlock(w);
        for (const TTemporaryRegisterEntry& r : t_vecCopy) {
            uint8_t item[kRegisterFileRecordBytes];
            EncodeRegisterFileRecord(item, r.MovesMate, r.MovesNoMate, r.m_Key.m_aBoard);
            bool placed;
            try {
                placed = sink.Put(item, sizeof item);
            } catch (const std::exception&) {
                throw ChessException("Cannot write to file in TRegisterCombinedMap::SaveExact");
            }
            if (!placed) return false;
            count += kRegisterFileRecordBytes;
            // Stop after the record that reaches the limit less one record.
            if (count + 67 >= limit) return false;
        }
    }
    return true;
}

uint64_t TRegisterCombinedMap::CountRecords() const {
    uint64_t n = 0;
    if (m_pBuckets)
        for (uint32_t i = 0; i < m_nBucketCount; ++i) n += RecordsIn(m_pBuckets[i].load(std::memory_order_relaxed));
    return n;
}
