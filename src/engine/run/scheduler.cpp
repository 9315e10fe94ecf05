// The scheduler of the white-to-move node and its slot threads.
//
// Locks: a scheduler's mutex is a leaf; the node thread and its slot threads
// take nothing else while they hold it.
#include "engine/run/scheduler.h"
#include "engine/run/solve_stages.h"

#include <algorithm>
#include <exception>

#include "engine/run/search_context.h"
#include "platform/clock.h"
#include "platform/system_info.h"
#include "platform/thread.h"
#include "engine/run/engine_threads.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/node_context.h"

using namespace node_support;

namespace {

// Takes a fifth of the physical memory in MiB as the number of threads, or one thread for every 5
// MiB: 8192 MiB give 8192 * 20 / 100 = 1638.
uint32_t DefaultSchedulerThreadLimit() {
    return static_cast<uint32_t>(platform::GetTotalPhysicalMemory() / (uint64_t(1) << 20) * 20 / 100);
}

// Slot threads alive in all schedulers together. It is raised before a thread is created and
// lowered when the thread ends or could not be started.
std::atomic<uint32_t> g_nSchedulerThreads{0};
std::atomic<uint64_t> g_nSchedulerJobs{0};

constexpr uint32_t kPollMs = 10;

}  // namespace

// Set from the memory size at start-up and read afresh for each bound, so a new value affects the
// next thread started but ends none that is running.
std::atomic<uint32_t> SchedulerThreadLimit{DefaultSchedulerThreadLimit()};

uint32_t SchedulerThreadCount() { return g_nSchedulerThreads.load(std::memory_order_relaxed); }

// Zero run threads count as one, so the bound does not fall to zero for want of a thread count.
uint32_t SchedulerSlotThreadBound(uint32_t runThreads) {
    return std::min(SchedulerThreadLimit.load(std::memory_order_relaxed),
                    kSlotThreadsPerRunThread * std::max(runThreads, 1u));
}
uint64_t SchedulerJobsStarted() { return g_nSchedulerJobs.load(std::memory_order_relaxed); }

// One worker with its thread, position and context, reused for many moves. The node thread fills
// in the job and raises m_nJob; the slot thread answers and sets m_bFinished; Collect then frees
// the slot for the next move.
struct TScheduler::TSlot {
    // The slot's own position, owning the slot's context.
    TChessboard* m_pBoard = nullptr;
    // The child searched, in the slot context's ply stack.
    TChessboard* m_pChild = nullptr;
    bool m_bDontLetKingMoveFirst = false;
    TMove m_Move{};
    uint8_t m_byMoveIndexPlus1 = 0;  // 0 = none
    // Under the scheduler's mutex: jobs handed out, and the end of the thread.
    uint32_t m_nJob = 0;
    // Once set, the thread leaves at its next wait, even if a new job is posted as well.
    bool m_bExit = false;
    // Set and cleared by the node thread alone. It stays set after the job has finished, until the
    // answer is collected.
    std::atomic<bool> m_bBusy{false};
    std::atomic<bool> m_bFinished{false};
    // Written by the slot thread: depth and answer, then the ready byte last.
    std::atomic<uint8_t> m_byReady{0};
    std::atomic<uint16_t> m_shResultDepth{0};
    std::atomic<int8_t> m_chAnswer{0};
    // Written before m_bFinished is set and read after it is seen, so it needs no lock of its own.
    std::exception_ptr m_pError;
    // Run time, kept by the node thread.
    uint64_t m_ullRunMs = 0;
    // Start of the current stretch of running; meaningful only while the slot is the running one.
    uint64_t m_ullGrantTick = 0;
    platform::Thread m_Thread;

    // Needs a slot that has been used before, since the board is null until then.
    TSearchContext& Context() const { return *m_pBoard->m_pSearchContext; }
};

