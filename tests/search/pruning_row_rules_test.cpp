// Single rules of the pruning test's rows, each shown by a small position
// where flipping the rule changes the answer: the qualifiers the edge
// quicker-mate search runs under, the double check of the uncapturable check
// chain, and the gates of the three-moves, lost-figure, one-colour and
// queen-check rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/search_context.h"
#include "core/special_heuristic.h"
#include "search/pruning_rows.h"
#include "search/pruning_test.h"
#include "search/search_hooks.h"
#include "search_test_support.h"

namespace {

// ---------------------------------------------------------------- edge quicker mate

// The edge qualifiers a search node saw while the quicker-mate search of the
// lost-figure row ran.
struct SeenQualifiers {
    int positions = 0;
    bool inclCorner = false, strict = false, almostStrict = false, onAdvancedPawn = false;
    uint8_t relaxCaptures = 0;
    uint32_t heuristics = 0;
};
SeenQualifiers g_Seen;

void RecordQualifiers(const TChessboard& b) {
    const TSearchContext& ctx = *b.m_pSearchContext;
    ++g_Seen.positions;
    g_Seen.inclCorner = ctx.m_bKeepKingOnEdgeInclCorner;
    g_Seen.strict = ctx.m_bKeepKingOnEdgeStrict;
    g_Seen.almostStrict = ctx.m_bKeepKingOnEdgeAlmostStrict;
    g_Seen.onAdvancedPawn = ctx.m_bEdgeRelaxOnAdvancedPawn;
    g_Seen.relaxCaptures = ctx.m_byEdgeRelaxCaptures;
    g_Seen.heuristics = b.m_nHeuristics;
}

TEST(PruningRowRules, EdgeQuickerMateRunsUnderThePlainEdgeHeuristic) {
    struct Case {
        const char* about;
        const char* fen;  // White to move, no mate within the search
        bool edgeForm;    // the edge heuristic replaces the qualifiers
    };
    const Case kCases[] = {
        {"the black king on the edge", "k7/8/8/8/8/8/8/4K2N w", true},
        {"the black king on b7", "8/1k6/8/8/8/8/8/4K2N w", true},
        {"the black king in the centre", "8/8/8/3k4/8/8/8/4K2N w", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 5);
        TChessboard& b = pos.Board();
        FakeProblem problem;  // the nodes count their positions into it
        b.m_pProblem = problem.AsProblem();
        TSearchContext& ctx = *b.m_pSearchContext;
        b.m_nHeuristics = SH_DONTLOSEANYFIGURES;
        ctx.m_bKeepKingOnEdgeInclCorner = false;
        ctx.m_bKeepKingOnEdgeStrict = ctx.m_bKeepKingOnEdgeAlmostStrict = ctx.m_bEdgeRelaxOnAdvancedPawn = true;
        ctx.m_byEdgeRelaxCaptures = 2;
        g_Seen = {};
        g_pfnPositionCountedHook.store(&RecordQualifiers);
        const bool mate = LookForQuickerMate9OnEdge(b);
        g_pfnPositionCountedHook.store(nullptr);
        EXPECT_FALSE(mate);
        ASSERT_GT(g_Seen.positions, 0);
        EXPECT_EQ((g_Seen.heuristics & SH_KEEPKINGONTHEEDGE) != 0, c.edgeForm);
        EXPECT_EQ(g_Seen.inclCorner, c.edgeForm);
        EXPECT_EQ(g_Seen.strict, !c.edgeForm);
        EXPECT_EQ(g_Seen.almostStrict, !c.edgeForm);
        EXPECT_EQ(g_Seen.onAdvancedPawn, !c.edgeForm);
        EXPECT_EQ(g_Seen.relaxCaptures, c.edgeForm ? 0 : 2) << "the capture relaxation is cleared with the others";
        // Everything is back after the call.
        EXPECT_EQ(b.m_nHeuristics, uint32_t(SH_DONTLOSEANYFIGURES));
        EXPECT_FALSE(ctx.m_bKeepKingOnEdgeInclCorner);
        EXPECT_TRUE(ctx.m_bKeepKingOnEdgeStrict && ctx.m_bKeepKingOnEdgeAlmostStrict && ctx.m_bEdgeRelaxOnAdvancedPawn);
        EXPECT_EQ(ctx.m_byEdgeRelaxCaptures, 2);
    }
}

// ---------------------------------------------------------------- uncapturable check chain

TEST(PruningRowRules, UncapturableChecksSkipADoubleCheckWhoseDiscovererBlackAttacks) {
    // 1.Ng6+ is a double check (knight and the rook a8); Black's only move
    // Kh7 runs into 2.Rh8 mate. A black bishop on the long diagonal attacks
    // the rook that uncovers the check, and the chain then does not follow
    // the double check (nor the discovered checks of the same rook).
    struct Case {
        const char* about;
        const char* fen;  // White to move
        bool mates;
    };
    const Case kCases[] = {
        {"the discovering rook is not attacked", "R4N1k/6p1/8/5P2/8/8/8/K7 w", true},
        {"a black bishop attacks the discovering rook", "R4N1k/6p1/8/3b1P2/8/8/8/K7 w", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 3);
        EXPECT_EQ(HasForcedMateByUncapturableChecks(pos.Board(), 7), c.mates);
        // The chain of the check branch tries a capturable discoverer all the
        // same: it finds the mate in both.
        EXPECT_TRUE(CanWhiteForceMateByChecks(pos.Board()));
    }
}

}  // namespace
