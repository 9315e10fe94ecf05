/*
 * Coordinates the threads of one solving run. A stored move list is filled and searched through
 * atomics alone. The run state and the thread it addresses form a pair that is read and changed
 * under one spin flag, together with the recorded skip request; the methods differ mainly in which
 * pending state they refuse to overwrite. Worker ids and their split origins are kept under a
 * second flag.
 */
#include "engine/run/run.h"

#include <algorithm>

#include "platform/spin_lock.h"
#include "platform/system_info.h"

namespace {

// Holds a spin flag for one scope.
class TFlagGuard {
public:
    // No method here calls another one while holding the flag; keep it so, since a nested guard on
    // the same flag would wait for itself.
    explicit TFlagGuard(std::atomic<uint8_t>& flag) : m_flag(flag) { platform::SpinLockByte(m_flag); }
    ~TFlagGuard() { platform::SpinUnlockByte(m_flag); }
    TFlagGuard(const TFlagGuard&) = delete;
    TFlagGuard& operator=(const TFlagGuard&) = delete;

private:
    std::atomic<uint8_t>& m_flag;
};

}  // namespace

// ------------------------------------------------------------ key moves

void TStoredMoveList::Add(const TMove& move) {
    const uint16_t slot = m_shReserved.fetch_add(1, std::memory_order_acq_rel);
    // A full list drops the move silently, and the published count is not raised for it.
    if (slot >= kCapacity) return;
    m_aMoves[slot].store(move.AsUInt32(), std::memory_order_relaxed);
    m_shPublished.fetch_add(1, std::memory_order_release);
}

bool TStoredMoveList::Contains(const TMove& move) const {
    // The cap keeps the loop inside the array.
    const unsigned published = std::min<unsigned>(m_shPublished.load(std::memory_order_acquire), kCapacity);
    for (unsigned i = 0; i < published; ++i)
        if (TMove::IsSameMove(TMove::FromUInt32(m_aMoves[i].load(std::memory_order_relaxed)), move)) return true;
    return false;
}

// ------------------------------------------------------------ run state

void TSolveRun::LockRunState() { platform::SpinLockByte(m_byRunStateLock); }
void TSolveRun::UnlockRunState() { platform::SpinUnlockByte(m_byRunStateLock); }

uint8_t TSolveRun::RunStateLocked(int16_t* thread) const {
    TFlagGuard guard(m_byRunStateLock);
    *thread = m_shRunStateThread.load(std::memory_order_relaxed);
    return m_byRunState.load(std::memory_order_relaxed);
}

bool TSolveRun::SetRunState(uint8_t state, int16_t thread) {
    TFlagGuard guard(m_byRunStateLock);
    // Anything above a skip stays, so a pending stop cannot be replaced through this method.
    if (m_byRunState.load(std::memory_order_relaxed) > RUNSTATE_SKIP) return false;
    m_shRunStateThread.store(thread, std::memory_order_release);  // thread first: readers test state
    m_byRunState.store(state, std::memory_order_release);
    return true;
}

bool TSolveRun::RequestRunState(uint8_t state, int16_t thread) {
    TFlagGuard guard(m_byRunStateLock);
    const uint8_t current = m_byRunState.load(std::memory_order_relaxed);
    const int16_t currentThread = m_shRunStateThread.load(std::memory_order_relaxed);
    // A request never lowers the state. At equal state it may only repeat the addressee or widen
    // it to all threads: with a stop pending for worker 300, a stop for 301 is refused and one for
    // all is accepted. A stop for all is likewise not narrowed to one worker.
    if (current > state) return false;
    if (current == state && thread != RUNSTATE_ALL_THREADS && thread != currentThread) return false;
    m_shRunStateThread.store(thread, std::memory_order_release);
    m_byRunState.store(state, std::memory_order_release);
    return true;
}

bool TSolveRun::IsStopRequestedFor(int16_t worker) const {
    TFlagGuard guard(m_byRunStateLock);
    if (m_byRunState.load(std::memory_order_relaxed) <= RUNSTATE_SKIP) return false;
    const int16_t t = m_shRunStateThread.load(std::memory_order_relaxed);
    return t == RUNSTATE_ALL_THREADS || t == worker;
}