// Room for all slots is made at once, but no thread starts here; a slot gets its thread with its
// first move.
TScheduler::TScheduler(TChessboard& node, TScheduler* parent, uint8_t markedCount)
    : m_Node(node),
      m_Context(*node.m_pSearchContext),
      m_pParent(parent),
      m_byMarkedCount(markedCount),
      m_aSlots(std::make_unique<TSlot[]>(kMaxSlots)) {}

std::unique_ptr<TScheduler> TScheduler::TSchedulerWithLimit(TChessboard& node, TScheduler* parent,
                                                            uint8_t markedCount, uint8_t limit) {
    auto scheduler = std::make_unique<TScheduler>(node, parent, markedCount);
    // A limit of 0 becomes 1, so there is room for at least one slot.
    scheduler->m_nSlotLimit = std::clamp<unsigned>(limit, 1, kMaxSlots);
    return scheduler;
}

// The order matters: running searches are told to stop, idle threads are told to leave, all are
// joined, and only then are their boards and contexts freed.
TScheduler::~TScheduler() {
    m_bStopping.store(true, std::memory_order_release);
    for (unsigned i = 0; i < m_nSlotsMade; ++i) {
        TSlot& slot = m_aSlots[i];
        if (slot.m_bBusy.load(std::memory_order_acquire) && !slot.m_bFinished.load(std::memory_order_acquire)) {
            slot.Context().m_byAbandonCount.Raise();
            // The value 2 also replaces a pause of 1, so a parked search sees the stop and the
            // join below can return.
            slot.Context().m_byPause = 2;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so a thread between testing its condition and going to sleep cannot
        // miss the wake-up.
        for (unsigned i = 0; i < m_nSlotsMade; ++i) m_aSlots[i].m_bExit = true;
    }
    m_cv.notify_all();
    for (unsigned i = 0; i < m_nSlotsMade; ++i) {
        TSlot& slot = m_aSlots[i];
        // The thread works on the board and context freed below, so it must be gone first.
        if (slot.m_Thread.joinable()) slot.m_Thread.join();
        // The hook runs while both the slot's context and the node's still exist.
        if (auto hook = ContextReleaseHook.load()) hook(&slot.Context(), &m_Context);
        FreeSearchContext(*slot.m_pBoard);
        delete slot.m_pBoard;
        slot.m_pBoard = nullptr;
    }
}

// Waits for a job, searches the child, publishes the result and waits again until told to exit.
void TScheduler::SchedulerThreadProc(TScheduler* scheduler, TSlot* slot) {
    // The number of the last job taken. Comparing it with m_nJob keeps a false wake-up, or one
    // meant for another slot, from running the same job twice.
    uint32_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(scheduler->m_mutex);
            scheduler->m_cv.wait(lock, [&] { return slot->m_bExit || slot->m_nJob != seen; });
            if (slot->m_bExit) break;
            seen = slot->m_nJob;
        }
        TChessboard& child = *slot->m_pChild;
        // The value published if the search throws; WaitForSlot then rethrows the error and does
        // not return this answer.
        int8_t answer = NODE_NO_MATE;
        try {
            answer = slot->m_bDontLetKingMoveFirst ? FindMateBlackToMoveDontLetKingMoveFirst(child)
                                                   : FindMateBlackToMove(child);
        } catch (...) {
            slot->m_pError = std::current_exception();
        }
        // The index is the child's own place in the ply stack, plies left plus one, the same as
        // StartMoveInSlot uses.
        slot->m_shResultDepth.store(slot->Context().m_aSlotDepth[child.m_shPliesLeft + 1], std::memory_order_release);
        slot->m_chAnswer.store(answer, std::memory_order_release);
        slot->m_byReady.store(1, std::memory_order_release);
        {
            std::lock_guard<std::mutex> lock(scheduler->m_mutex);
            // Changed under the mutex so that the node thread cannot test the flag and then sleep
            // through the notification.
            slot->m_bFinished.store(true, std::memory_order_release);
        }
        scheduler->m_cv.notify_all();
    }
    g_nSchedulerThreads.fetch_sub(1, std::memory_order_relaxed);
}

