// Memory budget and cleanup of the temporary register, its diagnostic log and
// the store protocol.
//
// Lock order: the program-wide cleanup lock -> (the register locks that the
// removals and the auto-save take, see temporary_register.h) -> a register's
// log section, which is taken last: nothing is locked while it is held.
//
// Budget of concurrent solves: every problem's register takes its item limit
// from the whole budget (SetMemoryLimit), so N problems solved at once may
// hold up to N budgets. The cleanup lock is program-wide, so their cleanups
// run one at a time; a solve that finds another cleanup running stores anyway
// and tries again at its next store. A driver that solves several problems at
// once divides the budget by calling SetMemoryLimit(budget / N, physical) on
// each register.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/clock.h"
#include "platform/file_utils.h"
#include "platform/paths.h"
#include "platform/spin_lock.h"
#include "platform/system_info.h"
#include "stores/registers/auto_save.h"
#include "stores/registers/temporary_register.h"

TRegisterSettings& GetRegisterSettings() {
    static TRegisterSettings s;
    return s;
}

const char* RegisterText(const TRegisterText& text) {
    switch (GetRegisterSettings().m_nLanguageId.load()) {
        case 0: return text.m_szPolish;
        case 2: return text.m_szUkrainian;
        default: return text.m_szEnglish;
    }
}

uint32_t ChooseTempRegBucketCount(uint16_t plies, uint64_t budgetMB) {
    if (plies < 15) return 0x4000;
    if (plies < 23 || budgetMB <= 8192) return 0x80000;
    return 0x400000;
}

namespace {
// One cleanup at a time in the whole program. The flag is taken by exchange
// before the lock, so two threads cannot both see it clear and then run two
// cleanups one after the other.
platform::CriticalSection g_CleanupLock;
std::atomic<bool> g_bCleanupRunning{false};

// Whether memory can still be had. Linux overcommits, so a 1 KiB malloc
// always succeeds: also ask what the system (and the cgroup) still has.
bool MemoryIsAvailable() {
    void* p = std::malloc(1024);
    if (!p) return false;
    std::free(p);
    return platform::GetAvailablePhysicalMemory() >= (16u << 20);
}

struct TRunningFlagScope {
    ~TRunningFlagScope() { g_bCleanupRunning.store(false); }
};
}  // namespace

bool IsRegisterCleanupRunning() { return g_bCleanupRunning.load(); }

void TAggregatedTemporaryChessboardRegister::WriteRegisterInfoLog(const char* text, int a, int b) {
    std::lock_guard<platform::CriticalSection> section(m_LogSection);
    if (!GetRegisterSettings().m_bRegisterInfoLog.load()) return;
    // Appended line by line, so it is not written through the atomic writer:
    // a cut-off line in a diagnostic log loses nothing else.
    const std::filesystem::path path = platform::ResolveProgramPath(".\\registerInfo.log");
    std::FILE* f = platform::OpenRegularFileForAppend(path);
    if (!f) return;
    std::fprintf(f, "%s, msg params: %d, %d\n", text, a, b);
    std::fprintf(f, "\t\t\tElementsIn= %d, DoubtfulElementsIn=%d\n", int(m_nElementsIn.load()), int(GetDoubtfulElementsIn()));
    std::fclose(f);
}

bool TAggregatedTemporaryChessboardRegister::RunStoreProtocol() {
    const uint32_t limit = m_nItemLimit.load();
    if (limit == 0 || GetElementsIn() < limit) return true;
    TAggregatedTemporaryChessboardRegister* owner = m_pOwnerRegister ? m_pOwnerRegister : this;
    if (!owner->EmptySomeDataWhenRegisterFull(false)) return true;  // another cleanup runs: store anyway
    // The limit is read again: the budget may have been changed while the
    // cleanup ran.
    return GetElementsIn() < m_nItemLimit.load();
}

