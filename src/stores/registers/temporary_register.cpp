// Lock order (see temporary_register.h): insert section -> aggregated lock ->
// table lock -> one bucket byte -> pool / free-list bytes. Reports and
// cleanups after a store run with every lock released.
#include "stores/registers/temporary_register.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include <boost/container/flat_map.hpp>

#include "board/fen_text.h"
#include "platform/clock.h"
#include "platform/system_info.h"

// Keeps, for each stored chess position, the shortest known mate and the longest known no-mate in
// a hash table, and answers lookups from those two bounds. The aggregated register adds
// sub-registers, one per pair of heuristics and params, whose no-mates count only as doubtful; a
// lookup asks the main table first and turns a sub-register's no-mate into a doubtful answer.
// Nothing can be stored until the tables have been given a bucket count. Lookups and stores share
// the locks and serialise on single buckets, while clears, resizes and swaps lock exclusively and
// refuse to start inside one another. Services of the surrounding program, such as messages, safe
// mode and stopping, are reached through optional function pointers.
TRegisterServices& GetRegisterServices() {
    static TRegisterServices s;
    return s;
}

namespace {
std::atomic<uint64_t> g_nBudgetBytes{0};  // 0: not set yet
}  // namespace

// The system is asked once, on the first call, and the figure is then kept for the whole run.
uint64_t GetRegisterPhysicalMemory() {
    static const uint64_t s_nPhysical = platform::GetTotalPhysicalMemory();
    return s_nPhysical;
}

// Storing 0 puts the default ratio back in force, because the getter reads 0 as not set.
void SetTemporaryRegisterBudget(uint64_t bytes) { g_nBudgetBytes.store(bytes); }

// The default is worked out in whole megabytes, so the fraction is dropped before the conversion
// to bytes: 16384 MB gives 16384 * 20 / 100 = 3276 MB, which is 3,435,134,976 bytes.
uint64_t GetTemporaryRegisterBudget() {
    const uint64_t b = g_nBudgetBytes.load();
    if (b != 0) return b;
    // Default ratio 20 % of the physical memory in MB.
    return (GetRegisterPhysicalMemory() >> 20) * 20 / 100 * 1048576;
}

namespace {

// The pointer is read once into a local, so the test and the call use the same function even if
// another thread replaces it. Without a callback or a problem, safe mode counts as off.
bool IsSafeModeOn(const TChessProblem* problem) {
    auto f = GetRegisterServices().m_pfnIsSafeModeOn.load();
    return f && problem && f(problem);
}

// Without an installed message function the text goes to stderr, so a report is not lost in a run
// that has no window.
void PostRegisterMessage(const char* caption, const std::string& text) {
    if (auto f = GetRegisterServices().m_pfnPostMessage.load())
        f(caption, text);
    else
        std::fprintf(stderr, "%s: %s\n", caption, text.c_str());
}

}  // namespace

// Merges one result into the bounds M (shortest mate, 0 = none) and NM (longest no-mate). A mate
// can only lower M and a no-mate can only raise NM, so weaker results change nothing. Storing a
// mate in 5 over M = 9, NM = 3 gives M = 5, NM = 3.
TStoreOutcome ApplyStore(uint16_t M, uint16_t NM, uint16_t n, bool bThereIsMate, bool repair) {
    if (bThereIsMate) {
        if (M == 0 || M > n) M = n;
    } else if (NM < n) {
        NM = n;
    }
    // The bounds must satisfy NM < M once a mate is known. With M = 7, NM = 3, a mate stored for n
    // = 3 gives M = 3, NM = 3, which is a conflict.
    bool conflict = M != 0 && NM >= M;
    // The mate is kept whichever of the two results came last, and NM drops to the next shorter
    // length of the same parity: M = 5, NM = 7 becomes NM = 3. For M of 1 or 2 no shorter length
    // is left, hence 0.
    if (conflict && repair) {
        // First pass without SafeMode: the newer mate wins over the no-mate.
        NM = M > 2 ? uint16_t(M - 2) : 0;
        conflict = false;
    }
    return {M, NM, conflict};
}

// ---------------------------------------------------------------- temporary

template <int N>
template <class F>
uint8_t TTemporaryChessboardRegister<N>::Lookup(const TChessboardRegisterItem& key, uint32_t hash, F answer) {
    // The shared table lock keeps the bucket array from being freed or resized, and the bucket
    // guard keeps a store from changing the entry while it is read. The callback runs with both
    // held, so it must stay short and must not come back to this table.
    CSharedSpinLockSharedGuard lock(m_TableLock);
    // A table without buckets answers exactly like a missing position: not found, with both bounds
    // 0.
    if (!m_Map.HasArray()) return answer(false, 0, 0);
    TRegisterBucketGuard bucket(m_Map, hash);
    const TTemporaryRegisterEntry* r = FindInBucket(bucket.Word(), key);
    if (!r) return answer(false, 0, 0);
    return answer(true, r->MovesMate, r->MovesNoMate);
}