// Takes the lowest free slot. Slots are therefore made without gaps, which lets the other loops
// run from 0 to m_nSlotsMade.
int TScheduler::FindFreeSlot() const {
    for (unsigned i = 0; i < m_nSlotLimit; ++i) {
        const TSlot& slot = m_aSlots[i];
        if (!slot.m_bBusy.load(std::memory_order_acquire) && !slot.m_bFinished.load(std::memory_order_acquire))
            return static_cast<int>(i);
    }
    return -1;
}

// Answers the slot's index plus one, or 0 if the move could not be started and the caller still
// has it to search.
int TScheduler::StartMoveInSlot(TChessboard& child, uint8_t moveIndex, uint8_t, bool dontLetKingMoveFirst) {
    const int index = FindFreeSlot();
    if (index < 0 || IsStopRequested()) return 0;
    TSlot& slot = m_aSlots[index];
    // The copy of the child goes to this place in the slot's stack, so the index must lie within
    // PLY_STACK_SLOTS.
    const unsigned childSlot = child.m_shPliesLeft + 1u;
    if (childSlot >= PLY_STACK_SLOTS) return 0;
    if (slot.m_pBoard == nullptr) {
        // A slot used for the first time gets its position, context and thread.
        const TProblemSearchSettings settings = SearchSettingsOf(m_Node);
        // The thread is counted before it exists, so that the nodes of all
        // threads starting slots at once never pass the bound together.
        const uint32_t bound =
            SchedulerSlotThreadBound(ThreadLayoutPower({settings.m_byThreadCount, settings.m_byThreadLevels}));
        uint32_t alive = g_nSchedulerThreads.load(std::memory_order_relaxed);
        do {
            // A failed exchange reloads alive, so the bound is tested again with the current count
            // on each turn.
            if (alive >= bound) return 0;
        } while (!g_nSchedulerThreads.compare_exchange_weak(alive, alive + 1, std::memory_order_relaxed));
        const TChessboard& owner = m_Context.m_pOwnerBoard != nullptr ? *m_Context.m_pOwnerBoard : m_Node;
        TChessboard* board = nullptr;
        try {
            board = new TChessboard(owner);
            // The copied board still points to the owner's context. Clearing the pointer first
            // keeps the clean-up below from freeing that context if Clone throws.
            board->m_pSearchContext = nullptr;
            board->m_pSearchContext = m_Context.Clone(board);
            slot.m_pBoard = board;
            try {
                TStageClock clock(STAGE_THREAD_START);
                slot.m_Thread = platform::Thread([this, p = &slot] { SchedulerThreadProc(this, p); },
                                                 platform::StackSizeForPlies(m_Node.m_shPliesTotal),
                                                 ThreadNiceOffset(settings.m_nThreadPriority));
                g_SolveStages.m_llThreadsStarted.fetch_add(1, std::memory_order_relaxed);
            } catch (...) {
                // Without a thread the slot must look unused again, so that the next try takes the
                // first-use path. The outer handler frees the board.
                slot.m_pBoard = nullptr;
                throw;
            }
        } catch (const std::exception&) {
            // Gives back the place reserved above; otherwise each failed start would lower the
            // number of threads available for good.
            g_nSchedulerThreads.fetch_sub(1, std::memory_order_relaxed);
            if (board != nullptr) {
                FreeSearchContext(*board);
                delete board;
            }
            return 0;
        }
        ++m_nSlotsMade;
    } else {
        // A used slot keeps its thread and takes over the node's present data before the new move.
        CopyDataFrom(slot.Context(), m_Context);
    }
    TSearchContext& ctx = slot.Context();
    ctx.m_pOwnerBoard = slot.m_pBoard;
    ctx.m_pLineRootBoard = m_Context.m_pLineRootBoard;
    ctx.m_shWorkerId = m_Context.m_shWorkerId;
    ctx.m_shSchedulerPlies = m_Node.m_shPliesLeft;
    ctx.m_pParentContext = &m_Context;
    ctx.m_pParentPlyStack = m_Context.m_pPlyStack;
    ctx.m_bOwnsMovesLog = false;
    ctx.m_byPause = 1;  // runs once granted below
    TChessboard* copy = &ctx.m_pPlyStack[childSlot];
    *copy = child;
    // The copied child points to the node's context; the slot's search must work on its own.
    copy->m_pSearchContext = &ctx;
    slot.m_pChild = copy;
    slot.m_bDontLetKingMoveFirst = dontLetKingMoveFirst;
    slot.m_Move = child.m_LastMove;
    // The offset keeps 0 free for "none" and gives the first move a weight of 1 rather than 0 in
    // PickNextSlot.
    slot.m_byMoveIndexPlus1 = static_cast<uint8_t>(moveIndex + 1);
    slot.m_pError = nullptr;
    slot.m_ullRunMs = 0;
    // The old result is withdrawn before the job is posted, or a reader could take the last move's
    // depth for this one's.
    slot.m_byReady.store(0, std::memory_order_release);
    slot.m_bBusy.store(true, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Raised last, once all fields of the job are in place, because this is what lets the slot
        // thread begin.
        ++slot.m_nJob;
    }
    m_cv.notify_all();
    g_nSchedulerJobs.fetch_add(1, std::memory_order_relaxed);
    Grant(index);
    return index + 1;
}

