#pragma once
// The register family: TChessboardRegister<bool> (the common base, also the
// solved-problems register), TTemporaryChessboardRegister<N> (a hash table of
// mate / no-mate bounds per position) and TAggregatedTemporaryChessboardRegister
// (the temporary register of one problem, with sub-registers of doubtful
// results per heuristics key).
//
// Lock order (never taken the other way round):
//   insert section of the aggregated register (InsertDoubtful only)
//   -> the aggregated register's lock (CSharedSpinLock of its base part)
//   -> the table lock of one temporary register (main table or a sub-register)
//   -> one bucket spin byte -> pool / free-list spin bytes.
// Lookup answers: 1 a mate within n half-moves is stored, 0 no mate within n
// is proven, 254 nothing usable is stored, 255 doubtful (no mate proven only
// under the caller's special heuristics); FindWithLongerMate adds 2. Find
// never answers 253.
#include <atomic>
#include <cstring>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <iosfwd>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "platform/spin_lock.h"
#include "stores/registers/register_item.h"
#include "stores/registers/register_locks.h"
#include "stores/registers/register_map.h"
#include "stores/registers/register_settings.h"

class TAggregatedTemporaryChessboardRegister;
struct TAutoSaveProblemInfo;
struct TTmpRegLoadStatistics;

// Services of the problem record and the window that the registers call back.
// Every hook may be left null: the register then uses the option defaults
// (SafeMode off, never stopping) and writes errors to stderr.
struct TRegisterServices {
    std::atomic<bool (*)(const TChessProblem*)> m_pfnIsSafeModeOn{nullptr};
    // Run state "stop" for all threads, read under the problem's run-state flag.
    std::atomic<bool (*)(const TChessProblem*)> m_pfnIsStoppingAllThreads{nullptr};
    // Posts a message box text without waiting for it to be shown. Called
    // with no register lock held.
    std::atomic<void (*)(const char* caption, const std::string& text)> m_pfnPostMessage{nullptr};
    // The problem's solving flag (set by SolveProblem for the duration of a run).
    std::atomic<bool (*)(const TChessProblem*)> m_pfnIsBeingSolved{nullptr};
    // Fills what the auto-save writes about the problem; false when the
    // problem cannot say (the auto-save is then skipped).
    std::atomic<bool (*)(const TChessProblem*, TAutoSaveProblemInfo*)> m_pfnGetAutoSaveProblemInfo{nullptr};
    // Setting CheckTempRegCoherency (default 1).
    std::atomic<bool> m_bCheckTempRegCoherency{true};
    // Packs a register image for the file writer; PackRegisterImage when
    // null. No image means memory for packing ran short.
    std::atomic<std::optional<std::string> (*)(const uint8_t* data, size_t size)> m_pfnPackImage{nullptr};
};
TRegisterServices& GetRegisterServices();

// The temporary-register memory budget in bytes that new registers take
// their item limit from. Until the settings set it, it is 20 % of physical
// memory (the default of MaxMemRatioForTempReg).
void SetTemporaryRegisterBudget(uint64_t bytes);
uint64_t GetTemporaryRegisterBudget();
// Physical memory, read once.
uint64_t GetRegisterPhysicalMemory();

// True while a cleanup of any register runs (the progress line of the main
// window appends " cleaning").
bool IsRegisterCleanupRunning();

// Bucket count of a problem's register for a stipulation of h half-moves and
// a budget in MB: 0x4000 when h < 15, else 0x80000 when h < 23 or the budget
// is at most 8,192 MB, else 0x400000.
uint32_t ChooseTempRegBucketCount(uint16_t plies, uint64_t budgetMB);

// The answers of the lookups as pure functions of the stored bounds (M =
// MovesMate, NM = MovesNoMate; all comparisons unsigned 16-bit).
namespace RegisterAnswer {
constexpr uint8_t kMate = 1, kNoMate = 0, kLongerMate = 2, kNothing = 254, kDoubtful = 255;
constexpr uint8_t FindEntry(bool found, uint16_t M, uint16_t NM, uint16_t n) {
    if (!found) return kNothing;
    if (NM != 0 && NM >= n) return kNoMate;
    return (M != 0 && M <= n) ? kMate : kNothing;
}
constexpr uint8_t FindNoMateEntry(bool found, uint16_t, uint16_t NM, uint16_t n) {
    if (!found) return kNothing;
    return (NM != 0 && NM >= n) ? kNoMate : kNothing;
}
constexpr uint8_t FindEntryWithBounds(bool found, uint16_t M, uint16_t NM, uint16_t n, uint16_t m) {
    if (!found) return kNothing;
    if (NM != 0 && NM >= n) return kNoMate;
    return (M != 0 && M >= m) ? kMate : kNoMate;
}
constexpr uint8_t FindEntryWithLongerMate(bool found, uint16_t M, uint16_t NM, uint16_t n, uint16_t m) {
    if (!found) return kNothing;
    if (NM != 0 && NM >= n) return kNoMate;
    if (M == 0) return kNothing;
    if (M <= n) return kMate;
    return n >= m ? kLongerMate : kNothing;
}
}  // namespace RegisterAnswer