template <int N>
uint8_t TTemporaryChessboardRegister<N>::FindEntry(uint16_t n, const TChessboardRegisterItem& key, uint32_t hash) {
    // The lookups differ only in the rule applied to the two bounds; locking and searching are
    // left to Lookup.
    return Lookup(key, hash, [n](bool f, uint16_t M, uint16_t NM) { return RegisterAnswer::FindEntry(f, M, NM, n); });
}

template <int N>
uint8_t TTemporaryChessboardRegister<N>::FindNoMateEntry(uint16_t n, const TChessboardRegisterItem& key, uint32_t hash) {
    return Lookup(key, hash, [n](bool f, uint16_t M, uint16_t NM) { return RegisterAnswer::FindNoMateEntry(f, M, NM, n); });
}

template <int N>
uint8_t TTemporaryChessboardRegister<N>::FindEntryWithBounds(uint16_t n, uint16_t m, const TChessboardRegisterItem& key, uint32_t hash) {
    // Both limits are captured by value and judged against one consistent pair of bounds, since
    // the entry cannot change while the bucket is held.
    return Lookup(key, hash,
                  [n, m](bool f, uint16_t M, uint16_t NM) { return RegisterAnswer::FindEntryWithBounds(f, M, NM, n, m); });
}

template <int N>
uint8_t TTemporaryChessboardRegister<N>::FindEntryWithLongerMate(uint16_t n, uint16_t m, const TChessboardRegisterItem& key,
                                                                 uint32_t hash) {
    return Lookup(key, hash,
                  [n, m](bool f, uint16_t M, uint16_t NM) { return RegisterAnswer::FindEntryWithLongerMate(f, M, NM, n, m); });
}

template <int N>
bool TTemporaryChessboardRegister<N>::GetBounds(const TChessboardRegisterItem& key, uint16_t* mate, uint16_t* noMate) {
    // The callback serves to copy the raw bounds out under the bucket guard; its return value is
    // discarded. Both outputs are written in every case, as 0 when the position is absent.
    bool found = false;
    Lookup(key, key.GetHash(), [&](bool f, uint16_t M, uint16_t NM) {
        found = f;
        *mate = M;
        *noMate = NM;
        return uint8_t(0);
    });
    return found;
}

template <int N>
void TTemporaryChessboardRegister<N>::Insert(uint16_t n, const TChessboard& position, bool bThereIsMate) {
    // The pass number and the safe mode of the board's problem travel along because they decide
    // whether a contradiction is repaired or reported.
    InsertSquares(n, position.m_aBoard, bThereIsMate, position.m_byPass, IsSafeModeOn(position.m_pProblem));
}

template <int N>
void TTemporaryChessboardRegister<N>::InsertSquares(uint16_t n, const uint8_t* squares, bool bThereIsMate, uint8_t pass, bool safeMode) {
    // Unless short results are kept, lengths up to 3 are dropped before any hashing or locking: n
    // = 3 is ignored, n = 4 is stored.
    if (m_bKeepShortResults.load(std::memory_order_relaxed) == 0 && n <= 3) return;
    const TChessboardRegisterItem key = TChessboardRegisterItem::FromSquares(squares);
    const uint32_t hash = key.GetHash();
    // Filled in under the locks and acted on after the block, when both guards are gone.
    TStoreOutcome conflict{0, 0, false};
    bool failed = false;
    {
        CSharedSpinLockSharedGuard lock(m_TableLock);
        if (!m_Map.HasArray()) return;  // not sized yet: nothing can be stored
        TRegisterBucketGuard bucket(m_Map, hash);
        try {
            bool created = false;
            TTemporaryRegisterEntry* r = TRegisterBucket::FindOrCreate(bucket.Word(), key, &created);
            if (created) {
                // A new entry has no earlier bound to contradict, so it skips ApplyStore and its
                // conflict test.
                r->SetValues(bThereIsMate ? TTemporaryRegisterEntry::MateValues(n) : TTemporaryRegisterEntry::NoMateValues(n));
                m_nEntryCount.fetch_add(1);
            } else {
                // Passes 0 and 1 repair a contradiction unless safe mode is on; from pass 2 on, or
                // in safe mode, it is left as it is and flagged.
                const TStoreOutcome o = ApplyStore(r->MovesMate, r->MovesNoMate, n, bThereIsMate, pass < 2 && !safeMode);
                // The merged bounds are written even when they conflict, so the entry can hold NM
                // >= M after an unrepaired store.
                r->MovesMate = o.MovesMate;
                r->MovesNoMate = o.MovesNoMate;
                if (o.m_bConflict) conflict = o;
            }
        } catch (const std::bad_alloc&) {
            // Only noted here, because the cleanup that makes room must not start while this
            // thread holds the bucket and the table lock.
            failed = true;
        }
    }
    // Reports and cleanups run with no lock held: a message box or a long
    // cleanup must not keep other threads spinning on this bucket.
    if (failed) {
        WriteLogThroughOwner("Exception caught in method TChessboardRegister::Insert", 0);
        // A sub-register reaches the aggregated register through its owner pointer, and the
        // aggregated register finds itself by the cast. A table that is neither gets no cleanup.
        // The result that did not fit is dropped, not tried again.
        TAggregatedTemporaryChessboardRegister* r = m_pOwnerRegister;
        if (!r) r = dynamic_cast<TAggregatedTemporaryChessboardRegister*>(this);
        if (r) r->EmptySomeDataWhenRegisterFull(false);
        return;
    }
    // The exchange stands last so that the one-time flag is used up only by a real conflict met
    // while checking is on. Once it is set, later conflicts of this register stay silent.
    if (conflict.m_bConflict && GetRegisterServices().m_bCheckTempRegCoherency.load() && !m_bCoherencyReported.exchange(true)) {
        std::string text = FenBoardText(squares);
        text += "\n\nnMoves=" + std::to_string(n) + ", bThereIsMate=" + (bThereIsMate ? "1" : "0");
        text += "\nMovesMate=" + std::to_string(conflict.MovesMate) + ", MovesNoMate=" + std::to_string(conflict.MovesNoMate);
        PostRegisterMessage("Error", text);
    }
}

