// The driver pieces of the node services: the known mating move at the root
// and the count of flagged, scored moves.
#include <gtest/gtest.h>

#include "engine/run/search_context.h"
#include "engine/mate/node_services.h"
#include "engine/support/search_test_support.h"

namespace {

TEST(KnownMatingMove, FoundOnlyInLongSearchesAndFirstInGenerationOrder) {
    // Rg1-g8 and Rh1-h8 both mate; g1 comes before h1, and Rg1-g2 (Kb8
    // Rh8 mate, known from the mate-in-one test after the only reply) comes
    // before Rg1-g8.
    const char* fen = "k7/8/1K6/8/8/8/8/6RR w";
    const struct {
        uint16_t plies;
        const char* expected;  // "" for the null move
    } cases[] = {
        {9, ""},          // nine half-moves in all: not looked for
        {11, "g1g2"},
    };
    for (const auto& c : cases) {
        TestPosition pos(fen, c.plies);
        const TMove found = FindKnownMatingMove(pos.Board());
        if (*c.expected == 0) {
            EXPECT_EQ(found.m_byFrom, 0) << c.plies;
            EXPECT_EQ(found.m_byTo, 0) << c.plies;
        } else {
            EXPECT_EQ(MoveText(found), c.expected) << c.plies;
        }
    }
}

TEST(KnownMatingMove, NoneWithoutAMateInOne) {
    TestPosition pos("k7/8/8/8/8/8/8/K6R w", 11);
    const TMove found = FindKnownMatingMove(pos.Board());
    EXPECT_EQ(found.m_byFrom | found.m_byTo, 0);
}

TEST(KnownMatingMove, EveryListedMoveReallyMatesInTime) {
    // Each move the lists give must mate within the half-moves left by the
    // brute-force oracle; the mate in two of the first case is found.
    const struct {
        const char* fen;
        uint16_t plies;
        bool someFound;
    } cases[] = {
        {"k7/8/2K5/8/8/8/8/1R6 w", 11, true},
        {"k7/8/1K6/8/8/8/8/6RR w", 11, true},
        {"7k/8/6K1/8/8/8/8/Q7 w", 11, true},
        {"k7/8/8/8/8/8/8/K6R w", 11, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition pos(c.fen, c.plies);
        TMove found[255];
        const uint8_t n = ListKnownMatingMoves(pos.Board(), 0, found, 255);
        EXPECT_EQ(n > 0, c.someFound);
        for (uint8_t i = 0; i < n; ++i) {
            TChessboard* child = PlayLine(pos.Board(), {MoveText(found[i]).c_str()});
            ASSERT_NE(child, nullptr);
            EXPECT_TRUE(OracleBlackLoses(*child, c.plies - 1)) << MoveText(found[i]);
        }
        const TMove first = FindKnownMatingMove(pos.Board());
        if (n > 0) {
            EXPECT_EQ(MoveText(first), MoveText(found[0]));
        }
        // A smaller depth never lists more.
        TMove shorter[255];
        EXPECT_LE(ListKnownMatingMoves(pos.Board(), 3, shorter, 255), n);
    }
}

TEST(KnownMatedReplies, MateStalemateAndEscape) {
    const struct {
        const char* fen;
        uint16_t plies;
        uint8_t expected;
    } cases[] = {
        {"k7/1Q6/1K6/8/8/8/8/8 b", 10, 1},   // mated already
        {"k7/2Q5/1K6/8/8/8/8/8 b", 10, 0},   // stalemate is no mate
        {"k7/8/1K6/8/8/8/8/7R b", 10, 1},   // Kb8 Rh8#
        {"k7/8/8/8/8/8/8/K6R b", 10, 255},   // nothing known without a search
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen, c.plies);
        EXPECT_EQ(AreAllBlackRepliesKnownMated(pos.Board(), uint16_t(c.plies - 1)), c.expected) << c.fen;
    }
}

TEST(FlaggedScoredMoves, CountsOnlyFlaggedMovesWithAScore) {
    TestPosition pos("k7/8/1K6/8/8/8/8/6RR w", 3);
    TMove moves[4] = {{6, 62, 0x80, 0}, {7, 63, 0x80, 5}, {6, 14, 0, 7}, {7, 15, 0x80, -2}};
    EXPECT_EQ(CountFlaggedScoredMoves(pos.Board(), 1, moves), 0) << "flag without a score";
    EXPECT_EQ(CountFlaggedScoredMoves(pos.Board(), 3, moves), 1) << "a score without the flag";
    EXPECT_EQ(CountFlaggedScoredMoves(pos.Board(), 4, moves), 2);
}

TEST(StartMaterial, TheProblemsCountsElseTheLinesFirstBoard) {
    TestPosition pos("k7/8/8/8/3n4/8/2N4R/7K b", 8);
    TChessboard* after = PlayLine(pos.Board(), {"d4c2"});
    // No problem: the line's first board, kings counted with the figures.
    TStartMaterial m = ProblemStartMaterial(*after);
    EXPECT_EQ(m.m_byStartWhiteFigures, 3);
    EXPECT_EQ(m.m_byStartBlackFigures, 2);
    EXPECT_EQ(m.m_byStartWhitePawns + m.m_byStartBlackPawns, 0);

    // A problem's own counts win over the line's first board (a quicker-mate
    // search starts its lines deeper than the problem does).
    FakeProblem problem;
    problem.m_byStartWhiteFigures = 5;
    problem.m_byStartBlackFigures = 4;
    problem.m_byStartWhitePawns = 3;
    problem.m_byStartBlackPawns = 2;
    after->m_pProblem = problem.AsProblem();
    m = ProblemStartMaterial(*after);
    after->m_pProblem = nullptr;
    EXPECT_EQ(m.m_byStartWhiteFigures, 5);
    EXPECT_EQ(m.m_byStartBlackFigures, 4);
    EXPECT_EQ(m.m_byStartWhitePawns, 3);
    EXPECT_EQ(m.m_byStartBlackPawns, 2);
}

}  // namespace
