#pragma once
// TSolveRun: what the search threads, the window and the driver share while
// a problem is solved: the run-state protocol, the position counters, the
// worker ids of the thread splits and the report of the key moves found.
// The problem record owns one and hands it to the search, so the search
// keeps this state without knowing the record.
//
// Locks: the run-state spin flag (m_byRunStateLock) is a leaf lock: nothing
// else is taken while it is held. The worker-id flag is a leaf lock too.
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <set>

#include "engine/predicates/chessboard.h"
#include "engine/run/search_context.h"

struct TRunProblemFields;  // engine/run/run_problem_fields.h

// Run-state values (m_byRunState).
enum : uint8_t {
    RUNSTATE_RUN = 0,
    RUNSTATE_PAUSE = 1,
    RUNSTATE_SKIP = 2,  // skip or reorder the analysed move
    RUNSTATE_STOP = 3,
};
inline constexpr int16_t RUNSTATE_ALL_THREADS = -1;

// A skip/reorder request as it was posted, read under the run-state flag:
// the level below which nodes give up, how the abandoned move is moved,
// where to go on, and the run state to put back once the request is served.
struct TReorderRequest {
    int16_t m_shReorderLevel = 0;
    uint8_t m_byReorderMode = 0;  // 0 none, 1 swap with the next, 2 move to the end
    uint8_t m_byReorderCount = 1;
    TMove m_nReorderMove{};
    uint8_t m_byPrevRunState = 0;
    int16_t m_shPrevRunStateThread = 0;
};

// The report of the key moves found so far (alias m_pKeyMovesToStop), which
// the search nodes read without a lock: a move's slot is written before the
// published count takes it in. Moves beyond the capacity are not reported.
struct TStoredMoveList {
    static constexpr unsigned kCapacity = 256;
    std::atomic<uint16_t> m_shReserved{0};
    std::atomic<uint16_t> m_shPublished{0};
    std::array<std::atomic<uint32_t>, kCapacity> m_aMoves{};

    // One writer at a time (the key-move adder holds its owner's lock).
    void Add(const TMove& move);
    // Among the published moves (same from, to and promotion kind).
    bool Contains(const TMove& move) const;
};

class TSolveRun {
public:
    TSolveRun() = default;
    TSolveRun(const TSolveRun&) = delete;
    TSolveRun& operator=(const TSolveRun&) = delete;

    // ---------------------------------------------------------- run state
    void LockRunState();
    void UnlockRunState();
    // Unlocked quick reads (the fields are atomic).
    uint8_t RunState() const { return m_byRunState.load(std::memory_order_acquire); }
    int16_t RunStateThread() const { return m_shRunStateThread.load(std::memory_order_acquire); }
    // The state with its thread, both read under the spin flag.
    uint8_t RunStateLocked(int16_t* thread) const;
    // Refused (false) while a skip request or a stop is pending (state > 2).
    bool SetRunState(uint8_t state, int16_t thread);
    // Never lowers: refused when the state is higher, or equal and aimed at
    // another single thread.
    bool RequestRunState(uint8_t state, int16_t thread);
    // A stop (state > 2) for all threads or for `worker`.
    bool IsStopRequestedFor(int16_t worker) const;
    // Aims a stop at `worker`, unless a stop for all threads is pending.
    bool PassStopTo(int16_t worker);
    // Re-aims the pending state at `worker` unless it is meant for all.
    void ReturnStopTo(int16_t worker);
    // A stop aimed at `worker` alone goes back to running (a worker lowers
    // only the stop it raised for itself); any other state stays. True when
    // lowered.
    bool LowerStopOf(int16_t worker);
    // Back to running, unless a stop for all threads is pending.
    void ClearRunState();
    void StopAllThreads();
    // The user's pause (of every thread, or of one worker) and resume: a
    // pause never replaces a pending stop; a resume lowers only a pause.
    void PauseThreads(int16_t thread);
    void ResumeFromPause();
    // The pending skip/reorder request, read under the spin flag.
    TReorderRequest ReorderRequest() const;
    // After a node served the skip request whose level and saved state it
    // read: puts the saved state back, but only while that request is still
    // the pending one (a pause or another request posted meanwhile stays;
    // a stop for another thread that replaced it and was lowered is no
    // obstacle). The check and the restore hold the flag once, so that a
    // pause given meanwhile is not lost. False while a stop is pending (the
    // caller waits or gives up).
    bool RestoreAfterServedSkip(int16_t level, uint8_t prevState, int16_t prevThread);
    bool RestoreAfterServedSkip(const TReorderRequest& served) {
        return RestoreAfterServedSkip(served.m_shReorderLevel, served.m_byPrevRunState, served.m_shPrevRunStateThread);
    }
    // Posts a skip/reorder request (state 2) for `thread` at `level`; the
    // previous state is kept for the node that serves it.
    bool SkipAnalysedMove(int16_t thread, uint16_t level, uint8_t mode, const TMove& target, uint8_t count);