// Bounds after a store into an existing record, with the repair of the first
// pass: returns the new values word and whether a conflict stays unrepaired.
struct TStoreOutcome {
    uint16_t MovesMate, MovesNoMate;
    bool m_bConflict;  // MovesMate != 0 and MovesNoMate >= MovesMate, left as is
};
TStoreOutcome ApplyStore(uint16_t M, uint16_t NM, uint16_t n, bool bThereIsMate, bool repair);

// ---------------------------------------------------------------- base

template <typename TValue>
class TChessboardRegister {
public:
    using TSolvedMap = std::map<uint16_t, std::map<TChessboardRegisterItem, TSubproblemRegisterInfo<TValue>, TChessboardRegisterItemLess>>;

    TChessboardRegister() { SetMemoryLimit(GetTemporaryRegisterBudget(), GetRegisterPhysicalMemory()); }
    // Virtual: the problem record owns registers through base pointers.
    virtual ~TChessboardRegister() = default;
    TChessboardRegister(const TChessboardRegister&) = delete;
    TChessboardRegister& operator=(const TChessboardRegister&) = delete;

    virtual uint32_t GetElementsIn() const { return m_nElementsIn.load(); }
    virtual uint32_t GetDoubtfulElementsIn() const { return 0; }
    virtual uint32_t RemoveAllDoubtful() { return 0; }

    // Empties the solved map, re-arms the keep-short flag; returns the old count.
    uint32_t ClearMap() {
        m_mapSolved.clear();
        m_bKeepShortResults.store(1);
        m_bCoherencyReported.store(false);
        return m_nElementsIn.exchange(0);
    }
    // Exchanges every field except the locks.
    void Swap(TChessboardRegister& other) {
        m_mapSolved.swap(other.m_mapSolved);
        std::swap(m_CurrentPosition, other.m_CurrentPosition);
        std::swap(m_bPruneRedundant, other.m_bPruneRedundant);
        std::swap(m_bNoFiles, other.m_bNoFiles);
        m_bKeepShortResults.store(other.m_bKeepShortResults.exchange(m_bKeepShortResults.load()));
        m_nElementsIn.store(other.m_nElementsIn.exchange(m_nElementsIn.load()));
        std::swap(m_nMemoryLimit, other.m_nMemoryLimit);
        std::swap(m_nUsableBytes, other.m_nUsableBytes);
        m_nItemLimit.store(other.m_nItemLimit.exchange(m_nItemLimit.load()));
    }

    // Memory limit = min(physical, budget); usable = 73 %; item limit = usable / 96.
    void SetMemoryLimit(uint64_t budgetBytes, uint64_t physicalBytes) {
        m_nMemoryLimit = budgetBytes < physicalBytes ? budgetBytes : physicalBytes;
        m_nUsableBytes = uint64_t(double(m_nMemoryLimit) * 0.73);
        const uint64_t items = m_nUsableBytes / 96;
        m_nItemLimit.store(items > UINT32_MAX ? UINT32_MAX : uint32_t(items));
    }
    uint32_t GetItemLimit() const { return m_nItemLimit.load(); }

    TSolvedMap m_mapSolved;
    TChessboardRegisterItem m_CurrentPosition{};
    uint8_t m_bPruneRedundant = 1;
    uint8_t m_bNoFiles = 0;
    // Read by every storing thread, cleared by the cleanup.
    std::atomic<uint8_t> m_bKeepShortResults{1};
    std::atomic<uint32_t> m_nElementsIn{0};
    CSharedSpinLock m_Lock;
    uint64_t m_nMemoryLimit = 0;
    uint64_t m_nUsableBytes = 0;
    // The item limit (0 = none). Also called m_nElementsLimit / m_nMaxElements
    // by the search nodes that read it.
    std::atomic<uint32_t> m_nItemLimit{0};
    // Sub-registers: the aggregated register holding them; null elsewhere.
    TAggregatedTemporaryChessboardRegister* m_pOwnerRegister = nullptr;

protected:
    // A coherency conflict is reported once between two clears.
    std::atomic<bool> m_bCoherencyReported{false};
};