bool TSolveRun::PassStopTo(int16_t worker) {
    TFlagGuard guard(m_byRunStateLock);
    // Only a stop for all threads is protected; any lesser state, or a stop meant for another
    // worker, is overwritten.
    if (m_byRunState.load(std::memory_order_relaxed) >= RUNSTATE_STOP &&
        m_shRunStateThread.load(std::memory_order_relaxed) == RUNSTATE_ALL_THREADS)
        return false;
    m_shRunStateThread.store(worker, std::memory_order_release);
    m_byRunState.store(RUNSTATE_STOP, std::memory_order_release);
    return true;
}

// Changes the addressee alone and leaves the state as it is; a request to all threads is not
// narrowed.
void TSolveRun::ReturnStopTo(int16_t worker) {
    TFlagGuard guard(m_byRunStateLock);
    if (m_shRunStateThread.load(std::memory_order_relaxed) != RUNSTATE_ALL_THREADS)
        m_shRunStateThread.store(worker, std::memory_order_release);
}

bool TSolveRun::LowerStopOf(int16_t worker) {
    TFlagGuard guard(m_byRunStateLock);
    // Both the state and the addressee must match, so a worker cannot lower a stop meant for
    // another thread or for all.
    if (m_byRunState.load(std::memory_order_relaxed) != RUNSTATE_STOP ||
        m_shRunStateThread.load(std::memory_order_relaxed) != worker)
        return false;
    m_byRunState.store(RUNSTATE_RUN, std::memory_order_release);
    return true;
}

void TSolveRun::ClearRunState() {
    TFlagGuard guard(m_byRunStateLock);
    // A stop for all threads survives the clearing; other states go back to running.
    if (m_byRunState.load(std::memory_order_relaxed) == RUNSTATE_STOP &&
        m_shRunStateThread.load(std::memory_order_relaxed) == RUNSTATE_ALL_THREADS)
        return;
    m_byRunState.store(RUNSTATE_RUN, std::memory_order_release);
}

void TSolveRun::PauseThreads(int16_t thread) {
    TFlagGuard guard(m_byRunStateLock);
    if (m_byRunState.load(std::memory_order_relaxed) >= RUNSTATE_STOP) return;
    m_shRunStateThread.store(thread, std::memory_order_release);  // thread first: readers test state
    m_byRunState.store(RUNSTATE_PAUSE, std::memory_order_release);
}

void TSolveRun::ResumeFromPause() {
    TFlagGuard guard(m_byRunStateLock);
    // A skip or stop that replaced the pause in the meantime is left alone.
    if (m_byRunState.load(std::memory_order_relaxed) == RUNSTATE_PAUSE)
        m_byRunState.store(RUNSTATE_RUN, std::memory_order_release);
}

TReorderRequest TSolveRun::ReorderRequest() const {
    TReorderRequest r;
    {
        TFlagGuard guard(m_byRunStateLock);
        r.m_shReorderLevel = static_cast<int16_t>(m_shReorderLevel);
        r.m_byReorderMode = m_byReorderMode;
        r.m_byReorderCount = m_byReorderCount;
        r.m_nReorderMove = m_nReorderMove;
        r.m_byPrevRunState = m_byPrevRunState;
        r.m_shPrevRunStateThread = m_shPrevRunStateThread;
    }
    // Called after the flag is released, so the hook can change the run state without waiting on
    // itself; the copy being returned is not affected.
    if (m_pfnAfterReorderRead != nullptr) m_pfnAfterReorderRead(*this);
    return r;
}

bool TSolveRun::RestoreAfterServedSkip(int16_t level, uint8_t prevState, int16_t prevThread) {
    TFlagGuard guard(m_byRunStateLock);
    const uint8_t state = m_byRunState.load(std::memory_order_relaxed);
    // False means a stop is pending; the true below does not promise that anything was restored.
    if (state > RUNSTATE_SKIP) return false;
    // Running again with the same request recorded: a stop for another
    // thread replaced the request and was lowered since; the state the
    // request saved comes back all the same.
    const bool pending = state == RUNSTATE_SKIP || state == RUNSTATE_RUN;
    // Level, saved state and saved thread together identify the request. If a skip for level 4 has
    // replaced the served one for level 6, the levels differ and the newer skip stays pending.
    if (pending && static_cast<int16_t>(m_shReorderLevel) == level && m_byPrevRunState == prevState &&
        m_shPrevRunStateThread == prevThread) {
        m_shRunStateThread.store(prevThread, std::memory_order_release);
        m_byRunState.store(prevState, std::memory_order_release);
    }
    return true;
}

