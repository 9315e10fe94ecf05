#pragma once
// The one cache of loaded registers, shared by all threads, and the finders
// that turn a board into a register.
//
// A finder returns a register with one use taken, or null; the holder ends
// the use with TGlobalRegisterCache::Release or a TGlobalRegisterAccessGuard.
// A type is loaded once: other threads that want it meanwhile poll every
// millisecond. A failed load is remembered (a null entry) and not retried
// until the cache is emptied. While a generation or verification runs
// (KeepsAllLoaded) uses are not counted and unloading is immediate.
//
// Lock order: g_csRegisterCreation, then g_csRegisterLoadSizes; the cache's
// m_csRegisters, then g_csRegisterLoadSizes, then m_csUsage;
// g_csRegisterCreation before m_csRegisters. No lock is held while a
// register loads its data.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/predicates/chessboard.h"
#include "stores/global_register/global_register.h"
#include "platform/spin_lock.h"

struct TRegisterUsage {
    int32_t m_nUses = 0;
    uint64_t m_nLastAccessTick = 0;
};

// One cached type as the window's status box lists it.
struct TRegisterDetails {
    int64_t m_nMemory = -1;  // bytes; -1 for a type whose load failed
    int32_t m_nUses = 0;
    uint64_t m_nLastAccessTick = 0;
    TGlobalRegister* m_pRegister = nullptr;
};

// One loaded register as the memory reservation sees it.
struct TUnloadCandidate {
    TGlobalRegister* m_pRegister = nullptr;
    uint64_t m_nCode = 0;
    uint64_t m_nMemorySize = 0;
    int32_t m_nUses = 0;
};

class TGlobalRegisterCache {
public:
    TGlobalRegisterCache() = default;
    ~TGlobalRegisterCache();  // destroys every register left
    TGlobalRegisterCache(const TGlobalRegisterCache&) = delete;
    TGlobalRegisterCache& operator=(const TGlobalRegisterCache&) = delete;

    // Raises the use count; false when the register has no usage entry (it
    // is being unloaded). Always true, uncounted, while all are kept loaded.
    bool AddUse(TGlobalRegister* reg);
    // Ends one use and stamps the last-access tick; nothing while all are
    // kept loaded unless forced.
    void Release(TGlobalRegister* reg, bool force = false);
    // Begin or end the generation or verification of a type.
    void MarkTypeInWork(const std::string& type, bool begin);
    bool KeepsAllLoaded() const { return m_nKeepAllLoaded.load(std::memory_order_acquire) > 0; }
    // Waits until nobody uses the register (unless all are kept loaded and
    // not forced), forgets it and destroys it.
    void Unload(TGlobalRegister* reg, bool force);
    // Destroys the idle registers (with bIdleOnly the failed-load entries
    // stay). Registers in use are left alone unless all are kept loaded:
    // another problem's search may hold them.
    void UnloadAll(bool bIdleOnly);
    // Memory of all loaded registers plus what the loads of other codes in
    // progress asked for.
    uint64_t GetMemoryInUse(uint64_t code);
    // The loaded registers grouped by last-access tick, oldest first.
    void CollectUnloadCandidates(std::map<uint64_t, std::vector<TUnloadCandidate>>& out);
    // A register of this code is loaded and held plainly in memory (not read
    // from disk, not packed): what the make-moves' register probe asks.
    bool HasPlainRegisterInMemory(uint64_t code);
    // The loaded register of a code or null, taking no use.
    TGlobalRegister* FindLoaded(uint64_t code);
    // Every cached type by its name (rebuilt from its code).
    void GetRegisterDetails(std::map<std::string, TRegisterDetails>& out);

    std::map<uint64_t, TGlobalRegister*> m_mapRegisters;  // owned; null = the load failed
    std::atomic<uint8_t> m_nKeepAllLoaded{0};
    std::map<std::string, int> m_mapTypesInWork;
    std::map<TGlobalRegister*, TRegisterUsage> m_mapUsage;
    platform::CriticalSection m_csUsage{4000};
    platform::CriticalSection m_csRegisters{4000};
};

// The process's cache, built at first use. The engine answers from it once
// InstallStoreAsCoreFinders (engine/mate/global_register_finders.h) has run.
TGlobalRegisterCache& GetGlobalRegisterCache();
extern TGlobalRegisterCache* g_pGlobalRegisterCache;

// Codes being loaded now, with the bytes each load asked for.
extern std::map<uint64_t, uint64_t> g_mapRegisterLoadSizes;
extern platform::CriticalSection g_csRegisterLoadSizes;
extern platform::CriticalSection g_csRegisterCreation;
extern platform::CriticalSection g_csTypesInWork;

// Ends one use when it goes out of scope (also when an exception passes).
class TGlobalRegisterAccessGuard {
public:
    explicit TGlobalRegisterAccessGuard(TGlobalRegister* reg) : m_pRegister(reg) {}
    ~TGlobalRegisterAccessGuard();
    TGlobalRegisterAccessGuard(const TGlobalRegisterAccessGuard&) = delete;
    TGlobalRegisterAccessGuard& operator=(const TGlobalRegisterAccessGuard&) = delete;
    TGlobalRegister* Get() const { return m_pRegister; }

private:
    TGlobalRegister* m_pRegister;
};

// ---------------------------------------------------------------- finders
// Each returns the register with one use taken, or null.

// The code of GetPosTypeCode (custom types included).
TGlobalRegister* FindGlobalRegister(TChessboard& board);
// The same, but a register not yet cached is loaded only when the search's
// policy allows (half-moves left, men, heuristics, all-solutions mode).
TGlobalRegister* FindGlobalRegisterForSearch(TChessboard& board);
// The code of GetPosTypeCodeAtAnyPly; creation and load errors are thrown.
TGlobalRegister* FindGlobalRegisterAtAnyPly(TChessboard& board);
// The material code (never a custom type); the loader never prefers memory.
TGlobalRegister* FindGlobalRegisterByMaterial(TChessboard& board);
// The same with the loader's memory preference from the board; errors are
// thrown.
TGlobalRegister* FindGlobalRegisterByMaterialUnguarded(TChessboard& board);

// TChessboard::FindLoadedPositionType: the loaded register of the board's
// material, or null (no use taken).
TGlobalRegister* FindLoadedPositionType(const TChessboard& board);
// Forgets the register of the board's type (a failed entry too).
void UnloadGlobalRegisterOfBoard(TChessboard& board);

// Makes room for `size` bytes under the precalculated-data limit, unloading
// the least recently used idle registers.
bool ReserveRegisterMemory(uint64_t size, uint64_t code);

// The load budget: half of physical memory, three quarters while a
// generation or verification runs.
uint64_t RegisterLoadBudget();
