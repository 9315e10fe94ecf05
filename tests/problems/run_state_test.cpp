// The run-state protocol: every operation against a table of starting
// states, and a stress run in which a stop for all threads must survive
// whatever the other threads do.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

#include "engine/run/search_context.h"
#include "problems/chess_problem.h"
#include "engine/forced_mate/run_state.h"
#include "engine/run/run_problem_fields.h"

namespace {

// Checks the pair of run state and addressed thread that the search threads of one problem share.
// States rise from running (0) over pause (1) and skip (2) to stop (3), and thread -1 addresses
// all threads. A table runs single operations from given starts, and further tests follow a skip
// request from posting, which saves the earlier state, to its restore or withdrawal. The last test
// lets several threads work on the pair at once. Throughout, a stop for all must be neither
// lowered nor narrowed to one thread.
enum class Op { Set, Request, IsStop, PassStop, ReturnStop, Clear, StopAll, Skip };

// The first pair is written to the problem before the call, the arg pair goes into the call, and
// the end pair must be found after it. An operation that takes no state or thread ignores its arg
// fields.
struct RunStateCase {
    const char* name;
    uint8_t state;
    int16_t thread;
    Op op;
    uint8_t argState;
    int16_t argThread;
    bool result;  // for operations without a result: ignored
    uint8_t endState;
    int16_t endThread;
};

// Set is refused over a stop of either kind, while Request may only raise the state or widen its
// thread: a stop for 2 becomes a stop for all, but not a stop for 5. PassStop and ReturnStop may
// turn a single thread's stop to another thread, yet leave a stop for all as it is. Clear lowers
// the state and keeps the thread, so 3 for thread 4 ends as 0 for thread 4.
const RunStateCase RunStateCases[] = {
    {"set from running", 0, 0, Op::Set, 1, 2, true, 1, 2},
    {"set over a skip request", 2, 5, Op::Set, 0, 5, true, 0, 5},
    {"set refused over a stop for one", 3, 4, Op::Set, 0, 4, false, 3, 4},
    {"set refused over a stop for all", 3, -1, Op::Set, 1, 0, false, 3, -1},
    {"request a stop", 0, 0, Op::Request, 3, 2, true, 3, 2},
    {"request never lowers", 3, 2, Op::Request, 1, 2, false, 3, 2},
    {"request never narrows to another thread", 3, 2, Op::Request, 3, 5, false, 3, 2},
    {"request repeats for the same thread", 3, 2, Op::Request, 3, 2, true, 3, 2},
    {"request widens to all", 3, 2, Op::Request, 3, -1, true, 3, -1},
    {"request refused under a stop for all", 3, -1, Op::Request, 3, 4, false, 3, -1},
    {"request raises a pause to a skip", 1, 7, Op::Request, 2, 3, true, 2, 3},
    {"stop for all is seen by any worker", 3, -1, Op::IsStop, 0, 5, true, 3, -1},
    {"stop for the worker", 3, 5, Op::IsStop, 0, 5, true, 3, 5},
    {"stop for another worker", 3, 5, Op::IsStop, 0, 6, false, 3, 5},
    {"a skip is no stop", 2, -1, Op::IsStop, 0, 1, false, 2, -1},
    {"pass refused under a stop for all", 3, -1, Op::PassStop, 0, 4, false, 3, -1},
    {"pass from running", 0, 0, Op::PassStop, 0, 4, true, 3, 4},
    {"pass re-aims a stop", 3, 2, Op::PassStop, 0, 4, true, 3, 4},
    {"return re-aims", 3, 4, Op::ReturnStop, 0, 0, true, 3, 0},
    {"return keeps all", 3, -1, Op::ReturnStop, 0, 0, true, 3, -1},
    {"clear keeps a stop for all", 3, -1, Op::Clear, 0, 0, true, 3, -1},
    {"clear lowers a stop for one", 3, 4, Op::Clear, 0, 0, true, 0, 4},
    {"clear lowers a pause for all", 1, -1, Op::Clear, 0, 0, true, 0, -1},
    {"stop all", 1, 3, Op::StopAll, 0, 0, true, 3, -1},
    {"skip refused under a stop", 3, -1, Op::Skip, 0, 2, false, 3, -1},
    {"skip posted", 0, 0, Op::Skip, 0, 2, true, 2, 2},
};

// Operations that return nothing report true here, so their rows carry true as the result.
bool Apply(TChessProblem& p, Op op, uint8_t s, int16_t t) {
    switch (op) {
    case Op::Set: return p.SetRunState(s, t);
    case Op::Request: return p.RequestRunState(s, t);
    case Op::IsStop: return p.IsStopRequestedFor(t);
    case Op::PassStop: return p.PassStopTo(t);
    case Op::ReturnStop: p.ReturnStopTo(t); return true;
    case Op::Clear: p.ClearRunState(); return true;
    case Op::StopAll: p.StopAllThreads(); return true;
    case Op::Skip: return p.SkipAnalysedMove(t, 599, 1, TMove{}, 1);
    }
    return false;
}

TEST(ProblemRunState, TableOfOperations) {
    for (const RunStateCase& c : RunStateCases) {
        SCOPED_TRACE(c.name);
        TChessProblem p;
        // Written straight into the fields, so a row's start does not depend on the operations
        // being tested.
        p.m_run.m_byRunState = c.state;
        p.m_run.m_shRunStateThread = c.thread;
        EXPECT_EQ(Apply(p, c.op, c.argState, c.argThread), c.result);
        EXPECT_EQ(p.GetRunState(), c.endState);
        EXPECT_EQ(p.GetRunStateThread(), c.endThread);
    }
}

TEST(ProblemRunState, SkipKeepsThePreviousStateAndMapsTheTopLevel) {
    TChessProblem p;
    p.SetDirectMateLength(5);  // 9 half-moves
    ASSERT_TRUE(p.SetRunState(1, 4));
    // Posting over a pause for thread 4 must save that pair, as serving the request brings it
    // back. The level 599 is stored as 5 for this problem, whereas the 7 posted below is stored as
    // given.
    ASSERT_TRUE(p.SkipAnalysedMove(2, 599, 2, TMove{12, 28, 0, 0}, 0));
    EXPECT_EQ(p.m_run.m_byPrevRunState, 1);
    EXPECT_EQ(p.m_run.m_shPrevRunStateThread, 4);
    EXPECT_EQ(p.m_run.m_shReorderLevel, 5);
    EXPECT_EQ(p.m_run.m_byReorderMode, 2);
    EXPECT_EQ(p.m_run.m_nReorderMove.m_byTo, 28);
    ASSERT_TRUE(p.SkipAnalysedMove(2, 7, 0, TMove{12, 28, 0, 0}, 5));
    EXPECT_EQ(p.m_run.m_shReorderLevel, 7);
    EXPECT_EQ(p.m_run.m_nReorderMove.m_byTo, 0);  // a count takes no target
}

// A node that served a skip puts the saved state back, unless the user
// paused (or another request came) since it read the request: the restore
// checks and writes under one hold of the lock.
TEST(ProblemRunState, RestoreAfterAServedSkipKeepsWhatCameMeanwhile) {
    const struct {
        const char* name;
        int meanwhile;  // 0 nothing, 1 pause, 2 another skip, 3 stop for all, 4 a stop for thread 5 come and gone
        bool result;
        uint8_t endState;
        int16_t endThread;
    } cases[] = {
        {"nothing came: the saved pause for thread 4 is back", 0, true, 1, 4},
        {"the user paused every thread", 1, true, 1, -1},
        {"another skip request is pending", 2, true, 2, 6},
        {"a stop for all waits for the caller", 3, false, 3, -1},
        {"a stop for another thread came and was lowered", 4, true, 1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TChessProblem p;
        p.SetDirectMateLength(5);
        ASSERT_TRUE(p.SetRunState(1, 4));
        ASSERT_TRUE(p.SkipAnalysedMove(2, 3, 1, TMove{}, 1));
        // Read before anything else happens, as a node does when it takes up the request: another
        // skip posted meanwhile overwrites the level, and the restore must be judged by the values
        // of the request that was served.
        const int16_t level = int16_t(p.m_run.m_shReorderLevel);
        const uint8_t prevState = p.m_run.m_byPrevRunState;
        const int16_t prevThread = p.m_run.m_shPrevRunStateThread;
        if (c.meanwhile == 1) p.PauseAllThreads();
        if (c.meanwhile == 2) {
            ASSERT_TRUE(p.SkipAnalysedMove(6, 7, 1, TMove{}, 1));
        }
        if (c.meanwhile == 3) p.StopAllThreads();
        // The passing stop replaces the skip and is lowered again before the restore. No request
        // is pending then, so the saved pause for thread 4 still comes back.
        if (c.meanwhile == 4) {
            ASSERT_TRUE(p.PassStopTo(5));
            ASSERT_TRUE(p.m_run.LowerStopOf(5));
        }
        // False tells the caller that a stop for all is in force and has been left standing; in
        // the other rows the call returns true, even where a newer pause or skip was kept.
        EXPECT_EQ(p.RestoreAfterServedSkip(level, prevState, prevThread), c.result);
        EXPECT_EQ(p.GetRunState(), c.endState);
        EXPECT_EQ(p.GetRunStateThread(), c.endThread);
    }
}

TEST(ProblemRunState, PauseNeverReplacesAStopAndResumeLowersOnlyAPause) {
    TChessProblem p;
    p.PauseAllThreads();
    EXPECT_EQ(p.GetRunState(), RUN_STATE_PAUSED);
    EXPECT_EQ(p.GetRunStateThread(), RUN_STATE_ALL_THREADS);
    // Resume lowers this pause to running, but after the stop below it must change nothing, or a
    // resume would set a stopped search going again.
    p.ResumeFromPause();
    EXPECT_EQ(p.GetRunState(), RUN_STATE_RUNNING);
    p.StopAllThreads();
    p.PauseAllThreads();
    EXPECT_EQ(p.GetRunState(), RUN_STATE_STOP);
    p.ResumeFromPause();
    EXPECT_EQ(p.GetRunState(), RUN_STATE_STOP);
}

// A served skip request is withdrawn by a node when it is meant for all
// threads, for the node's thread, or for a worker that thread started at or
// below the node; a request for any other thread stays posted.
TEST(ProblemRunState, ServedSkipWithdrawnOnlyForTheNodesSubtree) {
    TChessProblem p;
    p.SetDirectMateLength(8);  // 15 half-moves
    // The ids form a chain: child was started by thread 1 with 13 half-moves left, deeper by child
    // with 9. Both therefore belong to the node below, which is thread 1 at 13, while other hangs
    // on thread 2.
    const int16_t child = p.AllocateWorkerId(1, 13);
    const int16_t deeper = p.AllocateWorkerId(child, 9);
    const int16_t other = p.AllocateWorkerId(2, 13);
    struct Row {
        const char* name;
        int16_t addressed;
        bool withdrawn;
    };
    const Row rows[] = {
        {"all threads", -1, true},
        {"the node's own thread", 1, true},
        {"a worker the node's thread started here", child, true},
        {"a worker of that worker", deeper, true},
        {"another key-move thread", 70, false},
        {"another thread's worker", other, false},
    };
    for (const Row& r : rows) {
        TChessboard node{true};
        node.m_pProblem = &p;
        AttachSolveRun(node);
        node.m_shPliesLeft = 13;
        node.m_pSearchContext->m_shWorkerId = 1;
        node.m_pSearchContext->m_bResultCutBySkip = false;
        // A row whose request is not withdrawn leaves state 2 behind. Without this reset the next
        // skip would save that as its earlier state, and the restore could not end in 0.
        ASSERT_TRUE(p.SetRunState(0, -1));
        ASSERT_TRUE(p.SkipAnalysedMove(r.addressed, 7, 0, TMove{12, 28, 0, 0}, 0));
        ffm::WithdrawServedRequest(node);
        EXPECT_EQ(p.GetRunState(), r.withdrawn ? 0 : 2) << r.name;
        // The flag goes with the withdrawal: a node that takes the request back also marks its
        // result as cut, and one that leaves it posted does not.
        EXPECT_EQ(node.m_pSearchContext->m_bResultCutBySkip, r.withdrawn) << r.name;
        node.m_pProblem = nullptr;
        AttachSolveRun(node);
        FreeSearchContext(node);
    }
}

// Search threads hammer the protocol while one raises a stop for all; from
// then on every locked read must see state 3 for thread -1.
TEST(ProblemRunState, StopForAllIsNeverLoweredOrNarrowed) {
    TChessProblem p;
    std::atomic<bool> stopped{false};
    std::atomic<bool> done{false};
    std::atomic<int> violations{0};
    std::atomic<long> operations{0};
    // hardware_concurrency may return 0 when the number is unknown; the outer max still gives four
    // threads, and the min caps it at eight.
    const unsigned workers = std::max(4u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            // Fixed seeds give a worker the same draws on each run; only the interleaving of the
            // threads differs.
            std::mt19937 rng(w + 1);
            while (!done.load()) {
                const uint8_t s = uint8_t(rng() % 4);
                // The draw is turned into an int before 1 is taken off, which gives -1 to 3. A
                // random request can thus raise the stop for all early, but nothing is checked
                // before stopped is set.
                const int16_t t = int16_t(int(rng() % 5) - 1);
                switch (rng() % 7) {
                case 0: p.SetRunState(s, t); break;
                case 1: p.RequestRunState(s, t); break;
                case 2: p.PassStopTo(t); break;
                case 3: p.ReturnStopTo(t); break;
                case 4: p.ClearRunState(); break;
                case 5: p.SkipAnalysedMove(t, 599, 1, TMove{}, 1); break;
                default: p.IsStopRequestedFor(t); break;
                }
                operations.fetch_add(1, std::memory_order_relaxed);
                if (stopped.load()) {
                    // State and thread are two separate atomics, so only the lock gives a matching
                    // pair; without it the check could mix the state of one write with the thread
                    // of another.
                    p.LockRunState();
                    const bool ok = p.m_run.m_byRunState.load() == 3 && p.m_run.m_shRunStateThread.load() == -1;
                    p.UnlockRunState();
                    if (!ok) violations.fetch_add(1);
                }
            }
        });
    }
    // Counted operations, not time: every machine runs the same number of
    // them before and after the stop (each wait has a generous deadline).
    auto waitForOperations = [&](long target) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (operations.load() < target && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    waitForOperations(20000);
    p.StopAllThreads();
    // Set only after StopAllThreads has returned, so a worker that sees true may rely on the stop
    // being in place.
    stopped = true;
    const long atStop = operations.load();
    waitForOperations(atStop + 20000);
    done = true;
    // The threads use p and the counters by reference, so they must have ended before the final
    // checks and before these locals go away.
    for (auto& t : threads) t.join();
    EXPECT_EQ(violations.load(), 0);
    EXPECT_EQ(p.GetRunState(), 3);
    EXPECT_EQ(p.GetRunStateThread(), -1);
    // Shows that the second wait reached its target and did not run out at the deadline, which
    // would leave the stop hardly tested.
    EXPECT_GE(operations.load(), atStop + 20000);
}

}  // namespace
