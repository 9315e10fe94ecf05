// The thread split of the forced-mate node on real positions, without quick
// searches (the user's depth 0) so that the candidate loops decide and the
// searches stay short: split and serial give the same answers, a failed
// worker start falls back to the serial search, the split's conditions
// hold, and a stop for the splitting thread ends its workers.
#include "node_split_fixture.h"

#include <string>
#include <vector>

#include "engine/forced_mate/first_move_loop.h"
#include "engine/forced_mate/generators.h"
#include "engine/forced_mate/run_state.h"
#include "engine/mate/temporary_register_link.h"

namespace {

using namespace split_test;
using ffm::NodeSettings;
using ffm::Reg;

constexpr NodeSettings kLevel0{0, 1, false, Reg::On, false, ffm::kExplicitDepth};
constexpr NodeSettings kLevel4{4, 1, false, Reg::On, false, ffm::kExplicitDepth};

// Two rooks or queen and rook mate within 13 half-moves; at level 0 only
// by checks; king and rook do not.
const SplitCase kLevel0Cases[] = {
    {"8/8/8/4k3/8/8/8/RR2K3 w", "e1e2", "e5d5", 0},
    {"6k1/8/8/8/8/8/8/RR2K3 w", "e1e2", "g8h8", 1},
    {"8/8/8/8/3k4/8/8/QR2K3 w", "e1e2", "d4e4", 1},
    {"8/8/8/8/8/2k5/8/4K2R w", "h1h3", "c3c2", 0},
};
const SplitCase kLevel4Cases[] = {
    {"8/8/8/4k3/8/8/8/RR2K3 w", "e1e2", "e5d5", 1},
    {"3k4/8/8/8/8/8/8/1R2K2R w", "e1e2", "d8e8", 1},
    {"8/8/8/8/8/2k5/8/4K2R w", "h1h3", "c3c2", 0},
};

TEST_F(NodeSplit, SplitAndSerialGiveTheSameAnswers) {
    {
        SCOPED_TRACE("level 0");
        ExpectSplitAnswersAsSerial<kLevel0>(kLevel0Cases, 0);
    }
    SCOPED_TRACE("level 4");
    ExpectSplitAnswersAsSerial<kLevel4>(kLevel4Cases, 0);
}

TEST_F(NodeSplit, OnlyAnUnboundedNodeBelowTheRootWithinTheThreadLevelsSplits) {
    const SplitCase& c = kLevel4Cases[0];
    SplitNode shallow(c, 4, 0);
    shallow.problem.m_byThreadLevels = 1;
    g_starts = 0;
    ffm::FindForcedMate<kLevel4>(*shallow.node, ffm::kReplyBound);
    EXPECT_EQ(g_starts.load(), 0u) << "one move played is beyond one thread level";

    SplitNode bounded(c, 4, 0);
    g_starts = 0;
    ffm::FindForcedMate<kLevel4>(*bounded.node, 7);
    EXPECT_EQ(g_starts.load(), 0u) << "a bounded node never splits";

    SplitNode root(c, 4, 0);
    g_starts = 0;
    root.root.Board().m_shPliesLeft = 13;
    ffm::FindForcedMate<kLevel4>(root.root.Board(), ffm::kReplyBound);
    EXPECT_EQ(g_starts.load(), 0u) << "the search's root never splits";
}

TEST_F(NodeSplit, AStopForTheSplittingThreadEndsItsWorkers) {
    SplitNode node(kLevel4Cases[0], 4, 0);  // mates without the stop
    g_stopProblem = &node.problem;
    g_starts = 0;
    EXPECT_EQ(ffm::FindForcedMate<kLevel4>(*node.node, ffm::kReplyBound), 0);
    EXPECT_GT(g_starts.load(), 1u) << "the stop came while the workers existed";
    // Returning at all means every worker ended (the split joins them); each
    // gave its worker id back.
    EXPECT_TRUE(node.problem.LiveWorkerIds().empty());
}

// A stop already posted for this thread, or for all threads, when the split
// is asked: no worker starts and the answer is no mate; a stop for another
// thread does not hold the split.
TEST_F(NodeSplit, AStopPostedBeforeTheSplitStartsNoWorker) {
    struct Case {
        const char* name;
        uint8_t runState;
        int16_t thread;
        uint8_t answer;
        bool started;
    };
    const Case cases[] = {
        {"a stop for all threads", RUNSTATE_STOP, -1, 0, false},
        {"a stop for the splitting thread", RUNSTATE_STOP, 0, 0, false},
        {"a stop for another thread", RUNSTATE_STOP, 5, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SplitNode node(kLevel4Cases[0], 4, 0);  // mates
        ASSERT_EQ(node.node->m_pSearchContext->m_shWorkerId, 0);
        TMove moves[ffm::kCandidateListRoom];
        node.node->m_pSearchContext->m_byHandOverState = 0;
        const uint8_t count = ffm::GenerateFFMCandidates(*node.node, 4, moves, false);
        ASSERT_GE(count, 2);
        node.problem.m_shRunStateThread = c.thread;
        node.problem.m_byRunState = c.runState;
        g_starts = 0;
        EXPECT_EQ(ffm::FindForcedMateSplit(*node.node, count, moves, kLevel4), c.answer);
        EXPECT_EQ(g_starts.load() > 0, c.started);
        EXPECT_EQ(ffm::FindForcedMateSplit(*node.node, 0, moves, kLevel4), 0) << "nothing to share";
    }
}

// ------------------------------------------------------------ skips served in a worker

// Every split hands its first worker a skip request at `s_level` (half-moves
// left), posted before the workers are released; the other workers are held
// at their first move (their pause byte 1, read at the entry node's
// register lookup), so the first worker gets a move to serve it at.
struct FirstWorkerSkips {
    static inline FakeProblem* s_problem = nullptr;
    static inline int16_t s_level = 0;
    static inline const TSearchContext* s_splitting = nullptr;
    static inline std::atomic<int> s_worker{-1};
    static inline std::mutex s_lock;
    static inline std::vector<std::string> s_mates;  // squares of each position stored as a mate

    static bool Start(unsigned index) {
        g_starts.fetch_add(1);
        if (index == 0 && s_problem != nullptr) {
            FakeProblem& p = *s_problem;
            s_worker = *p.LiveWorkerIds().begin();
            p.m_shReorderLevel = s_level;
            p.m_byReorderMode = 0;
            p.m_byPrevRunState = RUNSTATE_RUN;
            p.m_shPrevRunStateThread = -1;
            p.m_shRunStateThread = int16_t(s_worker.load());
            p.m_byRunState = RUNSTATE_SKIP;
        }
        return true;
    }
    static uint8_t Find(TChessboard& b, uint16_t, uint16_t) {
        TSearchContext& ctx = *b.m_pSearchContext;
        // Raised, so that a worker cancelled meanwhile stays cancelled.
        if (&ctx != s_splitting && ctx.m_shWorkerId != s_worker.load() && ctx.m_byPause == 0) ctx.m_byPause.Raise();
        return REG_NOTHING;
    }
    static void Insert(TChessboard& b, uint16_t, bool mate) {
        std::lock_guard<std::mutex> lock(s_lock);
        if (mate) s_mates.emplace_back(reinterpret_cast<const char*>(b.m_aBoard), 64);
    }
    static void InsertDoubtful(TChessboard&, uint16_t) {}
    static constexpr TTemporaryRegisterLink kLink{&Find, &Insert, &InsertDoubtful};

    FirstWorkerSkips(FakeProblem& problem, int16_t level, const TSearchContext& splitting) {
        s_problem = &problem;
        s_level = level;
        s_splitting = &splitting;
        s_worker = -1;
        s_mates.clear();
        SetTemporaryRegisterLink(&kLink);
        ffm::SetFFMSplitStartHook(&Start);
    }
    ~FirstWorkerSkips() {
        ffm::SetFFMSplitStartHook(&CountingStart);
        SetTemporaryRegisterLink(nullptr);
        s_problem = nullptr;
    }
};

// A skip request one level above a node makes the node answer 1: the move
// above counts as answered, but nothing is proven, and the search that
// started the line must learn so, also when a split worker served it.
TEST_F(NodeSplit, ASkipServedInAWorkerReachesTheSplittingNodeUnproven) {
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads == 1 ? "served by the node itself" : "served by a worker of its split");
        SplitNode node(kLevel0Cases[3], threads, 0);  // no mate without the skip
        TSearchContext& ctx = *node.node->m_pSearchContext;
        const int16_t level = int16_t(node.node->m_shPliesLeft + 1);
        FirstWorkerSkips skips(node.problem, level, ctx);
        if (threads == 1) {
            node.problem.m_shReorderLevel = level;
            node.problem.m_byPrevRunState = RUNSTATE_RUN;
            node.problem.m_shPrevRunStateThread = -1;
            node.problem.m_shRunStateThread = ctx.m_shWorkerId;
            node.problem.m_byRunState = RUNSTATE_SKIP;
        }
        g_starts = 0;
        EXPECT_EQ(ffm::FindForcedMate<kLevel0>(*node.node, ffm::kReplyBound), 1);
        EXPECT_EQ(g_starts.load() > 0, threads > 1);
        EXPECT_TRUE(ffm::TakeResultCutBySkip(ctx)) << "the 1 is marked as cut short";
    }
}