template <int N>
bool TTemporaryChessboardRegister<N>::InsertNoMate(uint16_t n, const TChessboardRegisterItem& key, bool raiseFirst) {
    // Skipping counts as success, since false makes the caller run a cleanup for lack of memory.
    // The same holds for a table without buckets below.
    if (m_bKeepShortResults.load(std::memory_order_relaxed) == 0 && n <= 3) return true;
    CSharedSpinLockSharedGuard lock(m_TableLock);
    if (!m_Map.HasArray()) return true;
    TRegisterBucketGuard bucket(m_Map, key.GetHash());
    try {
        bool created = false;
        TTemporaryRegisterEntry* r = TRegisterBucket::FindOrCreate(bucket.Word(), key, &created);
        if (created) {
            // With raiseFirst the length goes into the MovesMate field, otherwise into
            // MovesNoMate.
            r->SetValues(raiseFirst ? TTemporaryRegisterEntry::MateValues(n) : TTemporaryRegisterEntry::NoMateValues(n));
            m_nEntryCount.fetch_add(1);
        } else if (raiseFirst) {
            // Here MovesMate grows like the no-mate bound, unlike in ApplyStore, where it shrinks:
            // 5 followed by 7 gives 7, and a later 5 leaves it at 7.
            if (r->MovesMate < n) r->MovesMate = n;
        } else if (r->MovesNoMate < n) {
            r->MovesNoMate = n;
        }
    } catch (const std::bad_alloc&) {
        // The failure is handed back instead of being cleaned up here, because the caller may
        // still hold the aggregated lock.
        return false;
    }
    return true;
}

template <int N>
uint32_t TTemporaryChessboardRegister<N>::RemoveNMovers(uint16_t n) {
    WriteLogThroughOwner("TTemporaryChessboardRegister::RemoveNMovers start.", n);
    // Sub-registers keep their no-mates of n - 1 and n: those were costly.
    const uint16_t b = N == 0 ? n : (n < 2 ? 0 : uint16_t(n - 2));
    uint32_t removed = 0;
    {
        // Shared is enough because the bucket array itself stays in place; lookups in other
        // buckets can go on during the removal.
        CSharedSpinLockSharedGuard lock(m_TableLock);
        removed = m_Map.RemoveEntriesWithin(n, b);
    }
    m_nEntryCount.fetch_sub(removed);
    // The owner's doubtful count is the sum over its sub-registers, so what leaves this table must
    // leave that total too. The pointer is set when InsertDoubtfulBoundSquares creates a
    // sub-register.
    if (m_pOwnerRegister) m_pOwnerRegister->m_nDoubtfulCount.fetch_sub(removed);
    WriteLogThroughOwner("TTemporaryChessboardRegister::RemoveNMovers complete.", n);
    return removed;
}

template <int N>
void TTemporaryChessboardRegister<N>::Clear(bool keepArray, std::atomic<uint32_t>* secondCounter, bool noRepaint, uint64_t threshold) {
    // Exclusive, since the bucket array may be freed and no lookup or store may be inside it. A
    // null second counter means that the caller has already corrected its own total, as
    // RemoveDoubtful does.
    CSharedSpinLockExclusiveGuard lock(m_TableLock);
    m_Map.ClearAll(keepArray, &m_nEntryCount, secondCounter, noRepaint, threshold);
    ClearMap();
    m_nEntryCount.exchange(0);
}

