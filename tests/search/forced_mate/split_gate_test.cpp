// When a forced-mate node shares its candidates out among threads: each
// condition of the gate on its own, from a node that splits (13 half-moves
// left, one move pair below the root, four thread levels).
#include "node_split_fixture.h"

#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "core/legal_moves.h"
#include "search/forced_mate/detail/node_body.h"

namespace {

using namespace split_test;

// Checks the decision to split, the split itself and the settings its workers run with, in three
// stages. The gate cases take a fresh node, alter one thing and ask MaySplit directly, so no
// search runs there. The entry cases call FindForcedMateSplit with a move list and read g_starts
// to see whether workers began. The member cases run a whole node and record, through the node
// entry hook, what each worker thread enters first. The hooks and g_starts are shared by the whole
// program, so a test sets them before its search and clears its hooks afterwards.
struct GateCase {
    const char* what;
    std::function<void(SplitNode&)> change;
    uint16_t bound = ffm::kReplyBound;
    uint8_t handOver = 0;
    uint8_t count = 5;
    bool splits;
};

// The test calls change for each row without checking it, and an empty std::function would throw,
// so rows that leave the node alone pass this instead.
void Nothing(SplitNode&) {}

// Both the gate and the entry cases start from this position after e1e2 e5d5, as do the member
// runs, so changing it affects every test below.
const SplitCase kNode = {"8/8/8/4k3/8/8/8/RR2K3 w", "e1e2", "e5d5", 1};
constexpr ffm::NodeSettings kSplitter{4, 1, false, ffm::Reg::On, false, ffm::kExplicitDepth};

TEST(SplitGate, EachConditionOnItsOwn) {
    // Thresholds are pinned from both sides: bound 16384 splits and 16383 does not, two candidates
    // split and one does not. Each row spells out all six fields, because splits comes last and
    // has no default.
    const GateCase cases[] = {
        {"a node that meets every condition", Nothing, ffm::kReplyBound, 0, 5, true},
        {"the smallest unbounded move bound", Nothing, 16384, 0, 5, true},
        {"a bounded node", Nothing, 16383, 0, 5, false},
        {"a resumed list (hand-over state 1)", Nothing, ffm::kReplyBound, 1, 5, false},
        {"a split worker's entry node (hand-over state 3)", Nothing, ffm::kReplyBound, 3, 5, false},
        {"two candidates", Nothing, ffm::kReplyBound, 0, 2, true},
        {"one candidate", Nothing, ffm::kReplyBound, 0, 1, false},
        {"11 half-moves left", [](SplitNode& n) { n.node->m_shPliesLeft = 11; }, ffm::kReplyBound, 0, 5, false},
        {"11 half-moves left with search flag 0x20",
         [](SplitNode& n) {
             // With the flag the least depth drops from 13 to 11: the same 11 half-moves are
             // refused in the row above, where the flag is not set.
             n.node->m_shPliesLeft = 11;
             // The flag is added by OR so that the node's other search flags stay as the fixture
             // left them; the cast is needed because the OR yields an int.
             n.node->m_shSearchFlags = int16_t(n.node->m_shSearchFlags | 0x20);
         },
         ffm::kReplyBound, 0, 5, true},
        {"12 half-moves left with search flag 0x20",
         [](SplitNode& n) {
             // 12 half-moves split only with the flag; the next row repeats the depth without it
             // and is refused, which shows the limit there is 13 and not 12.
             n.node->m_shPliesLeft = 12;
             n.node->m_shSearchFlags = int16_t(n.node->m_shSearchFlags | 0x20);
         },
         ffm::kReplyBound, 0, 5, true},
        {"12 half-moves left", [](SplitNode& n) { n.node->m_shPliesLeft = 12; }, ffm::kReplyBound, 0, 5, false},
        {"10 half-moves left with search flag 0x20",
         [](SplitNode& n) {
             // The first depth below the lowered limit of 11, so even the flag does not help.
             n.node->m_shPliesLeft = 10;
             n.node->m_shSearchFlags = int16_t(n.node->m_shSearchFlags | 0x20);
         },
         ffm::kReplyBound, 0, 5, false},
        {"9 half-moves left with search flag 0x20",
         [](SplitNode& n) {
             n.node->m_shPliesLeft = 9;
             n.node->m_shSearchFlags = int16_t(n.node->m_shSearchFlags | 0x20);
         },
         ffm::kReplyBound, 0, 5, false},
        {"one move played, two thread levels", [](SplitNode& n) { n.problem.m_Settings.m_byThreadLevels = 2; },
         ffm::kReplyBound, 0, 5, true},
        {"one move played, one thread level", [](SplitNode& n) { n.problem.m_Settings.m_byThreadLevels = 1; },
         ffm::kReplyBound, 0, 5, false},
        {"one thread level, solving from the current position: one level more",
         [](SplitNode& n) {
             // One level alone refuses a node with one move played, as the row before shows; the
             // extra level makes it two, which is enough.
             n.problem.m_Settings.m_byThreadLevels = 1;
             n.problem.m_Settings.m_bSolvingFromCurrentPosition = true;
         },
         ffm::kReplyBound, 0, 5, true},
        {"the position the search started from",
         [](SplitNode& n) { n.node->m_shPliesTotal = n.node->m_shPliesLeft; }, ffm::kReplyBound, 0, 5, false},
        {"inside a quicker-mate search", [](SplitNode& n) { n.node->m_pSearchContext->m_byQuickerMateNesting = 1; },
         ffm::kReplyBound, 0, 5, false},
        {"inside a short mate search", [](SplitNode& n) { n.node->m_pSearchContext->m_byShortMateNesting = 1; },
         ffm::kReplyBound, 0, 5, false},
        {"inside a reply ordering", [](SplitNode& n) { n.node->m_pSearchContext->m_byReplyOrderingNesting = 1; },
         ffm::kReplyBound, 0, 5, false},
        {"inside an analysis of White's moves",
         [](SplitNode& n) { n.node->m_pSearchContext->m_byWhiteMoveAnalysisNesting = 1; }, ffm::kReplyBound, 0, 5,
         false},
        {"inside a line with inserted passing moves",
         [](SplitNode& n) { n.node->m_pSearchContext->m_shAdditionalMovesPly = 0; }, ffm::kReplyBound, 0, 5, false},
        {"under the zugzwang-triangle heuristic", [](SplitNode& n) { n.node->m_nHeuristics |= SH_ZUGZWANGTRIANGLES; },
         ffm::kReplyBound, 0, 5, false},
    };
    for (const GateCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built anew for each row, so one row's change cannot leak into the next.
        SplitNode n(kNode, 4, 0);
        ASSERT_NE(n.node, nullptr);
        // Checked before the change, because the depth rows only mean something if the untouched
        // node stands exactly at the limit of 13.
        ASSERT_EQ(n.node->m_shPliesLeft, 13);
        c.change(n);
        // The gate receives only the number of candidates, so count needs no real move list behind
        // it.
        EXPECT_EQ(ffm::detail::MaySplit(*n.node, c.bound, c.handOver, c.count), c.splits);
    }
}

// A split with nothing to share, or entered with a stop for its thread
// (or for every thread), answers 0 and starts no worker; a stop for
// another thread lets it run.
TEST(SplitEntry, NoMovesOrAStopForThisThreadStartNoWorker) {
    struct Case {
        const char* what;
        uint8_t count;
        // -1 addresses every thread, 0 the splitting thread, whose worker id is set to 0 below,
        // and 7 some other thread.
        int16_t stopThread;  // -2: no stop
        bool starts;
    };
    const Case cases[] = {
        {"no moves", 0, -2, false},
        {"a stop for every thread", 5, -1, false},
        {"a stop for this thread", 5, 0, false},
        {"a stop for another thread", 5, 7, true},
        {"no stop", 5, -2, true},
    };
    ffm::SetFFMSplitStartHook(&CountingStart);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SplitNode n(kNode, 4, 0);
        n.node->m_pSearchContext->m_shWorkerId = 0;
        // Without a stop both fields keep the values of the fresh problem.
        if (c.stopThread != -2) {
            n.problem.m_shRunStateThread = c.stopThread;
            n.problem.m_byRunState = 3;
        }
        TMove moves[MAX_MOVES];
        const uint8_t legal = CollectLegalWhiteMoves(*n.node, moves);
        // Only the first count entries are handed over, so the position must offer at least that
        // many legal moves, or the split would read unfilled ones.
        ASSERT_GE(legal, c.count);
        g_starts = 0;
        const uint8_t answer = ffm::FindForcedMateSplit(*n.node, c.count, moves, kSplitter);
        EXPECT_EQ(g_starts.load() > 0, c.starts);
        // When workers ran, the answer depends on the search and is left unchecked; this test is
        // about starting only.
        if (!c.starts) {
            EXPECT_EQ(answer, 0);
        }
    }
    ffm::SetFFMSplitStartHook(nullptr);
}

