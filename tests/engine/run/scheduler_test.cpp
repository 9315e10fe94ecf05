// The scheduler: the levels a search may use, its slots (start, collect,
// park, abandon, release of their contexts), and a node with the scheduler
// answering as without it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/run/scheduler.h"
#include "engine/run/search_hooks.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// Drives a scheduler through starting, parking, collecting and giving up slots, then compares a
// mate search with and without it. A short game line supplies the node, a hook freezes one slot's
// search in mid-flight so that its context can be inspected, and a second hook records the
// contexts given up. Both hooks are globals that slot threads can reach, so they are installed
// before the scheduler starts a move and taken down after it is destroyed. The depth rule for the
// levels is checked on its own, without a search.
TMove M(const char* text) {
    return TMove{SquareOf(text[0] - 'a', text[1] - '1'), SquareOf(text[2] - 'a', text[3] - '1'), 0, 0};
}

TEST(GetSchedulerLevelsForDepth, DepthRuleCappedByTheSetting) {
    struct Case {
        uint16_t total;
        int16_t levels;
        bool flag2;
        int16_t expected;
    };
    // Without the flag these rows fit (total - 15) / 2 capped by the setting: 17 gives 1, 25 gives
    // 5, and 99 stays at 5. The flag costs one level: 21 gives 2 instead of 3. A setting of 0 or
    // -1 comes back unchanged.
    const Case kCases[] = {
        {15, 5, false, 0}, {17, 5, false, 1}, {25, 5, false, 5}, {21, 5, true, 2},
        {17, 5, true, 0},  {99, 5, false, 5}, {25, 0, false, 0}, {25, -1, false, -1},
    };
    for (const Case& c : kCases) {
        TChessboard b(false);
        b.m_shPliesTotal = c.total;
        b.m_shSearchFlags = c.flag2 ? 0x2 : 0;
        EXPECT_EQ(GetSchedulerLevelsForDepth(b, c.levels), c.expected) << c.total << " " << c.levels;
    }
}

// A white node in its own ply stack, 2 half-moves below a root of `plies`
// (so that the scheduler levels reach it), for a fake problem in pass 2.
struct SchedulerNode {
    // Declared before the root, so it is destroyed after the position attached to it.
    FakeProblem problem;
    TestPosition root;
    TChessboard* node;
    SchedulerNode(const char* fen, uint16_t plies, std::vector<const char*> line) : root(fen, plies) {
        problem.Attach(root.Board());
        root.Board().m_byPass = 2;
        node = PlayLine(root.Board(), line);
    }
    // The child of `move` in the node's child slot.
    TChessboard& Child(const char* move) {
        // Each call reuses the same slot, so a reference from an earlier call then shows the newer
        // move.
        TChessboard* child = PrepareChild(*node);
        TMove m = M(move);
        EXPECT_TRUE(MakeWhiteMove(*child, m));
        return *child;
    }
};

// White's king steps to g6, Black's to g8: Ra8 mates at once, other rook
// moves mate later.
const char* const kRookMate = "7k/8/5K2/8/8/8/8/R7 w";
const std::vector<const char*> kRookLine{"f6g6", "h8g8"};

