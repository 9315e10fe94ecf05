// The depth-9 members' choice of quick search when White is in check or
// Black's king has just left a corner: which attacker of a checking queen
// counts, how the attackers are counted, and that the mask the node
// prepares for its quick searches is the one the choice reads.
#include <gtest/gtest.h>

#include <vector>

#include "engine/heuristics/special_heuristic.h"
#include "engine/forced_mate/detail/node_body.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"

namespace {

using ffm::NodeSettings;
using ffm::Reg;

struct Row {
    const char* name;
    const char* fen;
    std::vector<const char*> line;  // played from the position first (15 half-moves left)
    uint16_t cap;
};

TEST(CheckingQueenChoice, TheAttackersAreCountedAndChosenAsTheRulesSay) {
    const Row rows[] = {
        // The rook is listed after the queen but is the cheaper: the queen,
        // taken back by the knight, would not win.
        {"a rook cheaper than a queen listed before it", "2R5/7k/8/1n2Q3/8/2q5/8/K7 w", {}, 13},
        {"the same without the rook: the queen is taken back", "8/7k/8/1n2Q3/8/2q5/8/K7 w", {}, 11},
        {"a rook wins the queen even when it is taken back", "k7/8/8/1n6/8/2q5/8/K1R5 w", {}, 13},
        // A pinned rook is no capturer but still counts among the
        // attackers: with two of them nothing is lifted and the king beside
        // the queen does not matter.
        {"a queen and a pinned rook, the king beside the queen", "r7/2Q5/8/8/3k4/R1q5/8/K7 w", {}, 13},
        {"the queen alone, the king beside", "8/2Q5/8/8/3k4/2q5/8/K7 w", {}, 11},
        {"a double check", "4r2k/8/8/8/8/3n4/8/4K3 w", {}, 11},
        {"the king from a square beside the corner", "7K/7R/8/8/8/8/8/1k6 w", {"h7h6", "b1c2"}, 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TestPosition pos(r.fen, 15);
        TChessboard& root = pos.Board();
        root.m_nHeuristics = 0;
        TChessboard* node = r.line.empty() ? &root : PlayLine(root, r.line);
        node->m_nHeuristics = 0;
        EXPECT_EQ(ffm::detail::DepthNineCap(*node, false), r.cap);
    }
}

// Bishop takes the checking queen with mate: every capped search finds it,
// so the credited cap shows which one ran. Under the sweeping rook only
// rooks count as capturers, but the VerifyHeuristics 0 members run their
// quick searches under an empty mask, so there the bishop counts.
TEST(CheckingQueenChoice, TheSweepingRookFilterFollowsTheMaskOfTheQuickSearches) {
    struct Case {
        int8_t verify;
        uint16_t credited;
    };
    const Case cases[] = {{0, 13}, {1, 11}, {-1, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.verify));
        FakeProblem problem;
        TestPosition pos("7k/7p/8/8/8/2q5/6R1/K3B3 w", 13);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_nHeuristics = SH_SWEEPINGWHITEROOK;
        b.m_nHeurParams = ComputeHeurParams(b);
        const NodeSettings s{8, c.verify, false, Reg::Off, false, 9};
        ASSERT_EQ(ffm::detail::ChooseQuickSearch(s, b, 0xFFFD).kind, ffm::detail::TQuickSearchChoice::Kind::DepthNine);
        EXPECT_EQ(ffm::detail::QuickSearch(s, b, 0xFFFD, false), c.credited);
        EXPECT_EQ(b.m_nHeuristics, uint32_t(SH_SWEEPINGWHITEROOK));
    }
}

}  // namespace
