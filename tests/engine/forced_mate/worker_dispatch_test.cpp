// Worker records of the forced-mate split, the worker procedure and its 60
// dispatchers, and the starting and cancelling of the workers.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include "board/chess_exception.h"
#include "platform/clock.h"
#include "engine/forced_mate/detail/worker_dispatch_body.h"
#include "engine/forced_mate/worker_dispatch.h"
#include "engine/mate/node_context.h"
#include "engine/support/search_test_support.h"
#include "wait_until.h"

namespace {

using namespace ffm;

// The node members as a double: each call records its compile-time
// settings, its bound and the context it ran in.
struct RecordingNodes {
    // What one call saw. The settings come from the template argument and not from the record, so
    // they show which instantiation the dispatcher really chose.
    struct Call {
        NodeSettings settings;
        uint16_t bound;
        TSearchContext* context;
    };
    static inline std::mutex s_mutex;
    static inline std::vector<Call> s_calls;
    static inline uint8_t s_answer = 1;

    template <NodeSettings S>
    static uint8_t Call(TChessboard& board, uint16_t bound) {
        // The list is shared by all instantiations, so the lock keeps calls from several threads
        // from corrupting it.
        std::lock_guard<std::mutex> lock(s_mutex);
        s_calls.push_back({S, bound, board.m_pSearchContext});
        return s_answer;
    }
    // The recorded calls are static and pile up across runs, so a test resets them before each run
    // whose calls it counts. The answer defaults to 1, a mate.
    static void Reset(uint8_t answer = 1) {
        s_calls.clear();
        s_answer = answer;
    }
};

// A splitting node and worker records whose board copies own clones of its
// context, their entry nodes in slot PliesLeft + 1, as a split fills them.
struct Split {
    // Attaches the problem before any context is cloned, because the tests steer the workers
    // through its run state. Each record then gets its own board copy, a clone of the context
    // owned by that copy, and an entry node inside the clone's ply stack.
    explicit Split(size_t workers, const char* fen = "7k/8/8/8/8/8/8/K5R1 w") : root(fen, 9) {
        fake.Attach(root.Board());
        ResizeFFMThreadParams(records, workers);
        for (size_t i = 0; i < workers; ++i) {
            TMultithreadingLevelParamFFM& r = records[i];
            r.m_pBoardCopy = new TChessboard(root.Board());
            r.m_pBoardCopy->m_pSearchContext = root.Board().m_pSearchContext->Clone(r.m_pBoardCopy);
            TSearchContext& clone = *r.m_pBoardCopy->m_pSearchContext;
            // The entry node lies in the clone's own ply stack, one slot above the root's plies: a
            // root with 9 plies left puts it in slot 10.
            r.m_pNode = &clone.m_pPlyStack[root.Board().m_shPliesLeft + 1];
            *r.m_pNode = root.Board();
            // The entry node has to point at the clone, since this pointer is how the worker, and
            // Context() below, find the worker's own context.
            r.m_pNode->m_pSearchContext = &clone;
            // Record and context must agree on the id. Record 0 gets id 10 and record 8 id 18,
            // which the tests on raised stops rely on.
            r.m_shWorkerId = clone.m_shWorkerId = int16_t(10 + i);
            // A different depth for each worker lets a test tell whose depth was reported: record
            // 0 reports 100, record 63 reports 163.
            clone.m_aSlotDepth[root.Board().m_shPliesLeft + 1] = uint16_t(100 + i);
        }
    }
    // The destructor body runs before the members are destroyed, so the board copies and their
    // clones go while the root and the problem still exist.
    ~Split() { DestroyFFMThreadParams(records); }
    TSearchContext& Context(size_t i) { return *records[i].m_pNode->m_pSearchContext; }

