// The notices a forced-mate split gives the progress display when it ends:
// one per worker that started, with no board and the worker's own ply
// stack as the key, on every way out after its workers searched; none when
// no worker searched, and none once the display has taken its callback away.
#include "node_split_fixture.h"

#include <set>
#include <vector>

#include "engine/run/solve_run.h"

namespace {

using namespace split_test;
using ffm::NodeSettings;
using ffm::Reg;

constexpr NodeSettings kLevel4{4, 1, false, Reg::On, false, ffm::kExplicitDepth};

struct Notices {
    static inline std::vector<const void*> keys;
    static inline bool removeOnFirst = false;
    static void Record(TChessboard* board, const void* key) {
        if (board != nullptr) return;  // a node's own progress report
        keys.push_back(key);
        // Taking the callback away from inside its own call makes the remaining workers' notices
        // meet a null callback while the split is still giving them out.
        if (removeOnFirst) SetProgressTextCallback(nullptr);
    }
};

class SplitNotices : public NodeSplit {
protected:
    void SetUp() override {
        NodeSplit::SetUp();
        Notices::keys.clear();
        // The members are static and outlast a test, so a removal asked for by one test would
        // otherwise carry over into the next.
        Notices::removeOnFirst = false;
        SetProgressTextCallback(&Notices::Record);
    }
    void TearDown() override {
        SetProgressTextCallback(nullptr);
        NodeSplit::TearDown();
    }
};

TEST_F(SplitNotices, OnePerStartedWorkerOnEveryEndAfterASearch) {
    struct Case {
        const char* name;
        SplitCase node;
        bool stop;
        uint8_t answer;
    };
    const Case cases[] = {
        {"every worker ends without a mate", {"8/8/8/8/8/2k5/8/4K2R w", "h1h3", "c3c2", 0}, false, 0},
        {"a worker mates", {"8/8/8/4k3/8/8/8/RR2K3 w", "e1e2", "e5d5", 1}, false, 1},
        {"a stop for the splitting thread", {"8/8/8/4k3/8/8/8/RR2K3 w", "e1e2", "e5d5", 1}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Notices::keys.clear();
        SplitNode n(c.node, 4, 0);
        // Only the stop row points this at the node's problem. It is reset straight after the
        // search because n, and the problem in it, end with the iteration.
        if (c.stop) g_stopProblem = &n.problem;
        g_starts = 0;
        EXPECT_EQ(ffm::FindForcedMate<kLevel4>(*n.node, ffm::kReplyBound), c.answer);
        g_stopProblem = nullptr;
        // At least two workers are needed here, since with a single key the check for distinct
        // keys below could not fail.
        ASSERT_GT(g_starts.load(), 1u) << "the node split";
        EXPECT_EQ(Notices::keys.size(), g_starts.load());
        // The set drops duplicates: two workers sharing one ply stack would give two keys but a
        // set of size one.
        const std::set<const void*> distinct(Notices::keys.begin(), Notices::keys.end());
        EXPECT_EQ(distinct.size(), Notices::keys.size()) << "each worker's own ply stack";
        EXPECT_EQ(distinct.count(n.node->m_pSearchContext->m_pPlyStack), 0u) << "never the splitting context's";
    }
}

TEST_F(SplitNotices, NoneWithoutASearchOrOnceTheCallbackIsTakenAway) {
    const SplitCase mates{"8/8/8/4k3/8/8/8/RR2K3 w", "e1e2", "e5d5", 1};
    {
        SCOPED_TRACE("a worker cannot start: the node searches alone");
        g_failAt = 2;
        SplitNode n(mates, 4, 0);
        // The answer is still 1 because the node finds the mate by itself. The failure is disarmed
        // right after, so that the next block can split again.
        EXPECT_EQ(ffm::FindForcedMate<kLevel4>(*n.node, ffm::kReplyBound), 1);
        g_failAt = -1;
        EXPECT_TRUE(Notices::keys.empty());
    }
    {
        SCOPED_TRACE("the callback taken away at the first notice");
        Notices::keys.clear();
        Notices::removeOnFirst = true;
        SplitNode n(mates, 4, 0);
        g_starts = 0;
        EXPECT_EQ(ffm::FindForcedMate<kLevel4>(*n.node, ffm::kReplyBound), 1);
        // With several workers started, a single key shows that the removal silenced the rest;
        // with one worker the count of 1 would prove nothing.
        ASSERT_GT(g_starts.load(), 1u);
        EXPECT_EQ(Notices::keys.size(), 1u);
    }
}

}  // namespace