template <int N>
void TTemporaryChessboardRegister<N>::ResizeTable(uint32_t count, bool keepData) {
    // Tested before the lock is taken, so a refused count leaves the table as it was. 0 is let
    // through and frees the buckets; 4096 passes, 5000 throws.
    if (count != 0 && !std::has_single_bit(count)) throw std::invalid_argument("register bucket count must be a power of two");
    CSharedSpinLockExclusiveGuard lock(m_TableLock);
    bool kept = false;
    try {
        if (count == 0) {
            m_Map.Free();
        } else {
            kept = m_Map.Resize(count, keepData);
        }
    } catch (...) {
        // A failed resize may have lost records, so the count is brought into line with what
        // remains before the exception goes on to the caller.
        m_nEntryCount.store(uint32_t(m_Map.CountRecords()));
        throw;
    }
    // A failed rehash drops the records: count what is left. An emptied or
    // new table holds nothing, which needs no walk over its buckets.
    m_nEntryCount.store(kept ? uint32_t(m_Map.CountRecords()) : 0u);
}

template <int N>
bool TTemporaryChessboardRegister<N>::SaveTable(TRegisterImageSink& sink, uint64_t limit, uint64_t& count, int16_t pass) {
    // Holding the lock shared keeps the bucket array in place during the save, while other threads
    // can still look up and store.
    CSharedSpinLockSharedGuard lock(m_TableLock);
    return m_Map.SaveExact(sink, limit, count, pass);
}

template <int N>
void TTemporaryChessboardRegister<N>::WriteLogThroughOwner(const char* text, int value) {
    // The same search for the aggregated register as after a failed store; a table that belongs to
    // none logs nothing.
    TAggregatedTemporaryChessboardRegister* r = m_pOwnerRegister;
    if (!r) r = dynamic_cast<TAggregatedTemporaryChessboardRegister*>(this);
    if (r) r->WriteRegisterInfoLog(text, value, 0);
}

// The template bodies are in this source file, so other sources can link only against the values
// of N instantiated here. Another N needs its own line.
template class TTemporaryChessboardRegister<0>;
template class TTemporaryChessboardRegister<1>;

// ---------------------------------------------------------------- statistics

void TRegisterBucketStatistics::Add(uint64_t capacity) {
    // Feeds both the total and the histogram from which ChooseReleaseCapacity derives its
    // threshold; capacities are counted, not the records in use.
    m_nTotalCapacity += capacity;
    ++m_nVectorBuckets;
    ++m_mapVectorsPerCapacity[capacity];
}

// Picks a capacity such that the vectors at least that large hold a tenth of the total capacity or
// more. For 10 vectors of 100, 50 of 60 and 2000 of 8, the total is 20000 and the target 2000: the
// first group sums to 1000, the second brings it to 4000, so the answer is 60.
uint64_t TRegisterBucketStatistics::ChooseReleaseCapacity() const {
    // With 1024 vectors or fewer the answer is the largest 64-bit value, a threshold that no real
    // capacity reaches.
    if (m_nVectorBuckets <= 1024) return UINT64_MAX;
    // Sorted by falling capacity, so the sum starts with the largest vectors.
    boost::container::flat_map<uint64_t, uint64_t, std::greater<uint64_t>> sorted(m_mapVectorsPerCapacity.begin(),
                                                                                   m_mapVectorsPerCapacity.end());
    const uint64_t target = uint64_t(double(m_nTotalCapacity) / 100.0 * 10.0);
    uint64_t sum = 0, capacity = UINT64_MAX;
    for (const auto& [cap, count] : sorted) {
        capacity = cap;
        sum += cap * count;
        if (sum >= target) return cap;
    }
    return capacity;
}

// ---------------------------------------------------------------- aggregated

namespace {
// Marks a register busy for a table-wide change. The exclusive lock lets its
// owner in again, so a change started from inside another one (a command run
// from the progress hook) is refused instead of freeing what the first one
// is walking.
class TBusyScope {
public:
    // The exchange tests and sets in one step: only the scope that found the flag clear has
    // entered.
    explicit TBusyScope(std::atomic<bool>& flag) : m_rFlag(flag), m_bEntered(!flag.exchange(true)) {}
    ~TBusyScope() {
        // A refused scope leaves the flag alone; clearing it would open the register while the
        // outer change is still running.
        if (m_bEntered) m_rFlag.store(false);
    }
    bool Entered() const { return m_bEntered; }

private:
    std::atomic<bool>& m_rFlag;
    bool m_bEntered;
};
}  // namespace

TAggregatedTemporaryChessboardRegister::TAggregatedTemporaryChessboardRegister() {
    m_nLastCleanupTick.store(platform::GetTickCount64() - 100);
    // The first auto-save of a run comes one period after the register was
    // made, not at its first cleanup.
    m_nLastAutoSaveTick.store(platform::GetTickCount64());
}

// Mode 0 is the one that covers both the main table and the sub-registers.
TAggregatedTemporaryChessboardRegister::~TAggregatedTemporaryChessboardRegister() { Clear(0, true); }

// Without a callback or an owner problem nothing can ask for a stop, so long loops run to their
// end.
bool TAggregatedTemporaryChessboardRegister::IsStopping() const {
    auto f = GetRegisterServices().m_pfnIsStoppingAllThreads.load();
    return f && m_pOwnerProblem && f(m_pOwnerProblem);
}