// Keeps one slot running at a time: the slot running before is parked first. Granting to the
// running slot changes nothing, so its time goes on counting.
void TScheduler::Grant(int index) {
    if (m_nRunning == index) return;
    if (m_nRunning >= 0) Park(m_nRunning);
    TSlot& slot = m_aSlots[index];
    slot.m_ullGrantTick = platform::GetTickCount64();
    slot.Context().m_byPause = 0;
    m_nRunning = index;
}

// Call it for the running slot only, since its time is counted from the last grant: granted at
// 1000 and parked at 1250 adds 250 ms. A finished slot is charged but not paused.
void TScheduler::Park(int index) {
    TSlot& slot = m_aSlots[index];
    slot.m_ullRunMs += platform::GetTickCount64() - slot.m_ullGrantTick;
    if (!slot.m_bFinished.load(std::memory_order_acquire)) slot.Context().m_byPause = 1;
    if (m_nRunning == index) m_nRunning = -1;
}

// Makes the slot free again. The results must be read before this, because the next move
// overwrites them.
void TScheduler::Collect(TSlot& slot) {
    if (m_nRunning >= 0 && &m_aSlots[m_nRunning] == &slot) m_nRunning = -1;
    slot.m_bFinished.store(false, std::memory_order_release);
    slot.m_bBusy.store(false, std::memory_order_release);
}

// Runs the slot until it answers, a stop is requested or its time is used up. On a hand-over the
// slot stays busy and can be waited for again.
int TScheduler::WaitForSlot(int index) {
    TSlot& slot = m_aSlots[index];
    Grant(index);
    // Taken once per call, so time spent parked by a scheduler above also counts towards the
    // quantum.
    const uint64_t start = platform::GetTickCount64();
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_cv.wait_for(lock, std::chrono::milliseconds(kPollMs),
                          [&] { return slot.m_bFinished.load(std::memory_order_acquire); });
        }
        // Tested before the stop, so an answer that is already there is delivered even while
        // stopping.
        if (slot.m_bFinished.load(std::memory_order_acquire)) {
            const int answer = slot.m_chAnswer.load(std::memory_order_acquire);
            const std::exception_ptr error = slot.m_pError;
            Collect(slot);
            // Thrown in the node thread after the slot is free, so the error does not leave it
            // occupied.
            if (error) std::rethrow_exception(error);
            return answer;
        }
        if (IsStopRequested()) return SLOT_TIME_HANDED_OVER;
        if (LoadPause(m_Context) == 1) {
            // This node is parked by a scheduler above: its slot waits too.
            Park(index);
            while (LoadPause(m_Context) == 1 && !IsStopRequested()) platform::SleepMs(kPollMs);
            Grant(index);
        }
        if (platform::GetTickCount64() - start >= kQuantumMs) return SLOT_TIME_HANDED_OVER;
    }
}