// ---------------------------------------------------------------- temporary

// N selects only the bounds of RemoveNMovers: 0 the main table (n, n),
// 1 the sub-registers of doubtful results (n, n - 2).
template <int N>
class TTemporaryChessboardRegister : public TChessboardRegister<bool> {
public:
    TTemporaryChessboardRegister() { m_bNoFiles = 1; }
    ~TTemporaryChessboardRegister() override = default;

    uint32_t GetElementsIn() const override { return m_nEntryCount.load(); }

    // Lookups: table lock shared, one bucket byte. A table that was never
    // sized answers 254.
    uint8_t FindEntry(uint16_t n, const TChessboardRegisterItem& key, uint32_t hash);
    uint8_t FindNoMateEntry(uint16_t n, const TChessboardRegisterItem& key, uint32_t hash);
    uint8_t FindEntryWithBounds(uint16_t n, uint16_t m, const TChessboardRegisterItem& key, uint32_t hash);
    uint8_t FindEntryWithLongerMate(uint16_t n, uint16_t m, const TChessboardRegisterItem& key, uint32_t hash);
    // The stored bounds (false when absent); for tests and tools.
    bool GetBounds(const TChessboardRegisterItem& key, uint16_t* mate, uint16_t* noMate);

    // Stores a proven mate / no-mate for n half-moves left. The caller runs
    // the store protocol (item limit, cleanup) first. Never throws: out of
    // memory drops the record and runs the cleanup.
    void Insert(uint16_t n, const TChessboard& position, bool bThereIsMate);
    // The same with the position's parts given apart: its squares, its pass
    // number and whether its problem runs in SafeMode.
    void InsertSquares(uint16_t n, const uint8_t* squares, bool bThereIsMate, uint8_t pass, bool safeMode);
    // Raises MovesMate (raiseFirst) or MovesNoMate to n, or creates the
    // record; no repair. Returns false when out of memory.
    bool InsertNoMate(uint16_t n, const TChessboardRegisterItem& key, bool raiseFirst);
    // Stores a bound read from a register file: the lower mate or the higher
    // no-mate wins, and a mate repairs a no-mate that contradicts it (as in
    // the first pass). Records of 3 half-moves or fewer only while the
    // keep-short flag is set. Never throws.
    void InsertLoaded(uint16_t n, const uint8_t* squares, bool bMate) { InsertSquares(n, squares, bMate, 0, false); }
    // Writes the records of pass N of the table (see TRegisterCombinedMap::SaveExact)
    // under the table lock, taken shared.
    bool SaveTable(TRegisterImageSink& sink, uint64_t limit, uint64_t& count, int16_t pass);

    uint32_t RemoveNMovers(uint16_t n);
    void Clear(bool keepArray, std::atomic<uint32_t>* secondCounter, bool noRepaint, uint64_t threshold);
    void ClearBuckets(bool keepArray, bool noRepaint, uint64_t threshold) { Clear(keepArray, nullptr, noRepaint, threshold); }
    void WriteLogThroughOwner(const char* text, int value);

    // Sizes the table under the table lock; the entry count follows what the
    // table still holds.
    void ResizeTable(uint32_t count, bool keepData);

    TRegisterCombinedMap& GetMap() { return m_Map; }
    CSharedSpinLock& GetTableLock() { return m_TableLock; }

protected:
    template <class F>
    uint8_t Lookup(const TChessboardRegisterItem& key, uint32_t hash, F answer);

    TRegisterCombinedMap m_Map;
    std::atomic<uint32_t> m_nEntryCount{0};
    CSharedSpinLock m_TableLock;

    friend class TAggregatedTemporaryChessboardRegister;
};

extern template class TTemporaryChessboardRegister<0>;
extern template class TTemporaryChessboardRegister<1>;

// Capacities of the vector buckets, to choose which record arrays a clear frees.
struct TRegisterBucketStatistics {
    uint64_t m_nTotalCapacity = 0;
    uint64_t m_nVectorBuckets = 0;
    std::unordered_map<uint64_t, uint64_t> m_mapVectorsPerCapacity;
    void Add(uint64_t capacity);
    // UINT64_MAX (keep all) with 1,024 vector buckets or fewer; else the
    // capacity at which the largest arrays make up 10 % of the total.
    uint64_t ChooseReleaseCapacity() const;
};

// ---------------------------------------------------------------- aggregated

