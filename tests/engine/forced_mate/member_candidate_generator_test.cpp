// Which candidate generator a node member runs: the verifying one for
// VerifyHeuristics 1, the other for 0 and -1. The fixture tells them apart:
// king and pawn against the cornered king, where every quiet move leaves
// Black a single reply; the verifying generator keeps such moves (four of
// them), the other finds no forcing move at all, so its node tries none.
#include <gtest/gtest.h>

#include <atomic>

#include "engine/run/search_context.h"
#include "engine/forced_mate/node.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

struct Entries {
    static inline std::atomic<int> count{0};
    static void Hook(const NodeSettings&) { count.fetch_add(1); }
};

TEST(MemberCandidateGenerator, FollowsVerifyHeuristics) {
    struct Case {
        int8_t level, verify;
        bool triesMoves;
    };
    const Case cases[] = {{8, 1, true}, {8, 0, false}, {8, -1, false}, {9, 1, true}, {9, 0, false}, {9, -1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << int(c.level) << ", VerifyHeuristics " << int(c.verify));
        FakeProblem problem;
        problem.m_shLookForQuickerMateDepth = 0;  // no quick search
        TestPosition pos("7k/8/6K1/8/8/8/P7/8 w", 7);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        b.m_pSearchContext->m_chFFMLevel = c.level;
        b.m_pSearchContext->m_chVerifyHeuristics = c.verify;
        Entries::count = 0;
        ffm::g_pfnNodeEntryHook = &Entries::Hook;
        EXPECT_EQ(ffm::FindForcedMateBySettings(NodeSettings{c.level, c.verify, false, Reg::Off, false, ffm::kExplicitDepth},
                                                b, ffm::kReplyBound),
                  0);
        ffm::g_pfnNodeEntryHook = nullptr;
        EXPECT_EQ(Entries::count.load() > 1, c.triesMoves) << "a node below the first one";
    }
}

}  // namespace