// The first node each worker thread enters: the split hands every worker
// the settings of the member that split, whichever member that is.
struct FirstEntries {
    static inline std::mutex mutex;
    static inline std::thread::id splitter;
    static inline std::map<std::thread::id, ffm::NodeSettings> first;
    static void Hook(const ffm::NodeSettings& s) {
        std::lock_guard<std::mutex> lock(mutex);
        // The splitting thread enters the node too and is skipped. try_emplace keeps a thread's
        // first entry, so the deeper nodes it enters later, perhaps with other settings, do not
        // overwrite it.
        if (std::this_thread::get_id() != splitter) first.try_emplace(std::this_thread::get_id(), s);
    }
};

template <ffm::NodeSettings S>
void ExpectWorkersRunTheSplittingMember() {
    // The map is static and outlives a run; entries left from the previous member would fail the
    // comparison with S.
    FirstEntries::first.clear();
    // Must be set before the hook is installed, or the splitter's own entry would be recorded as a
    // worker's.
    FirstEntries::splitter = std::this_thread::get_id();
    SplitNode n(kNode, 4, 0);
    g_starts = 0;
    ffm::g_pfnNodeEntryHook = &FirstEntries::Hook;
    ffm::FindForcedMate<S>(*n.node, ffm::kReplyBound);
    ffm::g_pfnNodeEntryHook = nullptr;
    ASSERT_GT(g_starts.load(), 0u) << "the node split";
    // An empty map would let the loop below pass without comparing anything.
    EXPECT_FALSE(FirstEntries::first.empty());
    for (const auto& [thread, settings] : FirstEntries::first) EXPECT_TRUE(settings == S);
}

