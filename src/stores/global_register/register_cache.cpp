// Lock order: see register_cache.h. Messages are shown only after every
// cache lock is left.
#include "stores/global_register/register_cache.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <set>

#include "board/material_code.h"
#include "engine/run/search_context.h"
#include "stores/global_register/position_type.h"
#include "register_tools/precalc_settings.h"
#include "platform/clock.h"
#include "platform/system_info.h"

// Turns a board into a shared, use-counted register, loading each type at most once at a time and
// evicting idle ones when memory runs short. FindRegister computes the type code, tries the cache,
// then marks the code in g_mapRegisterLoadSizes, creates the register, loads it with no lock of
// its own held and publishes the result in m_mapRegisters. ReserveRegisterMemory works on the same
// two maps to make room for a load. Uses live in m_mapUsage: a finder takes one, Release ends it,
// and Unload waits for the count to fall to zero. While KeepsAllLoaded holds, this counting is
// bypassed.
std::map<uint64_t, uint64_t> g_mapRegisterLoadSizes;
platform::CriticalSection g_csRegisterLoadSizes(2000);
// Covers the step from finding no load in progress to marking one and constructing the register.
// UnloadAll holds it for its whole sweep, so no load can start while entries are being removed.
platform::CriticalSection g_csRegisterCreation(2000);
// Guards m_mapTypesInWork and keeps the test and decrement of m_nKeepAllLoaded in MarkTypeInWork
// one step.
platform::CriticalSection g_csTypesInWork(4000);
// The call builds the cache during static initialization of this file at the latest; an earlier
// call to GetGlobalRegisterCache gives the same object.
TGlobalRegisterCache* g_pGlobalRegisterCache = &GetGlobalRegisterCache();