// Overrides whatever is pending, with no condition.
void TSolveRun::StopAllThreads() {
    TFlagGuard guard(m_byRunStateLock);
    m_shRunStateThread.store(RUNSTATE_ALL_THREADS, std::memory_order_release);
    m_byRunState.store(RUNSTATE_STOP, std::memory_order_release);
}

bool TSolveRun::SkipAnalysedMove(int16_t thread, uint16_t level, uint8_t mode, const TMove& target, uint8_t count) {
    TFlagGuard guard(m_byRunStateLock);
    // A pending stop is never replaced by a skip.
    if (m_byRunState.load(std::memory_order_relaxed) > RUNSTATE_SKIP) return false;
    // Saved before the stores below overwrite them; RestoreAfterServedSkip puts these values back.
    m_byPrevRunState = m_byRunState.load(std::memory_order_relaxed);
    m_shPrevRunStateThread = m_shRunStateThread.load(std::memory_order_relaxed);
    m_shRunStateThread.store(thread, std::memory_order_release);
    m_shReorderLevel = level;
    m_byRunState.store(RUNSTATE_SKIP, std::memory_order_release);
    m_byReorderMode = mode;
    // A nonzero count takes the place of the target move, which is then recorded as all zeros.
    m_nReorderMove = count == 0 ? target : TMove{0, 0, 0, 0};
    m_byReorderCount = count;
    return true;
}

// ------------------------------------------------------------ worker ids

int16_t TSolveRun::AllocateWorkerId(int16_t parent, uint16_t splitPlies) {
    // Computed once: 16 logical processors give max(24, 256) = 256, and 200 give 300.
    static const int32_t base = [] {
        const int32_t logical = static_cast<int32_t>(platform::GetLogicalProcessorCount());
        return std::max<int32_t>(logical + logical / 2, 256);
    }();
    TFlagGuard guard(m_byWorkerIdsLock);
    int32_t id = base;
    // Finds the lowest free id by walking the sorted set until a gap: with 256, 257 and 259 in
    // use, the result is 258.
    for (auto it = m_setWorkerIds.lower_bound(static_cast<int16_t>(base)); it != m_setWorkerIds.end() && *it == id;
         ++it)
        ++id;
    // When ids run out, -1 is returned and nothing is recorded.
    if (id >= INT16_MAX) return -1;
    const int16_t result = static_cast<int16_t>(id);
    m_setWorkerIds.insert(result);
    m_mapWorkerOrigins[result] = TWorkerOrigin{parent, splitPlies};
    return result;
}

void TSolveRun::ReleaseWorkerId(int16_t id) {
    TFlagGuard guard(m_byWorkerIdsLock);
    m_setWorkerIds.erase(id);
    // From here on, an ancestry walk that reaches this id ends there.
    m_mapWorkerOrigins.erase(id);
}

bool TSolveRun::IsWorkerInSubtree(int16_t worker, int16_t ancestor, uint16_t pliesLeft) const {
    TFlagGuard guard(m_byWorkerIdsLock);
    // Up the chain of splitting threads; every step is a live id, so the walk
    // ends within the number of ids.
    for (size_t steps = 0; steps <= m_mapWorkerOrigins.size(); ++steps) {
        const auto it = m_mapWorkerOrigins.find(worker);
        if (it == m_mapWorkerOrigins.end()) break;
        // The split compared is that of the ancestor's direct child on the chain. If 300 split
        // from 256 at 8 plies and 256 from 0 at 12, asking about 300 under 0 compares 12: false
        // for pliesLeft 10, true for 12.
        if (it->second.m_shParent == ancestor) return it->second.m_shSplitPlies <= pliesLeft;
        worker = it->second.m_shParent;
    }
    // Reached when the chain ends at an id without an origin before meeting the ancestor.
    return false;
}