    // ---------------------------------------------------------- worker ids
    // A worker id no live split worker of this run holds: the smallest free
    // one from max(L + L / 2, 256) on (L logical processors; 256 keeps them
    // apart from the key-move threads' 0..255), -1 when every id below 32767
    // is taken (the id -1 addresses all threads and must never be handed
    // out). The id is recorded with the worker id of the thread that split
    // (`parent`, -1 none) and the half-moves left at the split node.
    // ReleaseWorkerId gives an id back when its worker ends.
    int16_t AllocateWorkerId(int16_t parent = -1, uint16_t splitPlies = 0);
    void ReleaseWorkerId(int16_t id);
    // `worker` is a live split worker that `ancestor` handed out at a node
    // with at most `pliesLeft` half-moves left, directly or through workers
    // of its own: it searches below the node of `ancestor` at that depth.
    bool IsWorkerInSubtree(int16_t worker, int16_t ancestor, uint16_t pliesLeft) const;

    // ---------------------------------------------------------- counters
    void AddPositionCount(int64_t count) { m_llPositionCount.fetch_add(count, std::memory_order_relaxed); }
    int64_t SecondPositionCount() const { return m_llSecondPositionCount.load(std::memory_order_relaxed); }

    // ---------------------------------------------------------- progress
    void SetProgressPercent(float percent) { m_fProgressPercent.store(percent, std::memory_order_relaxed); }
    // Start of a pass: its tick, and the passes now expected for the run.
    void PassStarting(uint64_t tick, int64_t expectedPasses) {
        m_ullPassStartTick = tick;
        m_llExpectedPasses.store(expectedPasses, std::memory_order_relaxed);
        m_nPassesStarted.fetch_add(1, std::memory_order_relaxed);
    }

    // ---------------------------------------------------------- key moves
    bool IsKeyMoveToStop(const TMove& keyMove) const {
        return m_pKeyMoveReport != nullptr && m_pKeyMoveReport->Contains(keyMove);
    }

    // =========================================================== fields
    // Run-state protocol
    mutable std::atomic<uint8_t> m_byRunStateLock{0};
    std::atomic<uint8_t> m_byRunState{RUNSTATE_RUN};
    std::atomic<int16_t> m_shRunStateThread{0};
    uint8_t m_byPrevRunState = 0;
    int16_t m_shPrevRunStateThread = 0;
    uint16_t m_shReorderLevel = 0;
    uint8_t m_byReorderMode = 0;   // 0 skip, 1 swap with next, other = to the end
    uint8_t m_byReorderCount = 1;  // 1 or 5; 0 with a target move
    TMove m_nReorderMove{};

    // Worker ids of the live split workers, under their own spin flag.
    std::set<int16_t> m_setWorkerIds;
    struct TWorkerOrigin {
        int16_t m_shParent;
        uint16_t m_shSplitPlies;
    };
    std::map<int16_t, TWorkerOrigin> m_mapWorkerOrigins;  // of the ids in m_setWorkerIds
    mutable std::atomic<uint8_t> m_byWorkerIdsLock{0};

    // Counters
    std::atomic<int64_t> m_llPositionCount{0};
    std::atomic<int64_t> m_llSecondPositionCount{0};  // alias m_llLevelPositionCount

    // Progress and timing
    std::atomic<float> m_fProgressPercent{0.0f};
    std::atomic<int64_t> m_llExpectedPasses{0};
    std::atomic<int32_t> m_nPassesStarted{0};  // passes of heuristics run since the solve began
    uint64_t m_ullRunStartTick = 0;
    uint64_t m_ullPassStartTick = 0;
    // The time the heuristics prompts have taken, summed over the runs: a
    // run leaves what its own prompts took out of its times and its limit.
    std::atomic<uint64_t> m_ullPromptMs{0};

