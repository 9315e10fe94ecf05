// The workers of a forced-mate split run the member that split, whichever
// member that is (a node 13 half-moves from the end, one move pair below
// the root, four thread levels).
#include "node_split_fixture.h"

#include <map>
#include <mutex>
#include <thread>

#include "engine/support/moves_log_fixture.h"


namespace {

using namespace split_test;

const SplitCase kNode = {"8/8/8/4k3/8/8/8/RR2K3 w", "e1e2", "e5d5", 1};

// The first node each worker thread enters: the split hands every worker
// the settings of the member that split, whichever member that is.
struct FirstEntries {
    static inline std::mutex mutex;
    static inline std::thread::id splitter;
    static inline std::map<std::thread::id, ffm::NodeSettings> first;
    static void Hook(const ffm::NodeSettings& s) {
        std::lock_guard<std::mutex> lock(mutex);
        if (std::this_thread::get_id() != splitter) first.try_emplace(std::this_thread::get_id(), s);
    }
};

template <ffm::NodeSettings S>
void ExpectWorkersRunTheSplittingMember() {
    FirstEntries::first.clear();
    FirstEntries::splitter = std::this_thread::get_id();
    SplitNode n(kNode, 4, 0);
    g_starts = 0;
    ffm::g_pfnNodeEntryHook = &FirstEntries::Hook;
    ffm::FindForcedMate<S>(*n.node, ffm::kReplyBound);
    ffm::g_pfnNodeEntryHook = nullptr;
    ASSERT_GT(g_starts.load(), 0u) << "the node split";
    EXPECT_FALSE(FirstEntries::first.empty());
    for (const auto& [thread, settings] : FirstEntries::first) EXPECT_TRUE(settings == S);
}

// The logging members write their moves logs into a folder of the test's own.
class SplitMembers : public MovesLogDirectory {
protected:
    void SetUp() override {
        MovesLogDirectory::SetUp();
        ffm::SetFFMSplitStartHook(&CountingStart);
    }
    void TearDown() override {
        ffm::SetFFMSplitStartHook(nullptr);
        MovesLogDirectory::TearDown();
    }
};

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
