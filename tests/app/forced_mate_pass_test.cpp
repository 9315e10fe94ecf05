// A pass with the forced-mate heuristic: the solve run tries the forcing
// lines first and falls back on the full search, so the keys stay those of
// the plain run.
#include <gtest/gtest.h>

#include <string>

#include "app/solve_test_support.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "stores/registers/temporary_register.h"
#include "engine/run/solve_run.h"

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

#include "engine/forced_mate/first_move_loop.h"
#include "engine/run/solve_root.h"
#include "engine/heuristics/special_heuristics.h"

namespace {

using solve_test::SortedMoveTexts;

std::unique_ptr<TChessProblem> ForcedMateProblem(const char* fen, uint16_t moves, int8_t level) {
    auto problem = ProblemFromFen(fen, moves);
    TChessboard& root = *problem->m_pRootBoard;
    if (!root.m_pSearchContext) root.m_pSearchContext = new TSearchContext(&root);
    root.m_nHeuristics |= SH_FINDFORCEDMATE;
    root.m_nHeurParams = ComputeHeurParams(root);
    root.m_pSearchContext->m_chFFMLevel = level;
    problem->TemporaryRegister().SetBucketCount(0x4000, false);
    return problem;
}

// The keys of `moves` that the forcing lines of the root's level prove.
std::string ProvenKeys(TChessboard& root, const std::vector<TMove>& moves) {
    std::string proven;
    for (const TMove& k : moves)
        if (ffm::ForcedMateProvesKeyMove(root, k)) proven += (proven.empty() ? "" : ", ") + FormatMoveListText(root, {k});
    return proven;
}

// A solve run (its pass runs at level 0): the checking keys of a #2 are
// proven by the forcing lines, the quiet one by the full search alone.
TEST(ForcedMatePass, LevelZeroProvesTheCheckingKeysOfTheRun) {
    auto problem = ForcedMateProblem("8/3P4/Q5K1/4B3/7k/8/8/Q7 w - - 0 1", 2, 0);
    problem->m_bySolutionMode = 2;
    TChessboard& root = *problem->m_pRootBoard;
    TMoveList keys;
    SolveSingleThread(root, problem->m_shPlies, keys);
    EXPECT_EQ(SortedMoveTexts(root, keys.m_vMoves),
              "Kg6-f5, Qa1-a3, Qa1-a4, Qa1-c3, Qa1-d4, Qa1-e1, Qa1-f1, Qa1-g1, Qa1-h1, Qa6-a3, Qa6-a4, Qa6-c4, "
              "Qa6-d3, Qa6-e2, Qa6-f1");
    EXPECT_EQ(ProvenKeys(root, keys.m_vMoves), "Qa1-a4, Qa1-e1, Qa1-h1, Qa1-d4, Qa6-a4, Qa6-c4");
}

// The pass's entry on a problem's root: the quiet keys of king and rook
// fail at level 0 (checks only) and are proven at level 4; a proven root of
// a search of more than nine half-moves is stored as a mate.
TEST(ForcedMatePass, QuietKeysNeedAHigherLevelAndTheProvenRootIsStored) {
    struct Case {
        uint16_t moves;
        int8_t level;
        const char* proven;
        bool stored;
    };
    const Case cases[] = {
        {4, 0, "", false},
        {4, 4, "Kf4-e5, Kf4-f5", false},
        {6, 0, "", false},
        {6, 4, "Kf4-e5, Kf4-f5", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("#" + std::to_string(c.moves) + " level " + std::to_string(c.level));
        auto problem = ForcedMateProblem("7k/8/8/8/5K2/8/8/6R1 w - - 0 1", c.moves, c.level);
        TChessboard& root = *problem->m_pRootBoard;
        root.m_shPliesLeft = root.m_shPliesTotal = uint16_t(2 * c.moves - 1);
        std::vector<TMove> keys;
        for (const char* text : {"Kf4-e5", "Kf4-f5"})
            for (TMove m : solve_root::BuildRootMoveList(root))
                if (FormatMoveListText(root, {m}) == text) keys.push_back(m);
        ASSERT_EQ(keys.size(), 2u);
        EXPECT_EQ(ProvenKeys(root, keys), c.proven);
        EXPECT_EQ(problem->TemporaryRegister().Find(root.m_shPliesLeft, root, root.m_nHeuristics, root.m_nHeurParams) == 1,
                  c.stored);
    }
}

// Castling problems: the forcing lines' first-move generator asks, for
// every reply of every candidate, for a mate within three moves; with five
// half-moves left that search once ran on a capped copy that was its own
// parent, and the mate in one's castling test walked that line forever.
// Every level keeps the plain run's key.
TEST(ForcedMatePass, CastlingProblemsKeepTheirKeyAtEveryLevel) {
    const char* fens[] = {
        "8/p7/k1pN1p2/P1P1pP2/3pp3/1PB1P3/4P3/R3K3 w Q - 0 1",
        "b7/NkB5/pP2p3/pP1p4/P2P4/8/2N5/R3K3 w Q - 0 1",
    };
    for (const char* fen : fens) {
        for (int8_t level : {int8_t(0), int8_t(3)}) {
            SCOPED_TRACE(std::string(fen) + " level " + std::to_string(level));
            auto problem = ForcedMateProblem(fen, 4, level);
            problem->m_bySolutionMode = 2;
            TChessboard& root = *problem->m_pRootBoard;
            TMoveList keys;
            SolveSingleThread(root, problem->m_shPlies, keys);
            EXPECT_EQ(SortedMoveTexts(root, keys.m_vMoves), "0-0-0");
        }
    }
}

}  // namespace
