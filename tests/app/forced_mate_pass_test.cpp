// A pass with the forced-mate heuristic: the solve run tries the forcing
// lines first and falls back on the full search, so the keys stay those of
// the plain run.
#include <gtest/gtest.h>

#include <string>

#include "app/solve_test_support.h"
#include "core/search_context.h"
#include "core/special_heuristic.h"
#include "registers/temporary_register.h"
#include "search/solve_run.h"

namespace {

using solve_test::ProblemFromFen;

struct PassCase {
    const char* name;
    const char* fen;
    uint16_t moves;
};

std::string Keys(const PassCase& c, bool forcedMate) {
    auto problem = ProblemFromFen(c.fen, c.moves);
    TChessboard& root = *problem->m_pRootBoard;
    if (!root.m_pSearchContext) root.m_pSearchContext = new TSearchContext(&root);
    if (forcedMate) root.m_nHeuristics |= SH_FINDFORCEDMATE;
    problem->m_bySolutionMode = 2;
    TMoveList keys;
    SolveSingleThread(root, problem->m_shPlies, keys);
    return FormatMoveListText(root, keys.m_vMoves);
}

TEST(ForcedMatePass, KeepsTheKeysOfThePlainRun) {
    const PassCase cases[] = {
        {"a quiet key", "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1", 2},
        {"a checking key", "7k/8/5K2/8/8/8/8/R7 w - - 0 1", 2},
        {"Loyd", "3R3B/Q7/5nK1/3n4/3NkNR1/2p2p2/2P2P2/8 w - - 0 1", 2},
        {"no mate", "k7/8/8/8/8/8/8/KQ6 w - - 0 1", 2},
    };
    for (const PassCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string plain = Keys(c, false);
        EXPECT_EQ(Keys(c, true), plain);
    }
}

TEST(ForcedMatePass, AProvenKeyStoresTheRoot) {
    // A mate in six whose key mates at once: the forcing lines prove it and
    // store the root; the full search alone never stores the root.
    for (bool forcedMate : {false, true}) {
        auto problem = ProblemFromFen("7k/8/6K1/8/8/8/8/R7 w - - 0 1", 6);
        TChessboard& root = *problem->m_pRootBoard;
        if (!root.m_pSearchContext) root.m_pSearchContext = new TSearchContext(&root);
        if (forcedMate) root.m_nHeuristics |= SH_FINDFORCEDMATE;
        problem->TemporaryRegister().SetBucketCount(0x4000, false);
        TMoveList keys;
        EXPECT_EQ(SolveSingleThread(root, problem->m_shPlies, keys), 1);
        EXPECT_EQ(FormatMoveListText(root, keys.m_vMoves), "Ra1-a8");
        EXPECT_EQ(problem->TemporaryRegister().Find(11, root, root.m_nHeuristics, root.m_nHeurParams) == 1, forcedMate);
    }
}

}  // namespace