// The start hook is what makes g_starts count; TearDown removes it even when a fatal assertion
// ends the test body early.
class SplitMembers : public ::testing::Test {
protected:
    void SetUp() override { ffm::SetFFMSplitStartHook(&CountingStart); }
    void TearDown() override { ffm::SetFFMSplitStartHook(nullptr); }
};

// The five members differ in level, register use, extra pruning, log and VerifyHeuristics, so a
// worker started with fixed settings would fail in at least four of them. A fatal assertion in the
// helper leaves only that helper, and the remaining members still run.
TEST_F(SplitMembers, EveryWorkerRunsTheMemberThatSplit) {
    using ffm::NodeSettings;
    using ffm::Reg;
    {
        SCOPED_TRACE("level 0, register, VerifyHeuristics -1");
        ExpectWorkersRunTheSplittingMember<NodeSettings{0, -1, false, Reg::On, false, ffm::kExplicitDepth}>();
    }
    {
        SCOPED_TRACE("level 1, no register, extra pruning, VerifyHeuristics 1");
        ExpectWorkersRunTheSplittingMember<NodeSettings{1, 1, false, Reg::Off, true, ffm::kExplicitDepth}>();
    }
    {
        SCOPED_TRACE("level 4, register, VerifyHeuristics 0, with the moves log");
        ExpectWorkersRunTheSplittingMember<NodeSettings{4, 0, true, Reg::On, false, ffm::kExplicitDepth}>();
    }
    {
        SCOPED_TRACE("level 4, no register, VerifyHeuristics 1");
        ExpectWorkersRunTheSplittingMember<NodeSettings{4, 1, false, Reg::Off, false, ffm::kExplicitDepth}>();
    }
    {
        SCOPED_TRACE("level 0, no register, extra pruning, VerifyHeuristics -1");
        ExpectWorkersRunTheSplittingMember<NodeSettings{0, -1, false, Reg::Off, true, ffm::kExplicitDepth}>();
    }
}

}  // namespace
