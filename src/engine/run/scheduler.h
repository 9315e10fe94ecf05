#pragma once
// TScheduler: the moves of one white-to-move node at the scheduler levels
// (moves L + 1 to L + S of the line, L the multithreading levels, S the
// SchedulerLevels of the run), each searched by a slot thread of its own
// and juggled by time quanta, so that a quick mate behind a long refutation
// is found without waiting for it.
//
// Juggling: one slot of a scheduler runs at a time, the one the node waits
// for; the others are parked (their context's m_byPause is 1: their nodes
// sleep at the next poll). A wait gives its slot a quantum of run time; when
// the quantum ends the node starts its next move, or gives the time to the
// slot that has had the least run time, weighted by (1 + move index) so that
// earlier moves, which the ordering thinks better, get more. A scheduler
// thus never runs more threads than its node would: it only changes the
// order in which its moves' subtrees are searched, never their answers.
//
// Abandon: when the node ends (a mate, a stop, the end of its moves) every
// slot still busy is given up (m_byAbandonCount + 1, m_byPause 2: its nodes
// answer "no mate" and store nothing), its thread is joined and its context
// freed, ContextReleaseHook first.
//
// Parking goes down the tree: a scheduler whose own context is parked parks
// its running slot until its context runs again.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "engine/predicates/chessboard.h"

class TSearchContext;

// Upper bound of the slot threads alive at once, over all schedulers
// (floor(physical memory in MiB) * 20 / 100 unless the options set it).
extern std::atomic<uint32_t> SchedulerThreadLimit;
// Slot threads alive at once per thread of the run. A scheduler runs one
// slot at a time and parks the others, so threads beyond this would only
// wait, each with its stack and search context: a move that finds no slot
// thread waits for a slot of its scheduler to end, or is searched in place.
constexpr uint32_t kSlotThreadsPerRunThread = 8;
// The bound of the slot threads of a run of `runThreads` search threads
// (n + n^2 + ... + n^m of its layout, ThreadLayoutPower): SchedulerThreadLimit,
// at most kSlotThreadsPerRunThread x runThreads.
uint32_t SchedulerSlotThreadBound(uint32_t runThreads);
// Slot threads alive now (shown after "+" by the progress panel), and the
// moves handed to slots so far.
uint32_t SchedulerThreadCount();
uint64_t SchedulerJobsStarted();

// WaitForSlot's answer when the quantum ended before the slot did (not a
// node answer).
constexpr int SLOT_TIME_HANDED_OVER = -256;

class TScheduler {
public:
    static constexpr unsigned kMaxSlots = 248;
    // Run time a wait gives a slot before the node moves on.
    static constexpr uint64_t kQuantumMs = 100;

    // A scheduler for the moves of `node` (White to move). markedCount: the
    // candidates the move analysis marked.
    TScheduler(TChessboard& node, TScheduler* parent, uint8_t markedCount);
    // The limited form: at most `limit` slots (at least one).
    static std::unique_ptr<TScheduler> TSchedulerWithLimit(TChessboard& node, TScheduler* parent, uint8_t markedCount,
                                                           uint8_t limit);
    ~TScheduler();
    TScheduler(const TScheduler&) = delete;
    TScheduler& operator=(const TScheduler&) = delete;

    // The first slot neither busy nor finished, -1 when none.
    int FindFreeSlot() const;
    // Hands the subtree of `child` (Black to move, made in the node's child
    // slot) to a slot thread: slot + 1, or 0 when no slot thread could be
    // started (no free slot, the thread limit, a thread or a context that
    // could not be had). dontLetKingMoveFirst picks the child search.
    int StartMoveInSlot(TChessboard& child, uint8_t moveIndex, uint8_t moveCount, bool dontLetKingMoveFirst);
    // Runs `slot` for a quantum: its answer (the child search's signed byte,
    // the slot then being free again), or SLOT_TIME_HANDED_OVER.
    int WaitForSlot(int slot);
    // A finished slot first; else, unless `more` (moves are left to start),
    // the busy slot with the least weighted run time; -1 when none.
    int PickNextSlot(bool more) const;
    // The scheduler is being torn down, its node's context is abandoned, or
    // a stop is pending for all threads or the node's worker.
    bool IsStopRequested() const;
    bool RunsAnySlot() const;

    // The move and its index in the node's list of a slot.
    TMove SlotMove(int slot) const;
    uint8_t SlotMoveIndex(int slot) const;
    // The slot's result depth (m_aSlotDepth of the child's slot in the slot's
    // context), once its ready byte is set.
    uint16_t SlotResultDepth(int slot) const;
    bool SlotReady(int slot) const;

    TScheduler* Parent() const { return m_pParent; }
    uint8_t MarkedCount() const { return m_byMarkedCount; }

private:
    struct TSlot;
    static void SchedulerThreadProc(TScheduler* scheduler, TSlot* slot);
    void Grant(int slot);
    void Park(int slot);
    void Collect(TSlot& slot);

    TChessboard& m_Node;
    TSearchContext& m_Context;
    TScheduler* m_pParent;
    uint8_t m_byMarkedCount;
    unsigned m_nSlotLimit = kMaxSlots;
    std::atomic<bool> m_bStopping{false};
    int m_nRunning = -1;  // the granted slot
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;  // slot finished, or a new job or the end for the slot threads
    std::unique_ptr<TSlot[]> m_aSlots;
    unsigned m_nSlotsMade = 0;  // slots with a thread and a context
};

// The wait of the node on a slot's ready byte (spins until it is set, then
// yields once): the slot's result depth.
uint16_t YieldWhileBusy(const TScheduler& scheduler, int slot);

// Number of scheduler levels a search from `board` may use: (T - 15) / 2
// for T = m_shPliesTotal above 15 ((T - 17) / 2 above 17 with search flag
// 0x2), else 0, and at most `levels` (signed comparison).
int16_t GetSchedulerLevelsForDepth(const TChessboard& board, int16_t levels);