// A finished slot comes first. While there are more moves to start, no other is offered and the
// answer may be -1; otherwise the busy slot with the least weight is taken.
int TScheduler::PickNextSlot(bool more) const {
    int best = -1;
    uint64_t bestWeight = UINT64_MAX;
    const uint64_t now = platform::GetTickCount64();
    for (unsigned i = 0; i < m_nSlotsMade; ++i) {
        const TSlot& slot = m_aSlots[i];
        if (!slot.m_bBusy.load(std::memory_order_acquire)) continue;
        if (slot.m_bFinished.load(std::memory_order_acquire)) return static_cast<int>(i);
        if (more) continue;
        uint64_t run = slot.m_ullRunMs;
        // The running slot's present stretch is not yet in m_ullRunMs, so it is added here.
        if (m_nRunning == static_cast<int>(i)) run += now - slot.m_ullGrantTick;
        // Later moves get less time: 300 ms at index 0 weigh 300, while 120 ms at index 2 weigh
        // 360, so the first is picked. On equal weights the lower slot wins.
        const uint64_t weight = run * slot.m_byMoveIndexPlus1;  // run time x (1 + move index)
        if (best < 0 || weight < bestWeight) {
            best = static_cast<int>(i);
            bestWeight = weight;
        }
    }
    return best;
}

// Looks at this scheduler, its direct parent, the node's own pause value and the run's state for
// this worker; one of them is enough.
bool TScheduler::IsStopRequested() const {
    if (m_bStopping.load(std::memory_order_acquire)) return true;
    if (m_pParent != nullptr && m_pParent->m_bStopping.load(std::memory_order_acquire)) return true;
    return LoadPause(m_Context) >= 2 || IsStopFor(RunOf(m_Node), m_Context.m_shWorkerId);
}

// A finished slot whose answer has not been collected still counts.
bool TScheduler::RunsAnySlot() const {
    for (unsigned i = 0; i < m_nSlotsMade; ++i)
        if (m_aSlots[i].m_bBusy.load(std::memory_order_acquire)) return true;
    return false;
}

// These accessors take the index from 0, one less than the value StartMoveInSlot answers.
TMove TScheduler::SlotMove(int slot) const { return m_aSlots[slot].m_Move; }
uint8_t TScheduler::SlotMoveIndex(int slot) const {
    return static_cast<uint8_t>(m_aSlots[slot].m_byMoveIndexPlus1 - 1);
}
// The acquire pairs with the slot thread's release, so a reader that sees the ready byte also sees
// the depth and answer stored before it.
bool TScheduler::SlotReady(int slot) const { return m_aSlots[slot].m_byReady.load(std::memory_order_acquire) != 0; }
uint16_t TScheduler::SlotResultDepth(int slot) const {
    return m_aSlots[slot].m_shResultDepth.load(std::memory_order_acquire);
}

// Spins without sleeping, so the slot must have a job that can run to its end.
uint16_t YieldWhileBusy(const TScheduler& scheduler, int slot) {
    // The slot thread sets the ready byte after the depth.
    while (!scheduler.SlotReady(slot)) {
    }
    platform::YieldThread();
    return scheduler.SlotResultDepth(slot);
}

// Grows by one level for every two plies beyond a base of 15, or 17 with the flag set, and is
// capped by levels. For 21 plies that is (21 - 15) / 2 = 3 without the flag and 2 with it; 16
// plies still give 0.
int16_t GetSchedulerLevelsForDepth(const TChessboard& board, int16_t levels) {
    const int t = board.m_shPliesTotal;
    int16_t v = 0;
    if (board.m_shSearchFlags & 0x2)
        v = t > 17 ? static_cast<int16_t>((t - 17) / 2) : int16_t(0);
    else
        v = t > 15 ? static_cast<int16_t>((t - 15) / 2) : int16_t(0);
    return v < levels ? v : levels;
}
