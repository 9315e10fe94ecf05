// The heuristics the engine chooses for a problem's start position and the
// relaxation steps after it, as the find-by-heuristics criteria ask them.
#include <gtest/gtest.h>

#include "app/solve_test_support.h"
#include "engine/run/search_context.h"
#include "problems/problem_heuristics.h"
#include "stores/registers/temporary_register.h"

namespace {

TEST(ProblemHeuristics, ChoiceThenStepsDownToNothing) {
    const char* fens[] = {
        "8/8/8/8/4p3/2Pp3P/KRpp2Bp/2kb3Q w - - 0 1",
        "4bQ1N/4pp2/3r1p1N/q4ppR/2BP1k1B/p4PR1/3P1b2/7K w - - 0 1",
        "7Q/8/4P1p1/3P1pp1/1r4k1/1Bp2p2/1PK2P2/6N1 w - - 0 1",
        "b7/3Q4/8/4K3/8/4P3/7p/6kN w - - 0 1",
    };
    int chosen = 0;
    for (const char* fen : fens) {
        auto problem = solve_test::ProblemFromFen(fen, 4);
        const THeuristicsAnswer first = AnalyseProblemHeuristics(*problem, true);
        chosen += first.m_nMask != 0;
        TChessboard& root = *problem->GetRootBoard();
        EXPECT_EQ(first.m_nMask, root.m_nHeuristics) << fen << ": the start position keeps the chosen mask";
        EXPECT_EQ(problem->TemporaryRegister().GetElementsIn(), 0u) << fen << ": released";
        // Every step weakens the mask until nothing is left.
        uint32_t mask = first.m_nMask;
        int steps = 0;
        for (; mask != 0 && steps < 64; ++steps) {
            const THeuristicsAnswer step = RelaxProblemHeuristicsStep(*problem);
            EXPECT_EQ(step.m_nMask, root.m_nHeuristics) << fen;
            if (step.m_nMask != 0) {
                EXPECT_FALSE(step.m_sText.empty()) << fen;
            }
            mask = step.m_nMask;
        }
        EXPECT_EQ(mask, 0u) << fen << " after " << steps << " steps";
        EXPECT_EQ(RelaxProblemHeuristicsStep(*problem).m_nMask, 0u) << fen;
    }
    EXPECT_GT(chosen, 0) << "the choice picks a heuristic for some of them";
}

// Whether the engine forces safe mode is its own verdict on the position: a
// safe mode left on the problem by an earlier solve (the quick-mode setting
// off) must not make every problem count as forced.
TEST(ProblemHeuristics, ForcedSafeModeIsTheEnginesOwnVerdict) {
    const char* fens[] = {
        "8/8/8/8/4p3/2Pp3P/KRpp2Bp/2kb3Q w - - 0 1",
        "4bQ1N/4pp2/3r1p1N/q4ppR/2BP1k1B/p4PR1/3P1b2/7K w - - 0 1",
        "7Q/8/4P1p1/3P1pp1/1r4k1/1Bp2p2/1PK2P2/6N1 w - - 0 1",
        "b7/3Q4/8/4K3/8/4P3/7p/6kN w - - 0 1",
    };
    int notForced = 0;
    for (const char* fen : fens) {
        auto fresh = solve_test::ProblemFromFen(fen, 4);
        const THeuristicsAnswer expected = AnalyseProblemHeuristics(*fresh, true);
        notForced += !expected.m_bSafeMode;
        auto solvedBefore = solve_test::ProblemFromFen(fen, 4);
        solvedBefore->m_bSafeMode = true;
        const THeuristicsAnswer a = AnalyseProblemHeuristics(*solvedBefore, true);
        EXPECT_EQ(a.m_bSafeMode, expected.m_bSafeMode) << fen;
        EXPECT_EQ(a.m_nMask, expected.m_nMask) << fen;
        // A problem whose own options ask for safe mode runs in it.
        auto ownOption = solve_test::ProblemFromFen(fen, 4);
        ownOption->m_nOptions |= OPT_SAFEMODE;
        EXPECT_TRUE(AnalyseProblemHeuristics(*ownOption, true).m_bSafeMode) << fen;
    }
    EXPECT_GT(notForced, 0) << "some of them run in quick mode";
}

// The copy's choice is the one a solve of the problem makes, and the
// problem (its start board, its safe mode) is left as it was.
TEST(ProblemHeuristics, SolveCopyOfProblemLeavesTheProblemAlone) {
    const char* fens[] = {
        "8/8/8/8/4p3/2Pp3P/KRpp2Bp/2kb3Q w - - 0 1",
        "b7/3Q4/8/4K3/8/4P3/7p/6kN w - - 0 1",
    };
    for (const char* fen : fens) {
        auto problem = solve_test::ProblemFromFen(fen, 4);
        TChessboard& root = *problem->GetRootBoard();
        const TChessboard before = root;
        TSearchContextData settings;
        const uint32_t copyMask = SolveCopyOfProblem(*problem, settings);
        EXPECT_EQ(root.m_nHeuristics, before.m_nHeuristics) << fen;
        EXPECT_EQ(root.m_shSearchFlags, before.m_shSearchFlags) << fen;
        EXPECT_FALSE(problem->m_bSafeMode) << fen;
        EXPECT_EQ(problem->m_shLookForQuickerMateDepth, -1) << fen;
        EXPECT_EQ(copyMask, AnalyseProblemHeuristics(*problem, true).m_nMask) << fen;
    }
}

}  // namespace
