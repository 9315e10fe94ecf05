// Solves answered from the solved-problems database: the second solve of a
// problem runs no pass and gives the same keys; anything that could change
// the keys makes it a miss.
#include <gtest/gtest.h>

#include "app/solve_test_support.h"
#include "problems/solved_answers.h"
#include "problems/solving_driver.h"
#include "stores/registers/register_file_util.h"
#include "stores/registers/solved_problems_db.h"

namespace {

using solve_test::ProblemFromFen;

int g_nPasses = 0;
void CountPass(TChessProblem*) { ++g_nPasses; }

struct Outcome {
    std::string keys;
    int passes = 0;
    TDbRecord rec;
};

Outcome Solve(TChessProblem& problem, bool dbLookup = true) {
    g_nPasses = 0;
    problem.m_pfnPassStarting = CountPass;
    TMoveList keys;
    Outcome out;
    uint64_t elapsed = 0, promptMs = 0;
    bool hit = false;
    SolveProblem(problem, keys, nullptr, elapsed, dbLookup, out.rec, promptMs, 0, false, nullptr, hit);
    out.keys = FormatMoveListText(*problem.m_pRootBoard, keys.m_vMoves);
    out.passes = g_nPasses;
    return out;
}

const char* const kMorphy = "kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1";       // #2, Ra1-a6
const char* const kTwoRooks = "6k1/5ppp/8/8/8/8/8/RR4K1 w - - 0 1";   // #1, Ra8 and Rb8
const char* const kNoMate = "7k/8/8/8/8/8/8/K7 w - - 0 1";

class SolvedAnswers : public ::testing::Test {
protected:
    TScratchStartupDir dir;
};

TEST_F(SolvedAnswers, ASecondSolveAnswersFromTheDatabaseWithTheSameKeys) {
    struct Case {
        const char* fen;
        uint16_t moves;
        uint32_t options;
    };
    for (const Case& c : {Case{kMorphy, 2, OPT_NOMIRROR}, Case{kMorphy, 2, 0},
                          Case{kTwoRooks, 1, OPT_NOMIRROR | OPT_ALLSOLUTIONS}, Case{kNoMate, 2, OPT_NOMIRROR}}) {
        SCOPED_TRACE(std::string(c.fen) + " options " + std::to_string(c.options));
        auto first = ProblemFromFen(c.fen, c.moves);
        first->m_nOptions = c.options;
        const Outcome solved = Solve(*first);
        EXPECT_GT(solved.passes, 0);
        EXPECT_EQ(solved.rec.m_nDate, 0);

        // A new problem record of the same problem: the answer comes from the
        // files, without a pass.
        auto again = ProblemFromFen(c.fen, c.moves);
        again->m_nOptions = c.options;
        const Outcome answered = Solve(*again);
        EXPECT_EQ(answered.passes, 0);
        EXPECT_EQ(answered.keys, solved.keys);
        EXPECT_GT(answered.rec.m_nDate, 20000000);
        EXPECT_EQ(answered.rec.m_nVersion, 991);
        std::filesystem::remove_all(dir.Path() / "SolvedProblemsDB");
    }
}

TEST_F(SolvedAnswers, OtherSettingsStipulationOrRightsAreSolvedAgain) {
    auto first = ProblemFromFen(kTwoRooks, 1);
    first->m_nOptions = OPT_NOMIRROR | OPT_ALLSOLUTIONS;
    ASSERT_EQ(Solve(*first).keys, "Ra1-a8, Rb1-b8");

    struct Case {
        const char* name;
        uint16_t moves;
        uint32_t options;
    };
    for (const Case& c : {Case{"one solution wanted", 1, OPT_NOMIRROR}, Case{"other stipulation", 2, OPT_NOMIRROR | OPT_ALLSOLUTIONS},
                          Case{"other options", 1, OPT_NOMIRROR | OPT_ALLSOLUTIONS | OPT_SAFEMODE}}) {
        SCOPED_TRACE(c.name);
        auto p = ProblemFromFen(kTwoRooks, c.moves);
        p->m_nOptions = c.options;
        const Outcome out = Solve(*p);
        EXPECT_GT(out.passes, 0);
        EXPECT_EQ(out.rec.m_nDate, 0);
    }

    // Without the lookup nothing is read or written.
    auto p = ProblemFromFen(kTwoRooks, 1);
    p->m_nOptions = OPT_NOMIRROR | OPT_ALLSOLUTIONS;
    EXPECT_GT(Solve(*p, false).passes, 0);

    // Castling in force: the squares do not tell the position, so nothing is
    // recorded and the next solve searches again.
    const char* const castling = "8/8/2P5/p7/5R2/6k1/8/R3K2R w KQ - 0 1";
    for (int i = 0; i < 2; ++i) {
        auto c = ProblemFromFen(castling, 2);
        EXPECT_GT(Solve(*c).passes, 0);
    }
}

// A database that records more keys than the position has (written by
// another run, or damaged) is a miss, never a wrong answer.
TEST_F(SolvedAnswers, ARecordWhoseKeysAreNotAllFoundIsAMiss) {
    auto first = ProblemFromFen(kMorphy, 2);
    first->m_nOptions = OPT_NOMIRROR;
    const std::string keys = Solve(*first).keys;

    auto p = ProblemFromFen(kMorphy, 2);
    p->m_nOptions = OPT_NOMIRROR;
    TSolvedProblemsRegister& db = p->SolvedProblemsRegister();
    db.OpenForPosition(*p->m_pRootBoard, nullptr);
    ASSERT_EQ(db.GetElementsIn(), 2u);
    // The start record claims two keys.
    const uint32_t word = (uint32_t(SolveSettingsFingerprint(*p)) << 16) | 2;
    db.ClearDatabase();
    db.Insert(3, p->m_pRootBoard->m_aBoard, true, &word, true);
    const Outcome out = Solve(*p);
    EXPECT_GT(out.passes, 0);
    EXPECT_EQ(out.keys, keys);
}

}  // namespace