// Holds the slot searching under `s_Move` at its first counted position
// until its context is given up.
struct SlotHolder {
    static inline TMove s_Move{};
    static inline int s_nChildPlies = 0;
    static inline std::atomic<const TSearchContext*> s_pHeld{nullptr};
    // Runs on the searching thread, hence the atomic pointer through which the test learns which
    // context is held.
    static void Hook(const TChessboard& board) {
        const TChessboard* p = &board;
        while (p != nullptr && p->m_shPliesLeft < s_nChildPlies) p = p->m_pParent;
        if (p == nullptr || p->m_shPliesLeft != s_nChildPlies || !TMove::IsSameMove(p->m_LastMove, s_Move)) return;
        const TSearchContext& ctx = *board.m_pSearchContext;
        s_pHeld = &ctx;
        const auto end = std::chrono::steady_clock::now() + kTestDeadline;
        // Parking sets the pause to 1, which does not end the wait; only 2 does. The deadline
        // keeps a failed test from hanging.
        while (ctx.m_byPause.load() < 2 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    SlotHolder(const char* move, int childPlies) {
        s_Move = M(move);
        s_nChildPlies = childPlies;
        s_pHeld = nullptr;
        // Installed last, so the hook finds the move and depth already set.
        g_pfnPositionCountedHook = &Hook;
    }
    ~SlotHolder() { g_pfnPositionCountedHook = nullptr; }
};

// Records what the scheduler hands to ContextReleaseHook.
std::mutex g_releaseMutex;
std::vector<std::pair<TSearchContext*, TSearchContext*>> g_vReleased;
void RecordRelease(TSearchContext* released, TSearchContext* replacement) {
    // The lock keeps the record whole when contexts are released on different threads.
    std::lock_guard<std::mutex> lock(g_releaseMutex);
    g_vReleased.emplace_back(released, replacement);
}

TEST(TScheduler, SlotsRunOneAtATimeAndAreGivenUpWithTheNode) {
    SchedulerNode s(kRookMate, 17, kRookLine);
    TSearchContext& nodeContext = *s.node->m_pSearchContext;
    // The node has 15 half-moves left, so the held child has 14.
    SlotHolder hold("a1a2", s.node->m_shPliesLeft - 1);
    g_vReleased.clear();
    const auto previousHook = ContextReleaseHook.exchange(&RecordRelease);
    {
        // The inner scope destroys the scheduler while both hooks are still installed, so the
        // releases made on the way out are recorded too.
        TScheduler scheduler(*s.node, nullptr, 0);
        EXPECT_EQ(scheduler.FindFreeSlot(), 0);
        EXPECT_EQ(scheduler.StartMoveInSlot(s.Child("a1a2"), 0, 2, false), 1);
        // Without this wait the held pointer could still be null when it is read below.
        ASSERT_TRUE(WaitFor([] { return SlotHolder::s_pHeld.load() != nullptr; }));
        const TSearchContext* held = SlotHolder::s_pHeld.load();
        EXPECT_NE(held, &nodeContext) << "a slot searches in a context of its own";
        EXPECT_EQ(held->m_shSchedulerPlies, s.node->m_shPliesLeft) << "marked as a scheduler slot's copy";
        EXPECT_EQ(held->m_shWorkerId, nodeContext.m_shWorkerId) << "with the node's worker id";

        EXPECT_EQ(scheduler.FindFreeSlot(), 1);
        EXPECT_EQ(scheduler.StartMoveInSlot(s.Child("a1a8"), 1, 2, false), 2);
        EXPECT_EQ(held->m_byPause.load(), 1) << "the slot running before is parked";
        EXPECT_EQ(scheduler.WaitForSlot(1), NODE_MATE);
        EXPECT_TRUE(TMove::IsSameMove(scheduler.SlotMove(1), M("a1a8")));
        EXPECT_EQ(scheduler.SlotMoveIndex(1), 1);
        // The held search keeps slot 0 busy and the result of slot 1 has been collected, so the
        // answer depends only on whether moves are left.
        EXPECT_EQ(scheduler.PickNextSlot(true), -1) << "no finished slot, and moves are left";
        EXPECT_EQ(scheduler.PickNextSlot(false), 0) << "the busy slot";
        // The thread of the collected slot still counts; it is joined only when the scheduler
        // goes.
        EXPECT_EQ(SchedulerThreadCount(), 2u);
    }
    ContextReleaseHook = previousHook;
    EXPECT_EQ(SchedulerThreadCount(), 0u) << "every slot thread joined";
    std::lock_guard<std::mutex> lock(g_releaseMutex);
    // Two slots with a context each, released twice: 2 x 2 = 4.
    ASSERT_EQ(g_vReleased.size(), 4u) << "each context once with its replacement, once as it is destroyed";
    int withReplacement = 0;
    // Each comparison adds 0 or 1, counting the releases that name the node's context as the
    // replacement.
    for (const auto& [released, replacement] : g_vReleased) withReplacement += replacement == &nodeContext;
    EXPECT_EQ(withReplacement, 2);
}

TEST(TScheduler, StopRequestedByTheRunStateOrAnAbandonedNode) {
    SchedulerNode s(kRookMate, 17, kRookLine);
    TScheduler scheduler(*s.node, nullptr, 0);
    EXPECT_FALSE(scheduler.IsStopRequested());
    s.problem.m_shRunStateThread = 5;
    s.problem.m_byRunState = RUNSTATE_STOP;
    EXPECT_FALSE(scheduler.IsStopRequested()) << "another thread's stop";
    s.problem.m_shRunStateThread = RUNSTATE_ALL_THREADS;
    EXPECT_TRUE(scheduler.IsStopRequested());
    s.problem.m_byRunState = RUNSTATE_RUN;
    // The run state is back to running, so the pause value 2 alone must request the stop.
    s.node->m_pSearchContext->m_byPause = 2;
    EXPECT_TRUE(scheduler.IsStopRequested());
    EXPECT_EQ(scheduler.StartMoveInSlot(s.Child("a1a8"), 0, 1, false), 0) << "no slot is started then";
    s.node->m_pSearchContext->m_byPause = 0;
}

// Nodes at the scheduler level (r = 15, two half-moves below a root of 17)
// answer as without the scheduler.
TEST(TScheduler, NodeWithTheSchedulerAnswersAsWithout) {
    struct Case {
        const char* fen;
        std::vector<const char*> line;
    };
    const Case kCases[] = {
        {kRookMate, kRookLine},                            // Ra8 mates
        {"k7/2P4p/8/1K6/8/8/8/8 w", {"b5b6", "h7h6"}},  // c8=Q and c8=R mate
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.fen);
        // Level 0 is the plain search to compare with; level 1 is what a total of 17 half-moves
        // allows.
        for (uint8_t levels : {uint8_t(0), uint8_t(1)}) {
            SchedulerNode s(c.fen, 17, c.line);
            s.problem.m_byRunSchedulerLevels = levels;
            s.problem.m_byThreadLevels = 1;
            // The job counter is not reset between searches, so only its growth counts.
            const uint64_t before = SchedulerJobsStarted();
            EXPECT_EQ(FindMate(*s.node, true), NODE_MATE) << "scheduler levels " << int(levels);
            // Comparing two truth values also checks that level 0 starts no job at all.
            EXPECT_EQ(SchedulerJobsStarted() > before, levels != 0) << "the moves went to slots";
            EXPECT_EQ(SchedulerThreadCount(), 0u);
            EXPECT_TRUE(s.node->m_pSearchContext->m_mapSchedulers.empty()) << "the node's scheduler is gone";
        }
    }
}

}  // namespace