class TAggregatedTemporaryChessboardRegister : public TTemporaryChessboardRegister<0> {
public:
    using TSubRegister = TTemporaryChessboardRegister<1>;

    TAggregatedTemporaryChessboardRegister();
    ~TAggregatedTemporaryChessboardRegister() override;

    uint32_t GetElementsIn() const override {
        return m_nDoubtfulCount.load() + m_nEntryCount.load() + m_nElementsIn.load();
    }
    uint32_t GetDoubtfulElementsIn() const override { return m_nDoubtfulCount.load(); }
    uint32_t RemoveAllDoubtful() override;

    static uint64_t HeuristicsKey(uint32_t heuristics, uint32_t params) { return (uint64_t(params) << 32) | heuristics; }

    uint8_t Find(uint16_t n, const TChessboard& position, uint32_t heuristics, uint32_t params) {
        return FindSquares(n, position.m_aBoard, heuristics, params);
    }
    uint8_t FindWithLongerMate(uint16_t n, uint16_t m, const TChessboard& position, uint32_t heuristics, uint32_t params) {
        return FindWithLongerMateSquares(n, m, position.m_aBoard, heuristics, params);
    }
    int16_t FindShortestMate(uint16_t n, const TChessboard& position, uint32_t heuristics, uint32_t params) {
        return FindShortestMateSquares(n, position.m_aBoard, heuristics, params);
    }
    uint8_t FindDoubtful(uint16_t n, uint16_t m, const TChessboard& position, uint32_t heuristics, uint32_t params) {
        return FindDoubtfulSquares(n, m, position.m_aBoard, heuristics, params);
    }
    void InsertDoubtful(uint16_t n, const TChessboard& position, uint32_t heuristics, uint32_t params) {
        InsertDoubtfulSquares(n, position.m_aBoard, heuristics, params);
    }
    // Also called InsertUnderHeuristics by the compact search.
    void InsertDoubtfulBound(uint16_t n, const TChessboard& position, uint32_t heuristics, uint32_t params, bool noMateField) {
        InsertDoubtfulBoundSquares(n, position.m_aBoard, heuristics, params, noMateField);
    }

    // The same on the 64 squares alone.
    uint8_t FindSquares(uint16_t n, const uint8_t* squares, uint32_t heuristics, uint32_t params);
    uint8_t FindWithLongerMateSquares(uint16_t n, uint16_t m, const uint8_t* squares, uint32_t heuristics, uint32_t params);
    int16_t FindShortestMateSquares(uint16_t n, const uint8_t* squares, uint32_t heuristics, uint32_t params);
    uint8_t FindDoubtfulSquares(uint16_t n, uint16_t m, const uint8_t* squares, uint32_t heuristics, uint32_t params);
    void InsertDoubtfulSquares(uint16_t n, const uint8_t* squares, uint32_t heuristics, uint32_t params);
    void InsertDoubtfulBoundSquares(uint16_t n, const uint8_t* squares, uint32_t heuristics, uint32_t params, bool noMateField);

    void AddDoubtfulReference(uint32_t heuristics, uint32_t params);
    uint32_t RemoveDoubtful(uint32_t heuristics, uint32_t params);
    uint32_t RemoveNMovers(uint16_t n);
    // mode >= 0 empties the main table (0 also frees its array), mode <= 0
    // drops every sub-register. Refused (returns false) when called again
    // from inside a clear of this register.
    bool Clear(int mode, bool noRepaint);
    // Swap exchanges the registers whole except locks and sections;
    // SwapContents only the stored data (tables, sub-registers, reference
    // counts, counts). Both refuse (false) from inside a clear of either.
    bool Swap(TAggregatedTemporaryChessboardRegister& other);
    bool SwapContents(TAggregatedTemporaryChessboardRegister& other);

    // Resizes the main table and every sub-register under the exclusive locks
    // (searches may run meanwhile: they wait). Refused (false) from inside a
    // clear of this register. Throws std::invalid_argument for a count that
    // is not a power of two, std::bad_alloc when no table can be had.
    bool SetBucketCount(uint32_t count, bool keepData);
    uint32_t GetBucketCountSetting() const { return m_nBucketCountSetting.load(); }