bool TAggregatedTemporaryChessboardRegister::EmptySomeDataWhenRegisterFull(bool forMemoryShortage) {
    WriteRegisterInfoLog("EmptySomeDataWhenRegisterFull started", forMemoryShortage ? 1 : 0, 0);
    if (g_bCleanupRunning.exchange(true)) return false;
    TRunningFlagScope flag;
    std::lock_guard<platform::CriticalSection> cleanupLock(g_CleanupLock);

    const uint32_t T = forMemoryShortage ? 0x40000 : 0x1000;
    auto freeRoom = [this]() -> uint32_t {
        const uint32_t limit = m_nItemLimit.load(), in = GetElementsIn();
        return in >= limit ? 0 : limit - in;
    };
    const uint64_t now = platform::GetTickCount64();
    // At most one cleanup per 64 ms. The tick is not moved by a skipped call:
    // a search stores far more often than every 64 ms, and a tick moved by
    // every refused store would never let the next cleanup run, so a full
    // register would stop storing for the rest of the run.
    if (now - m_nLastCleanupTick.load() <= 64) return true;
    if (forMemoryShortage && freeRoom() >= m_nItemLimit.load() / 4) return true;

    // Periodic auto-save, before anything is removed.
    const TRegisterSettings& settings = GetRegisterSettings();
    const TRegisterServices& services = GetRegisterServices();
    if (m_pOwnerProblem && settings.m_nAutoSaveMB.load() != 0 && settings.GetAutoSavePeriodMs() != 0) {
        auto isSolved = services.m_pfnIsBeingSolved.load();
        auto getInfo = services.m_pfnGetAutoSaveProblemInfo.load();
        if (isSolved && getInfo && isSolved(m_pOwnerProblem) && now - m_nLastAutoSaveTick.load() > settings.GetAutoSavePeriodMs()) {
            TAutoSaveProblemInfo info;
            if (getInfo(m_pOwnerProblem, &info)) AutoSaveTemporaryRegister(*this, info);
            m_nLastAutoSaveTick.store(platform::GetTickCount64());
        }
    }

    const uint32_t start = GetElementsIn();
    uint64_t removed = RemoveAllDoubtful();
    bool enough = removed > T;
    if (!enough && m_bKeepShortResults.load()) {
        removed += RemoveNMovers(3);
        enough = removed > 0x1000;
        if (removed < m_nItemLimit.load() / 3) {
            // Too few short records to be worth keeping: stop storing them.
            m_bKeepShortResults.store(0);
            CSharedSpinLockSharedGuard lock(m_Lock);
            for (auto& [key, sub] : m_mapSubRegisters) sub->m_bKeepShortResults.store(0);
        }
    }
    int k = 5;
    if (m_shLastNMoverLevel.load() > 6) k = m_shLastNMoverLevel.load() - 2;
    for (;;) {
        if (enough && GetElementsIn() < start && MemoryIsAvailable()) {
            WriteRegisterInfoLog("EmptySomeDataWhenRegisterFull complete", 0, 0);
            break;
        }
        const bool stopping = IsStopping();
        if (!stopping) {
            removed += RemoveNMovers(uint16_t(k));
            removed += RemoveNMovers(uint16_t(k - 1));
            const uint64_t L = m_nItemLimit.load();
            if (removed > (forMemoryShortage ? std::max<uint64_t>(L / 12, 0x80000) : std::max<uint64_t>(L / 25, 0x1000))) enough = true;
            m_shLastNMoverLevel.store(int16_t(k));
            if (freeRoom() >= L / 5) enough = true;
        }
        if (stopping || k >= 255) {
            if (!stopping) WriteRegisterInfoLog("!!!! EmptySomeDataWhenRegisterFull failed.", 0, 0);
            WriteRegisterInfoLog("EmptySomeDataWhenRegisterFull complete", 0, 0);
            break;
        }
        k += 2;
    }
    m_nLastCleanupTick.store(platform::GetTickCount64());
    return true;
}