    // Declared first, so it is built before the root that gets attached to it and destroyed after
    // it.
    FakeProblem fake;
    TestPosition root;
    TFFMThreadParams records;
};

// ------------------------------------------------------------ records

TEST(WorkerRecords, ResizeMakesRecordsAtTheirDefaults) {
    TFFMThreadParams q;
    ResizeFFMThreadParams(q, 3);
    ASSERT_EQ(q.size(), 3u);
    for (const TMultithreadingLevelParamFFM& r : q) {
        EXPECT_EQ(r.m_pBoardCopy, nullptr);
        // The same value as kWorkerNoResult: a record that is cancelled before any search still
        // holds it.
        EXPECT_EQ(r.m_chResult.load(), 254);
        EXPECT_EQ(r.m_chState.load(), 0xFF);
        EXPECT_EQ(r.m_shResultDepth, 0);
        EXPECT_EQ(r.m_shWorkerId, -1);
        // No dispatcher serves depth -9. Level 0 and VerifyHeuristics -1 are valid values, so it
        // is the depth that makes a record with unwritten settings be refused instead of running
        // some member.
        EXPECT_EQ(r.m_shLookForQuickerMateDepth, -9);
        EXPECT_TRUE(r.m_bUseTemporaryRegister);
        EXPECT_EQ(r.m_chFFMLevel, 0);
        EXPECT_EQ(r.m_chVerifyHeuristics, -1);
        EXPECT_FALSE(r.m_bMovesLogger);
        EXPECT_FALSE(r.m_bExtraPruningTest);
    }
    TLevelThreadParams level;
    ResizeLevelThreadParams(level, 2);
    EXPECT_EQ(level[1].m_chState.load(), 0xFF);
    EXPECT_EQ(level[1].m_nMultithreadingLevel, 0u);
    EXPECT_EQ(level[1].m_shWorkerId, -1);
}

// The release hook is a plain function pointer and cannot capture a local list, so it reaches the
// test's list through this pointer. Null means that nothing is recorded.
std::vector<TSearchContext*>* g_pReleased = nullptr;
void RecordRelease(TSearchContext* released, TSearchContext*) {
    if (g_pReleased) g_pReleased->push_back(released);
}

TEST(WorkerRecords, ShrinkingReleasesTheLastRecordsFromTheBack) {
    std::vector<TSearchContext*> released;
    g_pReleased = &released;
    ContextReleaseHook.store(&RecordRelease);
    {
        Split split(5);
        std::vector<TSearchContext*> expected;
        // Collects the contexts at indices 4, 3 and 2 before the shrink, since the records that
        // lead to them are gone afterwards. Comparing whole vectors checks the order as well as
        // the set.
        for (size_t i = 4; i >= 2; --i) expected.push_back(&split.Context(i));
        split.records[2].m_shLookForQuickerMateDepth = 11;
        ResizeFFMThreadParams(split.records, 2);
        EXPECT_EQ(released, expected) << "records 5, 4 and 3, each with its cloned context";
        ASSERT_EQ(split.records.size(), 2u);
        // The records that stay keep their boards; only those beyond the new size are released.
        EXPECT_NE(split.records[1].m_pBoardCopy, nullptr);
    }
    // The block above ends first, so the split's destructor releases the last two contexts while
    // the hook and the list are both still in place. The hook is then cleared before the list goes
    // out of scope.
    ContextReleaseHook.store(nullptr);
    g_pReleased = nullptr;
}

// The record has no board copy, so there is nothing to free. The node is a local object here,
// which means the release may drop the pointer but must not delete what it points to.
TEST(WorkerRecords, ReleasingAnEmptyRecordTouchesOnlyItsLinks) {
    TFFMThreadParams q;
    ResizeFFMThreadParams(q, 1);
    TMultithreadingLevelParamFFM& r = q[0];
    TChessboard node(false);
    r.m_pNode = &node;
    r.m_dwThreadId = 77;
    r.m_pMoves = reinterpret_cast<TSplitMoveArray*>(&node);  // never dereferenced by the release
    r.m_chResult = 1;
    r.m_chState = 0;
    r.m_shWorkerId = 3;
    ReleaseThreadParam(r);
    EXPECT_EQ(r.m_pNode, nullptr);
    EXPECT_EQ(r.m_dwThreadId, 0u);
    EXPECT_EQ(r.m_pMoves, nullptr);
    // Result, state and worker id survive the release, so what the worker reported can still be
    // read from a released record.
    EXPECT_EQ(r.m_chResult.load(), 1);
    EXPECT_EQ(r.m_chState.load(), 0);
    EXPECT_EQ(r.m_shWorkerId, 3);
}

// ------------------------------------------------------------ the dispatch

// Runs the worker procedure on this thread for a record already released.
void RunReleased(TMultithreadingLevelParamFFM& r) {
    // The procedure searches a record only once it is released, and with no splitting thread here
    // to do that, the state is set beforehand.
    r.m_chState = kWorkerReleased;
    RunWorker<RecordingNodes>(r);
}

// Takes each cell from its index to settings, into the record, through the dispatcher and back out
// as the template argument of the member that ran. One record serves all cells, so it also shows
// that nothing of the previous cell sticks.
TEST(WorkerDispatch, EveryRecordReachesTheCellOfItsSettings) {
    Split split(1);
    TMultithreadingLevelParamFFM& r = split.records[0];
    for (int i = 0; i < kGridSize; ++i) {
        // The answer alternates, 0 for cell 0 and 1 for cell 1, so a worker that reported a
        // constant would be noticed.
        RecordingNodes::Reset(uint8_t(i % 2));
        WriteNodeSettings(r, GridSettings(i));
        // Cleared each round, because the answer of an earlier cell could otherwise pass for this
        // one's.
        r.m_chResult = kWorkerNoResult;
        RunReleased(r);
        ASSERT_EQ(RecordingNodes::s_calls.size(), 1u) << i;
        EXPECT_TRUE(RecordingNodes::s_calls[0].settings == GridSettings(i)) << "cell " << i;
        EXPECT_EQ(RecordingNodes::s_calls[0].bound, kWorkerBound);
        // The member has to run in the worker's clone and not in the context of the splitting
        // node.
        EXPECT_EQ(RecordingNodes::s_calls[0].context, &split.Context(0));
        EXPECT_EQ(r.m_chResult.load(), i % 2);
        EXPECT_EQ(r.m_chState.load(), kWorkerDone);
    }
}

// Checks both layers: the dispatcher throws the text, while the worker procedure catches the
// exception and turns it into an ordinary end of the worker.
TEST(WorkerDispatch, ValuesWithoutAMemberGiveTheirTextAndNoMate) {
    struct Case {
        const char* name;
        int8_t level, verify;
        int16_t depth;
        const char* text;
    };
    // In each row just one of the three values has no member, so the text must name that one. A
    // level byte of 255 reads as -1 in the signed field.
    const Case cases[] = {
        {"level 12", 12, 0, 9, kNoImplementationLevelText},
        {"level byte 255", -1, 0, 9, kNoImplementationLevelText},
        {"VerifyHeuristics 2", 3, 2, 9, kNoImplementationVerifyText},
        {"depth 0", 3, 1, 0, kNoImplementationDepthText},
        {"depth 3 of the short searches", 3, 0, 3, kNoImplementationDepthText},
        {"depth -1", 0, -1, -1, kNoImplementationDepthText},
        {"the default depth -9", 0, -1, -9, kNoImplementationDepthText},
        {"depth -11", 9, 0, -11, kNoImplementationDepthText},
        {"depth -32767", 9, 0, -32767, kNoImplementationDepthText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Split split(1);
        TMultithreadingLevelParamFFM& r = split.records[0];
        r.m_chFFMLevel = c.level;
        r.m_chVerifyHeuristics = c.verify;
        r.m_shLookForQuickerMateDepth = c.depth;
        RecordingNodes::Reset();
        try {
            DispatchWorkerRecord<RecordingNodes>(r);
            ADD_FAILURE() << "no exception";
        } catch (const ChessException& e) {
            EXPECT_EQ(e.m_sMessage, c.text);
        }
        RunReleased(r);
        EXPECT_EQ(r.m_chResult.load(), 0);
        EXPECT_EQ(r.m_chState.load(), kWorkerDone);
        // The result 0 alone looks like a search that found no mate; this flag tells the two
        // apart.
        EXPECT_TRUE(r.m_bSearchFailed);
        // 100 is the slot depth that Split gave to worker 0.
        EXPECT_EQ(r.m_shResultDepth, 100) << "the depth is reported all the same";
        EXPECT_TRUE(RecordingNodes::s_calls.empty());
    }
}

// Every tuple of the six settings, those with a member and those without:
// the member of the tuple, or the text of the first value without one
// (level, then VerifyHeuristics, then depth) and no mate from the worker.
TEST(WorkerDispatch, EveryTupleReachesItsMemberOrItsText) {
    Split split(1);
    TMultithreadingLevelParamFFM& r = split.records[0];
    int members = 0, refused = 0;
    for (const int8_t level : {int8_t(-1), int8_t(0), int8_t(1), int8_t(2), int8_t(3), int8_t(4), int8_t(5), int8_t(6),
                               int8_t(7), int8_t(8), int8_t(9), int8_t(10)})
        for (const int8_t verify : {int8_t(-2), int8_t(-1), int8_t(0), int8_t(1), int8_t(2)})
            for (const bool log : {false, true})
                for (const bool reg : {false, true})
                    for (const bool prune : {false, true})
                        for (const int16_t depth : {int16_t(-9), int16_t(0), int16_t(3), int16_t(9), int16_t(11),
                                                    int16_t(kExplicitDepth)}) {
                            r.m_chFFMLevel = level;
                            r.m_chVerifyHeuristics = verify;
                            r.m_bMovesLogger = log;
                            r.m_bUseTemporaryRegister = reg;
                            r.m_bExtraPruningTest = prune;
                            r.m_shLookForQuickerMateDepth = depth;
                            // The record is reused for all tuples, so the failure flag and the
                            // answer left by the previous one are cleared before the run.
                            r.m_bSearchFailed = false;
                            r.m_chResult = kWorkerNoResult;
                            RecordingNodes::Reset(1);
                            // The order of the conditions is the order of the refusals: level 10
                            // with depth 3 gives the level text, and level 3 with VerifyHeuristics
                            // 2 and depth 0 gives the VerifyHeuristics text.
                            const char* text = level < 0 || level >= kLevels ? kNoImplementationLevelText
                                               : VerifyIndex(verify) < 0     ? kNoImplementationVerifyText
                                               : DepthIndex(depth) < 0       ? kNoImplementationDepthText
                                                                             : nullptr;
                            const std::string tuple = std::to_string(level) + "/" + std::to_string(verify) + "/" +
                                                      std::to_string(log) + "/" + std::to_string(reg) + "/" +
                                                      std::to_string(prune) + "/" + std::to_string(depth);
                            if (text != nullptr) {
                                ++refused;
                                try {
                                    DispatchWorkerRecord<RecordingNodes>(r);
                                    ADD_FAILURE() << tuple << ": no exception";
                                } catch (const ChessException& e) {
                                    EXPECT_EQ(e.m_sMessage, text) << tuple;
                                }
                            }
                            RunReleased(r);
                            if (text != nullptr) {
                                EXPECT_EQ(r.m_chResult.load(), 0) << tuple;
                                EXPECT_TRUE(r.m_bSearchFailed) << tuple;
                                EXPECT_TRUE(RecordingNodes::s_calls.empty()) << tuple;
                                // A refused tuple ends here, so members counts only the tuples
                                // that reached a node.
                                continue;
                            }
                            ++members;
                            const NodeSettings want{level, verify, log, reg ? Reg::On : Reg::Off, prune, depth};
                            ASSERT_EQ(RecordingNodes::s_calls.size(), 1u) << tuple;
                            EXPECT_TRUE(RecordingNodes::s_calls[0].settings == want) << tuple;
                            EXPECT_EQ(r.m_chResult.load(), 1) << tuple;
                            // The member's split writes the same tuple back.
                            TMultithreadingLevelParamFFM copy;
                            WriteNodeSettings(copy, want);
                            EXPECT_EQ(copy.m_chFFMLevel, level);
                            EXPECT_EQ(copy.m_chVerifyHeuristics, verify);
                            EXPECT_EQ(copy.m_bMovesLogger, log);
                            EXPECT_EQ(copy.m_bUseTemporaryRegister, reg);
                            EXPECT_EQ(copy.m_bExtraPruningTest, prune);
                            EXPECT_EQ(copy.m_shLookForQuickerMateDepth, depth);
                        }
    // Ten levels, three VerifyHeuristics values, three depths and eight combinations of the flags
    // give 720 members. The loops run through 12 * 5 * 8 * 6 = 2880 tuples, which leaves 2160
    // refused.
    EXPECT_EQ(members, kGridSize);
    EXPECT_EQ(refused, 12 * 5 * 2 * 2 * 2 * 6 - kGridSize);
}

TEST(WorkerDispatch, TheShortSearchesSettingsNeverReachTheDispatch) {
    // The splits of the pruning test's short searches write depths 3 and 0,
    // which no dispatcher serves; their bound never lets them split.
    for (const NodeSettings& s : {kFindShortMateForPruning, kFindShortMateForPruningB, kShortSearchLevel3Node}) {
        Split split(1);
        // Writing the settings does not check them: depths 3 and 0 go into the record as they are,
        // and only the dispatch refuses them.
        WriteNodeSettings(split.records[0], s);
        EXPECT_EQ(split.records[0].m_shLookForQuickerMateDepth, s.qmDepth);
        EXPECT_EQ(split.records[0].m_bExtraPruningTest, s.extraPruning);
        EXPECT_THROW(DispatchWorkerRecord<RecordingNodes>(split.records[0]), ChessException);
    }
}

TEST(WorkerProcedure, PreparesTheContextForTheHandOver) {
    // The entry node at the end of a three-board chain.
    Split split(1);
    TMultithreadingLevelParamFFM& r = split.records[0];
    TChessboard first(false), second(false);
    second.m_pParent = &first;
    r.m_pNode->m_pParent = &second;
    // Only the address matters: the recording node never looks at the moves, and the test just
    // compares the pointer.
    r.m_pMoves = reinterpret_cast<TSplitMoveArray*>(&first);
    WriteNodeSettings(r, GridSettings(5));
    RecordingNodes::Reset();
    TSearchContext* seen = nullptr;
    RunReleased(r);
    // The context belongs to the record's board copy, so it can still be read after the worker
    // procedure has returned.
    seen = RecordingNodes::s_calls.at(0).context;
    EXPECT_EQ(seen->m_byHandOverState, 3) << "the entry node takes the split's moves";
    EXPECT_EQ(seen->m_pSplitMoveArray, r.m_pMoves);
    // The line's root is found by following the parents to the end, from the entry node over
    // second to first. Stopping at the direct parent would give second.
    EXPECT_EQ(seen->m_pLineRootBoard, &first);
}

TEST(WorkerProcedure, ACancelledRecordIsLeftAlone) {
    Split split(1);
    TMultithreadingLevelParamFFM& r = split.records[0];
    r.m_chState = kWorkerCancelled;
    RecordingNodes::Reset();
    // Called directly, because RunReleased would overwrite the cancelled state.
    RunWorker<RecordingNodes>(r);
    EXPECT_EQ(r.m_chState.load(), kWorkerCancelled);
    EXPECT_EQ(r.m_chResult.load(), kWorkerNoResult);
    // Still 0 and not the 100 of the worker's slot: a cancelled worker does not even report its
    // depth.
    EXPECT_EQ(r.m_shResultDepth, 0);
    EXPECT_EQ(split.Context(0).m_byHandOverState, 0);
    EXPECT_TRUE(RecordingNodes::s_calls.empty());
}

// The stop is lowered only when the context is marked for it, the run state is a stop and the stop
// names this very worker. The rows break the last two conditions in turn, with the mark set in
// each of them.
TEST(WorkerProcedure, AWorkerLowersOnlyTheStopItRaisedForItself) {
    struct Case {
        const char* name;
        uint8_t state;
        int16_t thread;
        uint8_t after;
    };
    // The worker's id is 10.
    const Case cases[] = {
        {"its own stop goes", RUNSTATE_STOP, 10, RUNSTATE_RUN},
        {"a stop for all threads stays", RUNSTATE_STOP, -1, RUNSTATE_STOP},
        {"another worker's stop stays", RUNSTATE_STOP, 7, RUNSTATE_STOP},
        {"the user's pause stays", RUNSTATE_PAUSE, -1, RUNSTATE_PAUSE},
        {"a pending skip stays", RUNSTATE_SKIP, 10, RUNSTATE_SKIP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Split split(1);
        TMultithreadingLevelParamFFM& r = split.records[0];
        WriteNodeSettings(r, GridSettings(0));
        split.Context(0).m_bClearStopWhenDone = true;
        split.fake.m_byRunState = c.state;
        split.fake.m_shRunStateThread = c.thread;
        RecordingNodes::Reset();
        RunReleased(r);
        EXPECT_EQ(split.fake.m_byRunState.load(), c.after);
        // The mark itself is used up in each case, whether or not a stop was lowered.
        EXPECT_FALSE(split.Context(0).m_bClearStopWhenDone);
    }
}

// ------------------------------------------------------------ worker threads

// A node double for many threads at once: level parity as the answer.
struct ThreadNodes {
    // Atomic, since the workers count their calls concurrently. The answer depends on the template
    // argument alone, so each record's result can be checked without recording who called.
    static inline std::atomic<int> s_calls{0};
    template <NodeSettings S>
    static uint8_t Call(TChessboard&, uint16_t) {
        s_calls.fetch_add(1);
        return uint8_t(S.level % 2);
    }
};

TEST(WorkerThreads, SixtyFourWorkersReportTheirResults) {
    Split split(64);
    ThreadNodes::s_calls = 0;
    for (size_t i = 0; i < 64; ++i) {
        // Steps of 11 spread the workers over the grid: worker 1 gets cell 11 and worker 63 cell
        // 693, so no two of them share a cell.
        WriteNodeSettings(split.records[i], GridSettings(int(i * 11 % kGridSize)));
        // Workers 0, 8, 16 and so on up to 56 carry the mark, but their ids are 10, 18, 26 and so
        // on, and only id 18 matches the stop set below.
        split.Context(i).m_bClearStopWhenDone = i % 8 == 0;
    }
    split.fake.m_byRunState = RUNSTATE_STOP;
    split.fake.m_shRunStateThread = 18;  // worker 8 raised a stop for itself
    const size_t stack = platform::StackSizeForPlies(split.root.Board().m_shPliesTotal);
    ASSERT_EQ(StartFFMWorkers(split.records, stack, 0, {}, &ThreadProcFFM<ThreadNodes>), 0);
    // The results and depths may be read only after this wait, when no worker writes to its record
    // any more.
    WaitForFFMWorkers(split.records);
    EXPECT_EQ(ThreadNodes::s_calls.load(), 64);
    for (size_t i = 0; i < 64; ++i) {
        const TMultithreadingLevelParamFFM& r = split.records[i];
        EXPECT_EQ(r.m_chState.load(), kWorkerDone);
        EXPECT_EQ(r.m_chResult.load(), GridSettings(int(i * 11 % kGridSize)).level % 2) << i;
        EXPECT_EQ(r.m_shResultDepth, int16_t(100 + i));
    }
    EXPECT_EQ(split.fake.m_byRunState.load(), RUNSTATE_RUN) << "worker 8 lowered its own stop";
}

TEST(WorkerThreads, AThreadThatCannotStartCancelsTheOthers) {
    Split split(12);
    // The settings are valid, so a worker that was wrongly let go would reach a node and be
    // counted.
    for (TMultithreadingLevelParamFFM& r : split.records) WriteNodeSettings(r, GridSettings(0));
    ThreadNodes::s_calls = 0;
    int made = 0;
    // Starts nine real threads and then throws the error a thread constructor gives when the
    // system has no resources left.
    const TThreadStarter failsAtTheTenth = [&](std::function<void()> body, size_t stack, int nice) {
        if (++made == 10) throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        return platform::Thread(std::move(body), stack, nice);
    };
    EXPECT_EQ(StartFFMWorkers(split.records, platform::kMinThreadStackSize, 0, failsAtTheTenth, &ThreadProcFFM<ThreadNodes>),
              kSplitThreadsFailed);
    // Nine threads were already running, so a count of zero shows that workers are held back until
    // all of them have been started.
    EXPECT_EQ(ThreadNodes::s_calls.load(), 0) << "no worker searched";
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_EQ(split.records[i].m_chState.load(), kWorkerCancelled);
        EXPECT_EQ(split.records[i].m_chResult.load(), kWorkerNoResult);
        EXPECT_EQ(split.Context(i).m_byHandOverState, 0);
    }
    // The tenth record and the two after it never got a thread, so they keep the waiting state
    // they were created with.
    for (size_t i = 9; i < 12; ++i) EXPECT_EQ(split.records[i].m_chState.load(), kWorkerWaiting);
}

// Waits in its node until the worker's own pause byte asks it to give up.
struct CancellableNodes {
    static inline std::atomic<int> s_waiting{0};
    template <NodeSettings S>
    static uint8_t Call(TChessboard& board, uint16_t) {
        // Counted before the polling starts, so the test can tell when all workers are inside
        // their node.
        s_waiting.fetch_add(1);
        TSearchContext& ctx = *board.m_pSearchContext;
        // The deadline keeps a broken cancellation from hanging the test.
        for (int i = 0; i < 10000 && node_support::LoadPause(ctx) < 2; ++i) platform::SleepMs(1);
        // Giving up on request answers 0 and running into the deadline answers 1, so the results
        // show which of the two ended the node.
        return node_support::LoadPause(ctx) >= 2 ? 0 : 1;
    }
};

TEST(WorkerThreads, ASplitCancelsItsWorkersWithoutTheRunState) {
    Split split(4);
    for (TMultithreadingLevelParamFFM& r : split.records) WriteNodeSettings(r, GridSettings(100));
    split.fake.m_byRunState = RUNSTATE_PAUSE;
    // The pause names thread 2, while the workers here have the ids 10 to 13. Both values must
    // come through the cancelling unchanged.
    split.fake.m_shRunStateThread = 2;
    CancellableNodes::s_waiting = 0;
    ASSERT_EQ(StartFFMWorkers(split.records, platform::kMinThreadStackSize, 0, {}, &ThreadProcFFM<CancellableNodes>), 0);
    // Cancelling only after all four have entered their node makes this a test of stopping running
    // searches, not of workers that never began.
    ASSERT_TRUE(ffm_test::WaitUntil([] { return CancellableNodes::s_waiting.load() == 4; }));
    CancelFFMWorkers(split.records);
    WaitForFFMWorkers(split.records);
    for (const TMultithreadingLevelParamFFM& r : split.records) EXPECT_EQ(r.m_chResult.load(), 0);
    EXPECT_EQ(split.fake.m_byRunState.load(), RUNSTATE_PAUSE) << "the user's request is untouched";
    EXPECT_EQ(split.fake.m_shRunStateThread.load(), 2);
}

}  // namespace