    // Makes room when the register reached its item limit: drops the
    // unreferenced doubtful results, then the records of 3 half-moves, then
    // those of 5 and 4, 7 and 6 ... until enough room is won; runs the
    // periodic auto-save first. One cleanup at a time in the program: false
    // when another one runs (nothing done), true otherwise.
    bool EmptySomeDataWhenRegisterFull(bool forMemoryShortage);
    // One line pair of registerInfo.log (setting RegisterInfoLog).
    void WriteRegisterInfoLog(const char* text, int a, int b);
    // The store protocol that runs before every store into the main table:
    // true when the record may be stored (room, no limit, another cleanup
    // running, or room won by the cleanup).
    bool RunStoreProtocol();
    // Insert through the store protocol.
    void InsertWithStoreProtocol(uint16_t n, const TChessboard& position, bool bThereIsMate) {
        if (RunStoreProtocol()) Insert(n, position, bThereIsMate);
    }
    // The highest odd level whose records the last cleanup removed; kept per
    // register so that concurrent solves do not move each other's level.
    // SolveProblem resets it to 0 at the start of every run.
    int16_t GetLastNMoverLevel() const { return m_shLastNMoverLevel.load(); }
    void ResetLastNMoverLevel() { m_shLastNMoverLevel.store(0); }
    // The tick of the last auto-save of the owner problem (GetTickCount64).
    std::atomic<uint64_t> m_nLastAutoSaveTick{0};

    // One pass of a register file: the main table's section, then every
    // sub-register's section in ascending key order. False when the size
    // limit was reached; throws ChessException when a header cannot be written.
    bool SaveExact(TRegisterImageSink& sink, uint64_t limit, uint64_t& count, int16_t pass);
    // Reads a .tmpReg file and merges it into the register (see register_file.h).
    bool Load(std::istream& file, uint32_t bucketCount, uint64_t fileLength, TTmpRegLoadStatistics* statistics, bool bLogToFile);

    TRegisterBucketStatistics CollectBucketStatistics(int mode);
    bool IsBusy() const { return m_bClearing.load(); }
    size_t GetSubRegisterCount();
    // The bounds stored for the key in the sub-register of (heuristics, params).
    bool GetSubRegisterBounds(uint32_t heuristics, uint32_t params, const TChessboardRegisterItem& key, uint16_t* first,
                              uint16_t* second);
    int32_t GetReferenceCount(uint32_t heuristics, uint32_t params);

    TChessProblem* m_pOwnerProblem = nullptr;
    std::atomic<uint64_t> m_nLastCleanupTick{0};

private:
    bool IsStopping() const;
    void SwapContentsLocked(TAggregatedTemporaryChessboardRegister& other);

    // Shared pointers: a file writer walks a copy of the map without the
    // register's lock, and a sub-register dropped meanwhile stays alive
    // (emptied) until the writer lets go of it.
    std::map<uint64_t, std::shared_ptr<TSubRegister>> m_mapSubRegisters;
    std::atomic<int16_t> m_shLastNMoverLevel{0};
    std::atomic<uint32_t> m_nDoubtfulCount{0};
    std::map<uint64_t, int32_t> m_mapReferenceCounts;
    platform::CriticalSection m_LogSection;
    platform::CriticalSection m_InsertSection;
    std::atomic<uint32_t> m_nBucketCountSetting{0};
    // Set while Clear, SetBucketCount, RemoveDoubtful or a swap changes the
    // tables: the same calls re-entered from the progress hook are refused.
    std::atomic<bool> m_bClearing{false};

    template <int>
    friend class TTemporaryChessboardRegister;
};

// A known mate position of a problem: its squares and the half-moves within
// which it is mated (an element of the problem's ordered set of them).
struct TKnownMatePosition {
    uint8_t m_aBoard[64];
    uint16_t m_shMoves;
    friend bool operator<(const TKnownMatePosition& a, const TKnownMatePosition& b) {
        const TChessboardRegisterItem ka = TChessboardRegisterItem::FromSquares(a.m_aBoard);
        const TChessboardRegisterItem kb = TChessboardRegisterItem::FromSquares(b.m_aBoard);
        if (TChessboardRegisterItem::IsLess(ka, kb)) return true;
        if (TChessboardRegisterItem::IsLess(kb, ka)) return false;
        return a.m_shMoves < b.m_shMoves;
    }
};

// The body of TChessProblem::SeedTempRegister: every known mate position, in
// the order of the range, is stored as a mate within its count through the
// store protocol, on a copy of `position` that carries its squares (the pass
// number and the problem come from `position`).
template <class Range>
void SeedTemporaryRegister(TAggregatedTemporaryChessboardRegister& reg, const TChessboard& position, const Range& knownMates) {
    for (const TKnownMatePosition& k : knownMates) {
        TChessboard copy = position;
        std::memcpy(copy.m_aBoard, k.m_aBoard, 64);
        reg.InsertWithStoreProtocol(k.m_shMoves, copy, true);
    }
}