uint8_t TAggregatedTemporaryChessboardRegister::FindSquares(uint16_t n, const uint8_t* squares, uint32_t heuristics, uint32_t params) {
    const TChessboardRegisterItem key = TChessboardRegisterItem::FromSquares(squares);
    const uint32_t hash = key.GetHash();
    // Held over both probes, so the sub-register found in the map cannot be deleted before it has
    // been asked.
    CSharedSpinLockSharedGuard lock(m_Lock);
    const uint8_t a = FindEntry(n, key, hash);
    // A proven answer from the main table outranks anything a sub-register holds.
    if (a != RegisterAnswer::kNothing) return a;
    // Only a no-mate is taken from the sub-register, and it is weakened to doubtful because it was
    // found under these heuristics and params.
    auto it = m_mapSubRegisters.find(HeuristicsKey(heuristics, params));
    if (it != m_mapSubRegisters.end() && it->second->FindNoMateEntry(n, key, hash) == RegisterAnswer::kNoMate)
        return RegisterAnswer::kDoubtful;
    return RegisterAnswer::kNothing;
}

uint8_t TAggregatedTemporaryChessboardRegister::FindWithLongerMateSquares(uint16_t n, uint16_t m, const uint8_t* squares,
                                                                          uint32_t heuristics, uint32_t params) {
    const TChessboardRegisterItem key = TChessboardRegisterItem::FromSquares(squares);
    const uint32_t hash = key.GetHash();
    CSharedSpinLockSharedGuard lock(m_Lock);
    // The second limit m applies to the main table alone; the sub-register below is asked about n
    // only.
    const uint8_t a = FindEntryWithLongerMate(n, m, key, hash);
    if (a != RegisterAnswer::kNothing) return a;
    auto it = m_mapSubRegisters.find(HeuristicsKey(heuristics, params));
    if (it != m_mapSubRegisters.end() && it->second->FindNoMateEntry(n, key, hash) == RegisterAnswer::kNoMate)
        return RegisterAnswer::kDoubtful;
    return RegisterAnswer::kNothing;
}

int16_t TAggregatedTemporaryChessboardRegister::FindShortestMateSquares(uint16_t n, const uint8_t* squares, uint32_t heuristics,
                                                                        uint32_t params) {
    // Each step locks and unlocks inside FindSquares, so the chain of questions is not one atomic
    // snapshot.
    const uint8_t a = FindSquares(n, squares, heuristics, params);
    // Negative codes stand for answers without proof: -2 nothing known, -1 doubtful. They cannot
    // be mistaken for a length.
    if (a != RegisterAnswer::kMate) return a == RegisterAnswer::kNothing ? -2 : a == RegisterAnswer::kDoubtful ? -1 : int16_t(a);
    // Ends the recursion, and also keeps n - 2 from wrapping below zero.
    if (n <= 2) return int16_t(n);
    // Steps of 2 keep the same side to move. If 7, 5 and 3 answer mate and 1 answers nothing, the
    // inner call returns -2, the call for 3 returns 3, and 5 and 7 pass that 3 up.
    const int16_t shorter = FindShortestMateSquares(uint16_t(n - 2), squares, heuristics, params);
    return shorter > 0 ? shorter : int16_t(n);
}

uint8_t TAggregatedTemporaryChessboardRegister::FindDoubtfulSquares(uint16_t n, uint16_t m, const uint8_t* squares, uint32_t heuristics,
                                                                    uint32_t params) {
    const TChessboardRegisterItem key = TChessboardRegisterItem::FromSquares(squares);
    CSharedSpinLockSharedGuard lock(m_Lock);
    auto it = m_mapSubRegisters.find(HeuristicsKey(heuristics, params));
    // The main table is not consulted here. A missing sub-register and an entry without an answer
    // both come out as doubtful, so the caller never receives kNothing.
    if (it == m_mapSubRegisters.end()) return RegisterAnswer::kDoubtful;
    const uint8_t a = it->second->FindEntryWithBounds(n, m, key, key.GetHash());
    return a == RegisterAnswer::kNothing ? RegisterAnswer::kDoubtful : a;
}

void TAggregatedTemporaryChessboardRegister::InsertDoubtfulSquares(uint16_t n, const uint8_t* squares, uint32_t heuristics,
                                                                   uint32_t params) {
    // True selects the MovesNoMate field, the one that the doubtful lookups through
    // FindNoMateEntry rely on.
    InsertDoubtfulBoundSquares(n, squares, heuristics, params, true);
}