    // Key moves found; not owned, null: no report.
    TStoredMoveList* m_pKeyMoveReport = nullptr;

    // The settings and fields of the problem this run solves, and its calls
    // up; set by the problem record that owns the run, null outside one.
    TRunProblemFields* m_pProblemFields = nullptr;

    // Called after each read of the pending skip/reorder request; a test
    // posts there what must arrive while the read request is served. Null
    // in a normal run.
    void (*m_pfnAfterReorderRead)(const TSolveRun& run) = nullptr;
};

// The run a position's search serves: the one its thread's search context
// carries. A position searched outside any run has none (null): nothing
// stops or pauses it, nothing is counted and no worker ids are handed out.
inline TSolveRun* RunOf(const TChessboard& board) {
    return board.m_pSearchContext != nullptr ? board.m_pSearchContext->m_pRun : nullptr;
}
// Unlocked quick reads; running without a run.
inline uint8_t RunStateOf(const TSolveRun* run) { return run != nullptr ? run->RunState() : uint8_t(RUNSTATE_RUN); }
inline int16_t RunStateThreadOf(const TSolveRun* run) { return run != nullptr ? run->RunStateThread() : int16_t(0); }
inline TReorderRequest ReorderRequestOf(const TSolveRun* run) {
    return run != nullptr ? run->ReorderRequest() : TReorderRequest{};
}
// The same steps on a run that may be absent: without a run a request is
// refused, a served skip counts as restored, nothing is counted and no
// worker id is handed out (the caller then searches alone).
inline bool RequestRunStateOf(TSolveRun* run, uint8_t state, int16_t thread) {
    return run != nullptr && run->RequestRunState(state, thread);
}
inline bool RestoreAfterServedSkipOf(TSolveRun* run, const TReorderRequest& served) {
    return run == nullptr || run->RestoreAfterServedSkip(served);
}
inline void ClearRunStateOf(TSolveRun* run) {
    if (run != nullptr) run->ClearRunState();
}
inline void AddPositionCountTo(TSolveRun* run, int64_t count) {
    if (run != nullptr) run->AddPositionCount(count);
}
inline int64_t PositionCountOf(const TSolveRun* run) {
    return run != nullptr ? run->m_llPositionCount.load(std::memory_order_relaxed) : 0;
}
inline int64_t SecondPositionCountOf(const TSolveRun* run) { return run != nullptr ? run->SecondPositionCount() : 0; }
inline int16_t AllocateWorkerIdOf(TSolveRun* run, int16_t parent, uint16_t splitPlies) {
    return run != nullptr ? run->AllocateWorkerId(parent, splitPlies) : int16_t(-1);
}
inline void ReleaseWorkerIdOf(TSolveRun* run, int16_t id) {
    if (run != nullptr) run->ReleaseWorkerId(id);
}
inline void SetProgressPercentOf(TSolveRun* run, float percent) {
    if (run != nullptr) run->SetProgressPercent(percent);
}
inline void PassStartingOf(TSolveRun* run, uint64_t tick, int64_t expectedPasses) {
    if (run != nullptr) run->PassStarting(tick, expectedPasses);
}
inline bool IsKeyMoveToStopOf(const TSolveRun* run, const TMove& keyMove) {
    return run != nullptr && run->IsKeyMoveToStop(keyMove);
}

// True when the current run state (read without the lock) is non-zero and
// meant for all threads or for `workerId`.
inline bool IsRunStateForThread(const TSolveRun* run, int16_t workerId) {
    if (RunStateOf(run) == RUNSTATE_RUN) return false;
    const int16_t t = RunStateThreadOf(run);
    return t == RUNSTATE_ALL_THREADS || t == workerId;
}

// A stop (state 3 or more) for all threads or for `workerId`.
inline bool IsStopForThread(const TSolveRun* run, int16_t workerId) {
    if (RunStateOf(run) < RUNSTATE_STOP) return false;
    const int16_t t = RunStateThreadOf(run);
    return t == RUNSTATE_ALL_THREADS || t == workerId;
}