// King and rook do not mate here within 15 half-moves by checks. When the
// first worker of every reply's split skips that reply's line, each reply
// comes back "answered": the key move must still not be proven, and the
// root must not go into the temporary register as a mate.
TEST_F(NodeSplit, AKeyMoveThatSkipsInSplitWorkersAnsweredIsNeitherProvenNorStored) {
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads == 1 ? "serial" : "four threads per split");
        FakeProblem problem;
        problem.m_shLookForQuickerMateDepth = 0;
        problem.m_byThreadLevels = 2;
        TestPosition root("8/8/8/8/8/2k5/8/4K2R w", 15);
        TChessboard& b = root.Board();
        problem.Attach(b);
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        b.m_byPass = 2;
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_byMaxThreadsPerSplit = uint8_t(threads);
        ctx.m_chFFMLevel = 0;
        ctx.m_chVerifyHeuristics = 1;
        // The level of the position after the key move: the splitting nodes
        // sit one below it.
        FirstWorkerSkips skips(problem, int16_t(b.m_shPliesLeft - 1), ctx);
        TMove key{};
        for (const TMove& m : LegalMoves(b))
            if (MoveText(m) == "h1h3") key = m;
        g_starts = 0;
        EXPECT_FALSE(ffm::ForcedMateProvesKeyMove(b, key));
        EXPECT_EQ(g_starts.load() > 0, threads > 1);
        const std::string squares(reinterpret_cast<const char*>(b.m_aBoard), 64);
        for (const std::string& stored : FirstWorkerSkips::s_mates) EXPECT_NE(stored, squares) << "the root stored as a mate";
    }
}

}  // namespace