void TAggregatedTemporaryChessboardRegister::InsertDoubtfulBoundSquares(uint16_t n, const uint8_t* squares, uint32_t heuristics,
                                                                        uint32_t params, bool noMateField) {
    const uint32_t limit = m_nItemLimit.load();
    // Room is made before any lock is taken. A limit of 0 switches storing off: every element
    // count reaches it, and the next line returns.
    if (GetElementsIn() >= limit) {
        if (limit == 0) return;
        EmptySomeDataWhenRegisterFull(false);
    }
    if (m_bKeepShortResults.load() == 0 && n == 3 && noMateField) return;
    const uint64_t subKey = HeuristicsKey(heuristics, params);
    // Key 0 would collide with the main register in saved files, where its
    // doubtful no-mates would come back as proven: never keep such a sub-register.
    if (subKey == 0) return;
    const TChessboardRegisterItem key = TChessboardRegisterItem::FromSquares(squares);
    // The meaning is inverted on the way down: noMateField false raises the MovesMate field of the
    // sub-register.
    const bool raiseFirst = !noMateField;

    // Serialises these stores, so two threads that miss the same key cannot both create a
    // sub-register for it.
    CCriticalSectionGuard section(m_InsertSection, true);
    bool stored = true;
    try {
        {
            // The sub-register is used under the shared lock, so a Clear (-1)
            // cannot delete it meanwhile.
            CSharedSpinLockSharedGuard lock(m_Lock);
            auto it = m_mapSubRegisters.find(subKey);
            if (it != m_mapSubRegisters.end()) {
                const uint32_t before = it->second->GetElementsIn();
                stored = it->second->InsertNoMate(n, key, raiseFirst);
                const uint32_t after = it->second->GetElementsIn();
                // The total grows by the table's own change, 1 for a new position and 0 for an
                // updated one. A removal on another thread can make the second count smaller; the
                // test then avoids adding a wrapped unsigned difference.
                if (after > before) m_nDoubtfulCount.fetch_add(after - before);
                if (!stored && limit != 0) {
                    // Released before the cleanup, because table-wide changes such as Clear and
                    // RemoveDoubtful take this lock exclusively and would meet this thread's own
                    // shared hold.
                    lock.Release();
                    EmptySomeDataWhenRegisterFull(false);
                }
                return;
            }
        }
        const uint32_t buckets = m_nBucketCountSetting.load();
        if (buckets == 0) return;  // not sized for a solve yet
        // Built and filled while no other thread can see it, so allocating its buckets does not
        // hold up lookups on the aggregated lock.
        auto sub = std::make_shared<TSubRegister>();
        sub->ResizeTable(buckets, false);
        // Lets the sub-register log through this register and take its removals off the doubtful
        // total.
        sub->m_pOwnerRegister = this;
        sub->m_nItemLimit.store(m_nItemLimit.load());
        stored = sub->InsertNoMate(n, key, raiseFirst);
        if (stored) {
            // Added only once it holds its first record.
            const uint32_t added = sub->GetElementsIn();
            // Exclusive only for the short moment in which the map itself changes.
            CSharedSpinLockExclusiveGuard lock(m_Lock);
            m_mapSubRegisters.emplace(subKey, std::move(sub));
            m_nDoubtfulCount.fetch_add(added);
        }
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    // Reached with the aggregated lock free. The result that failed is not stored again after the
    // cleanup.
    if (!stored && limit != 0) EmptySomeDataWhenRegisterFull(false);
}

void TAggregatedTemporaryChessboardRegister::AddDoubtfulReference(uint32_t heuristics, uint32_t params) {
    CSharedSpinLockExclusiveGuard lock(m_Lock);
    // Each reference absorbs one RemoveDoubtful call. A key seen for the first time starts at 0
    // and becomes 1.
    ++m_mapReferenceCounts[HeuristicsKey(heuristics, params)];
}

uint32_t TAggregatedTemporaryChessboardRegister::RemoveDoubtful(uint32_t heuristics, uint32_t params) {
    WriteRegisterInfoLog("RemoveDoubtful start.", int(heuristics), int(params));
    const uint64_t subKey = HeuristicsKey(heuristics, params);
    uint32_t removed = 0;
    {
        CSharedSpinLockExclusiveGuard lock(m_Lock);
        // Taken after the lock, so it can find the flag set only when this same thread is already
        // inside another table-wide change.
        TBusyScope busy(m_bClearing);
        if (!busy.Entered()) return 0;
        // Creates the entry with 0 when the key is new, which falls through to the clearing
        // branch.
        int32_t& refs = m_mapReferenceCounts[subKey];
        if (refs > 0) {
            // After one AddDoubtfulReference the first call only goes from 1 to 0 and returns 0
            // removed; the second call empties the sub-register.
            --refs;
        } else if (auto it = m_mapSubRegisters.find(subKey); it != m_mapSubRegisters.end()) {
            removed = it->second->GetElementsIn();
            // Subtracted here, which is why Clear gets no second counter; passing one would risk
            // counting the same records twice.
            m_nDoubtfulCount.fetch_sub(removed);
            // The bucket array and the map entry stay, so the next store under this key needs no
            // new table.
            it->second->Clear(true, nullptr, false, UINT64_MAX);
        }
    }
    WriteRegisterInfoLog("RemoveDoubtful complete.", int(heuristics), int(params));
    return removed;
}

uint32_t TAggregatedTemporaryChessboardRegister::RemoveAllDoubtful() {
    // The keys are copied first because RemoveDoubtful needs the lock exclusively and can add to
    // the very map being walked.
    std::vector<uint64_t> keys;
    {
        CSharedSpinLockSharedGuard lock(m_Lock);
        for (const auto& [key, refs] : m_mapReferenceCounts)
            if (refs == 0) keys.push_back(key);
    }
    uint32_t total = 0;
    // Splits the key again: the low 32 bits are the heuristics, the high 32 bits the params.
    // 0x0000000200000005 gives heuristics 5 and params 2.
    for (uint64_t k : keys) total += RemoveDoubtful(uint32_t(k), uint32_t(k >> 32));
    return total;
}

uint32_t TAggregatedTemporaryChessboardRegister::RemoveNMovers(uint16_t n) {
    WriteRegisterInfoLog("TAggregatedTemporaryChessboardRegister::RemoveNMovers start.", n, 0);
    // Qualified with the base class, since the plain name would call this method again. The main
    // table is finished before a stop is first looked at.
    uint32_t total = TTemporaryChessboardRegister<0>::RemoveNMovers(n);
    {
        CSharedSpinLockSharedGuard lock(m_Lock);
        for (auto& [key, sub] : m_mapSubRegisters) {
            // A stop takes effect between sub-registers, so the total covers only the tables
            // already done.
            if (IsStopping()) break;
            total += sub->RemoveNMovers(n);
        }
    }
    WriteRegisterInfoLog("TAggregatedTemporaryChessboardRegister::RemoveNMovers complete.", n, 0);
    return total;
}

TRegisterBucketStatistics TAggregatedTemporaryChessboardRegister::CollectBucketStatistics(int mode) {
    TRegisterBucketStatistics stats;
    // Generic because the main table and the sub-registers are different instances of the
    // template.
    auto collect = [&stats](auto& table) {
        // Exclusive, so that empty stretches can be passed whole: no lookup
        // sets a bucket byte meanwhile.
        CSharedSpinLockExclusiveGuard lock(table.GetTableLock());
        const TRegisterCombinedMap& map = table.GetMap();
        if (!map.HasArray()) return;
        for (uint32_t i = 0; i < map.GetBucketCount(); ++i) {
            if (map.IsEmptyStretch(i)) {
                // Together with the loop's own increment this lands on the first bucket after the
                // stretch.
                i += TRegisterCombinedMap::kEmptyStretch - 1;
                continue;
            }
            const uint64_t w = map.BucketAt(i).load(std::memory_order_relaxed);
            // Only buckets that have grown into a vector own a capacity worth counting; the
            // pointer test passes over those without one.
            if (TRegisterBucket::IsVector(w) && TRegisterBucket::GetPointer(w))
                stats.Add(static_cast<TRegisterBucketVector*>(TRegisterBucket::GetPointer(w))->Capacity());
        }
    };
    // Mode 1 measures the main table, -1 the sub-registers, 0 both. The map is walked without
    // locking it here, so the caller must hold the aggregated lock, as Clear does.
    if (mode >= 0) collect(static_cast<TTemporaryChessboardRegister<0>&>(*this));
    if (mode <= 0)
        for (auto& [key, sub] : m_mapSubRegisters) collect(*sub);
    return stats;
}


bool TAggregatedTemporaryChessboardRegister::Clear(int mode, bool noRepaint) {
    CSharedSpinLockExclusiveGuard lock(m_Lock);
    TBusyScope busy(m_bClearing);
    // False tells the caller that nothing was cleared because another change of this register is
    // under way.
    if (!busy.Entered()) return false;
    // Measured before anything is cleared, and over the same tables that this mode is about to
    // clear.
    const uint64_t threshold = CollectBucketStatistics(mode).ChooseReleaseCapacity();
    if (mode >= 0) ClearBuckets(mode != 0, noRepaint, threshold);
    if (mode <= 0) {
        for (auto& [key, sub] : m_mapSubRegisters) sub->Clear(false, &m_nDoubtfulCount, noRepaint, threshold);
        // The sub-registers have been emptied, so the total is forced to zero whatever was left in
        // it. The reference counts are not touched and stay valid for sub-registers created later.
        m_nDoubtfulCount.exchange(0);
        m_mapSubRegisters.clear();
    }
    return true;
}

bool TAggregatedTemporaryChessboardRegister::SetBucketCount(uint32_t count, bool keepData) {
    CSharedSpinLockExclusiveGuard lock(m_Lock);
    TBusyScope busy(m_bClearing);
    if (!busy.Entered()) return false;
    // Remembered so that sub-registers created later get the same size as the main table.
    m_nBucketCountSetting.store(count);
    ResizeTable(count, keepData);
    // Counted afresh, since a resize may drop records and differences against the old total would
    // not show that.
    uint32_t doubtful = 0;
    for (auto& [key, sub] : m_mapSubRegisters) {
        sub->ResizeTable(count, keepData);
        doubtful += sub->GetElementsIn();
    }
    m_nDoubtfulCount.store(doubtful);
    return true;
}

namespace {
// Both registers' locks, the lower address first, so that two swaps of the
// same pair cannot deadlock.
struct TPairLock {
    // Members are initialised in the order of declaration, so both aggregated locks are taken
    // before either table lock, in keeping with the lock order of the registers.
    CSharedSpinLockExclusiveGuard a, b, c, d;
    TPairLock(TAggregatedTemporaryChessboardRegister& x, TAggregatedTemporaryChessboardRegister& y)
        : TPairLock(&x < &y ? x : y, &x < &y ? y : x, 0) {}
    // The int only tells this constructor from the public one, which has already sorted the two
    // registers by address.
    TPairLock(TAggregatedTemporaryChessboardRegister& lo, TAggregatedTemporaryChessboardRegister& hi, int)
        : a(lo.m_Lock), b(hi.m_Lock), c(lo.GetTableLock()), d(hi.GetTableLock()) {}
};
}  // namespace

// Expects the caller to hold all four locks of a TPairLock and both busy flags; it takes none
// itself.
void TAggregatedTemporaryChessboardRegister::SwapContentsLocked(TAggregatedTemporaryChessboardRegister& other) {
    m_mapReferenceCounts.swap(other.m_mapReferenceCounts);
    m_mapSubRegisters.swap(other.m_mapSubRegisters);
    // Sub-registers report removals to their holder: follow the move.
    for (auto& [key, sub] : m_mapSubRegisters) sub->m_pOwnerRegister = this;
    for (auto& [key, sub] : other.m_mapSubRegisters) sub->m_pOwnerRegister = &other;
    m_Map.Swap(other.m_Map);
    // The inner load gives this register's count to the other, and the exchange returns the
    // other's old one: 5 and 8 become 8 and 5.
    m_nDoubtfulCount.store(other.m_nDoubtfulCount.exchange(m_nDoubtfulCount.load()));
    m_nEntryCount.store(other.m_nEntryCount.exchange(m_nEntryCount.load()));
}

bool TAggregatedTemporaryChessboardRegister::SwapContents(TAggregatedTemporaryChessboardRegister& other) {
    // Swapping with itself must end here: the second busy scope would find the flag set by the
    // first and report a failure.
    if (&other == this) return true;
    TPairLock locks(*this, other);
    // If only one of the two is entered, its destructor clears that flag again, and neither
    // register has been changed.
    TBusyScope busyThis(m_bClearing), busyOther(other.m_bClearing);
    if (!busyThis.Entered() || !busyOther.Entered()) return false;
    SwapContentsLocked(other);
    return true;
}

bool TAggregatedTemporaryChessboardRegister::Swap(TAggregatedTemporaryChessboardRegister& other) {
    if (&other == this) return true;
    TPairLock locks(*this, other);
    TBusyScope busyThis(m_bClearing), busyOther(other.m_bClearing);
    if (!busyThis.Entered() || !busyOther.Entered()) return false;
    SwapContentsLocked(other);
    // This part goes beyond SwapContents: the base register's results, the owner problem, the
    // cleanup time and the bucket setting change sides as well. The call is qualified because the
    // plain name would be this method.
    TChessboardRegister<bool>::Swap(other);
    std::swap(m_pOwnerProblem, other.m_pOwnerProblem);
    m_nLastCleanupTick.store(other.m_nLastCleanupTick.exchange(m_nLastCleanupTick.load()));
    m_nBucketCountSetting.store(other.m_nBucketCountSetting.exchange(m_nBucketCountSetting.load()));
    return true;
}

bool TAggregatedTemporaryChessboardRegister::GetSubRegisterBounds(uint32_t heuristics, uint32_t params, const TChessboardRegisterItem& key,
                                                                   uint16_t* first, uint16_t* second) {
    CSharedSpinLockSharedGuard lock(m_Lock);
    auto it = m_mapSubRegisters.find(HeuristicsKey(heuristics, params));
    // The outputs stay untouched when the sub-register does not exist; when it does but lacks the
    // position, GetBounds sets both to 0.
    return it != m_mapSubRegisters.end() && it->second->GetBounds(key, first, second);
}

size_t TAggregatedTemporaryChessboardRegister::GetSubRegisterCount() {
    CSharedSpinLockSharedGuard lock(m_Lock);
    return m_mapSubRegisters.size();
}

int32_t TAggregatedTemporaryChessboardRegister::GetReferenceCount(uint32_t heuristics, uint32_t params) {
    CSharedSpinLockSharedGuard lock(m_Lock);
    // Uses find and not the index operator, which would insert an entry and so change the map
    // under a lock held only shared.
    auto it = m_mapReferenceCounts.find(HeuristicsKey(heuristics, params));
    return it == m_mapReferenceCounts.end() ? 0 : it->second;
}