namespace {

// Restricting heuristics: SH_KEEPKINGONTHEEDGE, SH_KEEPKINGWITHINEXTEDGE,
// SH_DONTLETFIGUREUNBLOCK, SH_ASSERTBLACKKINGSURROUNDED.
constexpr uint32_t kRestrictingHeuristics = 0x800C4;

const TPrecalcText kTextQuota{"Cannot load subregister: memory quota for data generation exceeded",
                              "Cannot load subregister: memory quota for data generation exceeded",
                              "Cannot load subregister: memory quota for data generation exceeded"};

// A board without a problem, or a service that is not installed, counts as not stopping, so a
// finder waiting for another thread's load then goes on polling until that load ends.
bool IsStoppingAllThreads(const TChessboard& board) {
    const auto f = GetGlobalRegisterProblemServices().m_pfnIsStoppingAllThreads;
    return board.m_pProblem && f && f(board.m_pProblem);
}

bool IsAllSolutionsMode(const TChessboard& board) {
    const auto f = GetGlobalRegisterProblemServices().m_pfnIsAllSolutionsMode;
    return board.m_pProblem && f && f(board.m_pProblem);
}

// A quicker-mate search with additional moves is running: its lookups may
// take the data into memory although disk access is forced.
bool PrefersMemory(const TChessboard& board) {
    const TSearchContext* ctx = board.m_pSearchContext;
    return ctx && ctx->m_byQuickerMateNesting != 0 && ctx->m_shQuickerMateExtraMoves != 0;
}

// Whether the search may load a type that is not cached yet.
bool SearchPolicyAllowsLoad(const TChessboard& board) {
    const int L = board.m_shPliesLeft;
    const bool all = IsAllSolutionsMode(board);
    const bool queen = board.m_aPieceCounts[PC_WQ] != 0;
    const bool restricting = (board.m_nHeuristics & kRestrictingHeuristics) != 0;
    // From `always` plies left any type may load; from `fewMen` only types with at most two men
    // besides the kings. Example: a white queen, no restricting heuristic and not all-solutions
    // mode give 19 and 15, so at 16 plies left two men pass and three are refused.
    int always, fewMen;
    if (queen && !restricting) {
        always = all ? 13 : 19;
        fewMen = all ? 9 : 15;
    } else {
        always = all ? 15 : 21;
        // Both cases share the upper limit, but a queen held back by a restricting heuristic still
        // gets the lower small-type limit: 17 against 19, or 11 against 13 in all-solutions mode.
        fewMen = queen ? (all ? 11 : 17) : (all ? 13 : 19);
    }
    if (L >= always) return true;
    return L >= fewMen && MenBesidesKings(board) <= 2;
}

enum class TFinder { Plain, ForSearch, AtAnyPly, ByMaterial, ByMaterialUnguarded };

void ShowQuotaWarning() {
    ShowPrecalcMessage("Warning", PrecalcText(kTextQuota), TPromptIcon::Information);
}

// Step 2 of the finders: the cached entry, with a use taken under the
// cache's lock so that no unload can slip in between.
TGlobalRegister* LookUp(TGlobalRegisterCache& cache, uint64_t code, bool& present) {
    // `present` and the result say different things: present with a null result means a remembered
    // failure or a register whose usage entry is already gone. The caller must then give up
    // instead of loading the type again.
    std::lock_guard<platform::CriticalSection> lock(cache.m_csRegisters);
    const auto it = cache.m_mapRegisters.find(code);
    present = it != cache.m_mapRegisters.end();
    if (!present || !it->second) return nullptr;
    return cache.AddUse(it->second) ? it->second : nullptr;
}

void EraseLoadSize(uint64_t code) {
    std::lock_guard<platform::CriticalSection> lock(g_csRegisterLoadSizes);
    g_mapRegisterLoadSizes.erase(code);
}

void InsertEntry(TGlobalRegisterCache& cache, uint64_t code, TGlobalRegister* reg) {
    std::lock_guard<platform::CriticalSection> lock(cache.m_csRegisters);
    cache.m_mapRegisters.emplace(code, reg);  // never replaces an entry
}

// Shared body of the five finders; `kind` picks the code, the load policy and the treatment of
// errors. Code 0 ends the call before the cache is touched, so it never gets an entry here.
TGlobalRegister* FindRegister(TChessboard& board, TFinder kind) {
    TGlobalRegisterCache& cache = GetGlobalRegisterCache();
    TSquareList S, C;
    S.Clear();
    C.Clear();
    uint64_t code;
    switch (kind) {
    case TFinder::AtAnyPly: code = GetPosTypeCodeAtAnyPly(board, S, C); break;
    case TFinder::ByMaterial:
    case TFinder::ByMaterialUnguarded: code = GetMaterialCode(board); break;
    default: code = GetPosTypeCode(board, S, C); break;
    }
    if (code == 0) return nullptr;
    bool present;
    TGlobalRegister* found = LookUp(cache, code, present);
    if (present) return found;
    // The policy limits new loads only. A register that is already cached was returned above,
    // however few plies are left.
    if (kind == TFinder::ForSearch && !SearchPolicyAllowsLoad(board)) return nullptr;
    const bool passErrors = kind == TFinder::AtAnyPly || kind == TFinder::ByMaterialUnguarded;
    // Counts the kings too, so the limits below are two higher than the men besides the kings:
    // `men > 7` means more than five of them.
    const unsigned men = MenBesidesKings(board) + 2;

    for (;;) {
        found = LookUp(cache, code, present);
        if (present) return found;
        if (kind == TFinder::ForSearch) {
            const TSearchContext* ctx = board.m_pSearchContext;
            if (ctx && ctx->m_byReplyOrderingNesting != 0) {
                // This branch is stricter and applies to custom types as well: four or more men
                // besides the kings are refused, and exactly three pass only when
                // m_nUseDataPackedForRandomAccess is above 1.
                if (men >= 6) return nullptr;
                if (men >= 5 && GetGlobalRegisterSettings().m_nUseDataPackedForRandomAccess.load() <= 1) return nullptr;
            } else if (men > 7 && S.m_byCount == 0) {
                return nullptr;
            }
        } else if (S.m_byCount == 0 && men > 7) {
            // Only a type with static squares may exceed five men besides the kings. The material
            // finders leave S empty, so for them the limit holds without exception.
            return nullptr;
        }

        std::unique_lock<platform::CriticalSection> creation(g_csRegisterCreation);
        bool otherLoading;
        {
            std::lock_guard<platform::CriticalSection> sizes(g_csRegisterLoadSizes);
            otherLoading = g_mapRegisterLoadSizes.count(code) != 0;
            // The entry claims the code for this thread. Its size is 0 until ReserveRegisterMemory
            // stores the real one, and each way out of the load must erase it, or other threads
            // would poll for ever and UnloadAll would never start its sweep.
            if (!otherLoading) g_mapRegisterLoadSizes.emplace(code, 0);
        }
        if (otherLoading) {
            // Another thread loads this type: wait for it.
            creation.unlock();
            // The creation lock is given up before sleeping, so other types can be created
            // meanwhile. The next round starts with a new lookup, which finds the entry the other
            // thread has published, a failed one included.
            platform::SleepMs(1);
            if (IsStoppingAllThreads(board)) return nullptr;
            continue;
        }
        {
            // A load of this type may have ended since the lookup above.
            std::lock_guard<platform::CriticalSection> lock(cache.m_csRegisters);
            // The other thread publishes its entry before it erases its load size. A thread that
            // missed the entry in its lookup and then found no load size therefore sees the entry
            // here, and no second register is made.
            if (cache.m_mapRegisters.count(code)) {
                EraseLoadSize(code);
                continue;
            }
        }
        {
            TGlobalRegister* reg = nullptr;
            try {
                if (S.m_byCount != 0) {
                    std::set<uint8_t> fixed(S.m_aSquares, S.m_aSquares + S.m_byCount);
                    reg = new TGlobalRegister(code, board, fixed);
                } else {
                    reg = new TGlobalRegister(code);
                }
                {
                    // The finder's use, uncounted like every use while all
                    // registers are kept (its release will not count either).
                    std::lock_guard<platform::CriticalSection> usage(cache.m_csUsage);
                    // The usage entry must exist before the register is published, because AddUse
                    // refuses a register without one and LookUp would then return null.
                    cache.m_mapUsage[reg] = TRegisterUsage{cache.KeepsAllLoaded() ? 0 : 1, 0};
                }
                // Loading can take long, so other types may be created from here on. The load size
                // entry alone now keeps other threads off this code.
                creation.unlock();
                if (auto& hook = GetGlobalRegisterTestHooks().m_fnBeforeLoad) hook(code);
                const bool loaded = reg->Load(cache.KeepsAllLoaded(), kind != TFinder::ByMaterial && PrefersMemory(board));
                if (loaded) {
                    reg->m_bLoaded = true;
                    // Published only after a complete load, so a lookup never meets a half-filled
                    // register.
                    InsertEntry(cache, code, reg);
                } else {
                    {
                        std::lock_guard<platform::CriticalSection> usage(cache.m_csUsage);
                        // Unload waits for the count to reach zero, and the one use left is this
                        // finder's own; without the reset the thread would wait for itself.
                        cache.m_mapUsage[reg].m_nUses = 0;
                    }
                    cache.Unload(reg, false);
                    // Cleared so that the handler below does not delete the register a second time
                    // if storing the null entry throws.
                    reg = nullptr;
                    InsertEntry(cache, code, nullptr);
                }
            } catch (...) {
                // The constructor throws with the creation lock still held, the load after it was
                // released; both end up here.
                if (creation.owns_lock()) creation.unlock();
                if (reg) {
                    {
                        std::lock_guard<platform::CriticalSection> usage(cache.m_csUsage);
                        // The register was not published, so no other thread can have got it from
                        // a lookup. Dropping its usage entry and deleting it directly is enough,
                        // without the wait in Unload.
                        cache.m_mapUsage.erase(reg);
                    }
                    delete reg;
                }
                InsertEntry(cache, code, nullptr);
                EraseLoadSize(code);
                // The error is passed on only once: the null entry is already stored, so the next
                // call for this code returns null without throwing.
                if (passErrors) throw;
                return nullptr;
            }
            // Must come after InsertEntry. In the reverse order a waiting thread could find
            // neither the load size nor the entry and load the type again.
            EraseLoadSize(code);
            return reg;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- the cache

TGlobalRegisterCache& GetGlobalRegisterCache() {
    static TGlobalRegisterCache cache;
    return cache;
}

TGlobalRegisterCache::~TGlobalRegisterCache() {
    for (auto& [code, reg] : m_mapRegisters) delete reg;
}

// While all registers are kept the answer is true without looking at m_mapUsage. Otherwise a
// missing entry means that Unload has already passed its wait, and the register must not be handed
// out.
bool TGlobalRegisterCache::AddUse(TGlobalRegister* reg) {
    if (KeepsAllLoaded()) return true;
    std::lock_guard<platform::CriticalSection> lock(m_csUsage);
    const auto it = m_mapUsage.find(reg);
    if (it == m_mapUsage.end()) return false;
    ++it->second.m_nUses;
    return true;
}

void TGlobalRegisterCache::Release(TGlobalRegister* reg, bool force) {
    if (KeepsAllLoaded() && !force) return;
    std::lock_guard<platform::CriticalSection> lock(m_csUsage);
    const auto it = m_mapUsage.find(reg);
    if (it == m_mapUsage.end()) return;
    --it->second.m_nUses;
    // The tick records when a use ended, not when it began. A register never released with
    // counting on keeps tick 0 and sorts as the oldest in CollectUnloadCandidates.
    it->second.m_nLastAccessTick = platform::GetTickCount64();
}

// Calls must come in pairs. The counter covers all types together, so two types in work keep every
// register loaded until both have ended; an unmatched end cannot push it below zero.
void TGlobalRegisterCache::MarkTypeInWork(const std::string& type, bool begin) {
    std::lock_guard<platform::CriticalSection> lock(g_csTypesInWork);
    if (begin) {
        m_nKeepAllLoaded.fetch_add(1);
        ++m_mapTypesInWork[type];
    } else {
        if (m_nKeepAllLoaded.load() > 0) m_nKeepAllLoaded.fetch_sub(1);
        const auto it = m_mapTypesInWork.find(type);
        if (it != m_mapTypesInWork.end() && --it->second <= 0) m_mapTypesInWork.erase(it);
    }
}

void TGlobalRegisterCache::Unload(TGlobalRegister* reg, bool force) {
    // Decided once, before the loop. A caller that waits must not hold a counted use of the
    // register itself, or the loop never ends.
    const bool wait = !(KeepsAllLoaded() && !force);
    for (;;) {
        {
            std::lock_guard<platform::CriticalSection> lock(m_csUsage);
            const auto it = m_mapUsage.find(reg);
            if (!wait || it == m_mapUsage.end() || it->second.m_nUses <= 0) {
                // Erased under the same lock as the test of the count, so no AddUse can succeed
                // between the two.
                if (it != m_mapUsage.end()) m_mapUsage.erase(it);
                break;
            }
        }
        // Reached with m_csUsage released, since the holder needs that lock in Release to end its
        // use.
        platform::YieldThread();
    }
    // Forget the entry before the register goes, so that no lookup can reach
    // a freed address (or a new register that reuses it).
    {
        std::lock_guard<platform::CriticalSection> lock(m_csRegisters);
        // Searched by pointer because the code is not passed in. A register whose load failed was
        // never entered, and the loop then removes nothing.
        for (auto it = m_mapRegisters.begin(); it != m_mapRegisters.end(); ++it)
            if (it->second == reg) {
                m_mapRegisters.erase(it);
                break;
            }
    }
    delete reg;
}

void TGlobalRegisterCache::UnloadAll(bool bIdleOnly) {
    std::unique_lock<platform::CriticalSection> creation(g_csRegisterCreation, std::defer_lock);
    for (;;) {
        bool loading;
        {
            std::lock_guard<platform::CriticalSection> sizes(g_csRegisterLoadSizes);
            loading = !g_mapRegisterLoadSizes.empty();
        }
        if (!loading) {
            creation.lock();
            std::lock_guard<platform::CriticalSection> sizes(g_csRegisterLoadSizes);
            // Tested again because a load may have begun between the first look and taking the
            // creation lock. The break leaves that lock held until the function returns.
            if (g_mapRegisterLoadSizes.empty()) break;
            creation.unlock();
        }
        platform::YieldThread();
    }
    const bool keepAll = KeepsAllLoaded();
    std::lock_guard<platform::CriticalSection> lock(m_csRegisters);
    std::lock_guard<platform::CriticalSection> usage(m_csUsage);
    for (auto it = m_mapRegisters.begin(); it != m_mapRegisters.end();) {
        TGlobalRegister* reg = it->second;
        if (!reg) {
            // Failed entries are what stops a retry, so dropping them lets those types be loaded
            // again.
            it = bIdleOnly ? std::next(it) : m_mapRegisters.erase(it);
            continue;
        }
        const auto u = m_mapUsage.find(reg);
        // Another problem's search may hold it: only uncounted uses (all
        // registers kept for a generation) let it go while held.
        if (!keepAll && u != m_mapUsage.end() && u->second.m_nUses > 0) {
            ++it;
            continue;
        }
        if (u != m_mapUsage.end()) m_mapUsage.erase(u);
        it = m_mapRegisters.erase(it);
        delete reg;
    }
}

// Takes no lock itself: the caller must hold m_csRegisters and g_csRegisterLoadSizes. The load
// size of `code` is left out so that a reservation does not count its own request twice.
uint64_t TGlobalRegisterCache::GetMemoryInUse(uint64_t code) {
    uint64_t used = 0;
    for (const auto& [c, reg] : m_mapRegisters)
        if (reg) used += reg->GetMemorySize();
    for (const auto& [c, bytes] : g_mapRegisterLoadSizes)
        if (c != code) used += bytes;
    return used;
}

void TGlobalRegisterCache::CollectUnloadCandidates(std::map<uint64_t, std::vector<TUnloadCandidate>>& out) {
    std::lock_guard<platform::CriticalSection> lock(m_csRegisters);
    std::lock_guard<platform::CriticalSection> usage(m_csUsage);
    out.clear();
    for (const auto& [code, reg] : m_mapRegisters) {
        if (!reg) continue;  // a failed load holds nothing
        const auto u = m_mapUsage.find(reg);
        const TRegisterUsage use = u != m_mapUsage.end() ? u->second : TRegisterUsage{};
        out[use.m_nLastAccessTick].push_back(TUnloadCandidate{reg, code, reg->GetMemorySize(), use.m_nUses});
    }
}

bool TGlobalRegisterCache::HasPlainRegisterInMemory(uint64_t code) {
    std::lock_guard<platform::CriticalSection> lock(m_csRegisters);
    const auto it = m_mapRegisters.find(code);
    if (it == m_mapRegisters.end() || !it->second) return false;
    const TGlobalRegister& reg = *it->second;
    return reg.IsLoaded() && !reg.IsReadFromDisk() && reg.m_byStorageKind == 0;
}

// Null stands both for a type not cached and for one whose load failed. As no use is taken, the
// pointer holds only as long as nothing unloads the register.
TGlobalRegister* TGlobalRegisterCache::FindLoaded(uint64_t code) {
    std::lock_guard<platform::CriticalSection> lock(m_csRegisters);
    const auto it = m_mapRegisters.find(code);
    return it == m_mapRegisters.end() ? nullptr : it->second;
}

void TGlobalRegisterCache::GetRegisterDetails(std::map<std::string, TRegisterDetails>& out) {
    std::lock_guard<platform::CriticalSection> lock(m_csRegisters);
    std::lock_guard<platform::CriticalSection> usage(m_csUsage);
    out.clear();
    for (const auto& [code, reg] : m_mapRegisters) {
        TRegisterDetails d;
        d.m_pRegister = reg;
        if (reg) {
            d.m_nMemory = int64_t(reg->GetMemorySize());
            const auto u = m_mapUsage.find(reg);
            if (u != m_mapUsage.end()) {
                d.m_nUses = u->second.m_nUses;
                d.m_nLastAccessTick = u->second.m_nLastAccessTick;
            }
        }
        // A custom type's code names no letters: its register holds the name.
        out.emplace(reg && reg->IsCustomType() ? reg->m_strType : PositionTypeNameOfCode(code), d);
    }
}

TGlobalRegisterAccessGuard::~TGlobalRegisterAccessGuard() {
    // A null register is allowed, so a finder's result can go into a guard untested.
    if (m_pRegister) GetGlobalRegisterCache().Release(m_pRegister, false);
}

// ---------------------------------------------------------------- finders

TGlobalRegister* FindGlobalRegister(TChessboard& board) { return FindRegister(board, TFinder::Plain); }
TGlobalRegister* FindGlobalRegisterForSearch(TChessboard& board) { return FindRegister(board, TFinder::ForSearch); }
TGlobalRegister* FindGlobalRegisterAtAnyPly(TChessboard& board) { return FindRegister(board, TFinder::AtAnyPly); }
TGlobalRegister* FindGlobalRegisterByMaterial(TChessboard& board) { return FindRegister(board, TFinder::ByMaterial); }
TGlobalRegister* FindGlobalRegisterByMaterialUnguarded(TChessboard& board) {
    return FindRegister(board, TFinder::ByMaterialUnguarded);
}

TGlobalRegister* FindLoadedPositionType(const TChessboard& board) {
    const uint64_t code = GetMaterialCode(board);
    return code == 0 ? nullptr : GetGlobalRegisterCache().FindLoaded(code);
}

void UnloadGlobalRegisterOfBoard(TChessboard& board) {
    TGlobalRegisterCache& cache = GetGlobalRegisterCache();
    TSquareList S, C;
    S.Clear();
    C.Clear();
    const uint64_t code = GetPosTypeCode(board, S, C);
    // Unload locks m_csRegisters again on this thread, so the lock has to be reentrant. The caller
    // must have ended its own use first, and lookups by other threads wait until the register is
    // gone.
    std::lock_guard<platform::CriticalSection> lock(cache.m_csRegisters);
    const auto it = cache.m_mapRegisters.find(code);
    if (it == cache.m_mapRegisters.end()) return;
    if (it->second)
        cache.Unload(it->second, false);
    else
        cache.m_mapRegisters.erase(it);
}

// ---------------------------------------------------------------- memory

uint64_t RegisterLoadBudget() {
    const uint64_t total = platform::GetTotalPhysicalMemory();
    // Dividing first keeps the product from overflowing. Three quarters of a 64-bit value can
    // exceed INT64_MAX and is capped, while half of one always fits. With 16 GB the budget is 12
    // GB here and 8 GB below.
    if (GetGlobalRegisterCache().KeepsAllLoaded()) return std::min<uint64_t>(total / 4 * 3, uint64_t(INT64_MAX));
    return total / 2;
}

bool ReserveRegisterMemory(uint64_t s, uint64_t code) {
    TGlobalRegisterCache& cache = GetGlobalRegisterCache();
    const uint64_t limit = GetGlobalRegisterSettings().PrecalcBudgetBytes();
    const bool generating = cache.KeepsAllLoaded();
    // A request that reaches the limit is refused before anything is unloaded for it.
    if (s >= limit) {
        if (generating) ShowQuotaWarning();
        return false;
    }
    bool ok = false;
    {
        std::lock_guard<platform::CriticalSection> lock(cache.m_csRegisters);
        uint64_t used;
        {
            std::lock_guard<platform::CriticalSection> sizes(g_csRegisterLoadSizes);
            // Stored before the sum, so that reservations for other codes count this request from
            // now on. It stays after a refusal too, until FindRegister erases it.
            g_mapRegisterLoadSizes[code] = s;
            used = cache.GetMemoryInUse(code);
        }
        // Signed, because the memory in use may exceed the limit. With limit 1000, used 900 and s
        // 200, free is 100 and the request does not fit yet.
        int64_t free = int64_t(limit) - int64_t(used);
        if (free >= int64_t(s)) return true;
        const uint64_t W = platform::GetProcessMemoryUsed();
        // Counted memory that is not resident frees as the system sees fit.
        if (W < used) {
            // Charges the mean of the counted and the resident memory. With used 900 and W 500
            // that is 700, so free becomes 300 and a request for 200 passes without unloading.
            free = int64_t(limit) - int64_t((used + W) / 2);
            if (free >= int64_t(s)) return true;
        }
        int64_t need = int64_t(s) - free;
        std::set<TGlobalRegister*> unloaded;
        // Each pass collects the candidates afresh, since a register in use during one pass may be
        // idle in the next. m_csRegisters stays held throughout, so LookUp cannot take a new use
        // between the test and the unload.
        for (int walk = 0; walk < 3 && !ok; ++walk) {
            std::map<uint64_t, std::vector<TUnloadCandidate>> candidates;
            cache.CollectUnloadCandidates(candidates);
            for (auto& [tick, group] : candidates) {
                for (TUnloadCandidate& c : group) {
                    if (unloaded.count(c.m_pRegister)) continue;
                    int32_t uses;
                    {
                        std::lock_guard<platform::CriticalSection> usage(cache.m_csUsage);
                        const auto u = cache.m_mapUsage.find(c.m_pRegister);
                        uses = u != cache.m_mapUsage.end() ? u->second.m_nUses : 0;
                    }
                    if (uses != 0) continue;
                    {
                        std::lock_guard<platform::CriticalSection> sizes(g_csRegisterLoadSizes);
                        // A code still marked as loading is passed over: its register may be
                        // published while the loading thread has not finished with it.
                        if (g_mapRegisterLoadSizes.count(c.m_nCode)) continue;
                    }
                    unloaded.insert(c.m_pRegister);
                    cache.Unload(c.m_pRegister, false);
                    // With need 100, unloading 60 and then 50 bytes leaves 40 and then -10, which
                    // ends the search.
                    need -= int64_t(c.m_nMemorySize);
                    if (need <= 0) {
                        ok = true;
                        break;
                    }
                }
                if (ok) break;
            }
        }
    }
    // Comes after the block so that m_csRegisters is free while the message is shown. What was
    // unloaded stays unloaded even when the request is refused.
    if (!ok && generating) ShowQuotaWarning();
    return ok;
}
