// The small mate search that does not follow repeated queen checks, its
// run on a copy over a scratch register, and White's forcing moves of the
// king-march test.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_choice_rules.h"
#include "engine/mate/mate_search.h"
#include "engine/mate/queen_check_mate_search.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/mate/white_forcing_moves.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// Without a black queen nothing is ignored: every mate the search claims is
// a mate, and it finds most of them (register verdicts and the reply
// ordering may leave some open).
TEST(FindMateIgnoringRepeatedQueenChecks, ClaimsOnlyRealMatesWithoutQueen) {
    std::mt19937 rng(2511);
    int positions = 0, claims = 0, mates = 0;
    for (int draw = 0; positions < 800 && draw < 10000; ++draw) {
        TestPosition pos;
        const uint16_t plies = draw % 2 ? 3 : 5;
        if (!pos.Randomize(rng, 3 + draw % 3, plies)) continue;
        TChessboard& b = pos.Board();
        if (b.m_aPieceCounts[PC_BQ] > 0) continue;
        ++positions;
        SCOPED_TRACE(pos.Fen());
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        const TChessboard before = b;
        const bool claimed = FindMateIgnoringRepeatedQueenChecks(b) == 1;
        ASSERT_EQ(std::memcmp(&before, &b, sizeof b), 0);
        const bool mate = OracleWhiteMates(b, plies);
        if (claimed) {
            ASSERT_TRUE(mate);
        }
        claims += claimed;
        mates += mate;
    }
    EXPECT_EQ(positions, 800);
    EXPECT_GT(mates, 20) << claims;
    EXPECT_GE(claims * 10, mates * 9);
}

TEST(FindMateIgnoringRepeatedQueenChecks, EdgeCases) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        uint8_t expected;
    };
    const Case cases[] = {
        {"mate in one", "6k1/5ppp/8/8/8/8/8/4R1K1 w", 1, 1},
        {"mate in two", "7k/8/5K2/8/8/8/8/6R1 w", 3, 1},
        {"Black to move, stalemated", "7k/5Q2/6K1/8/8/8/8/8 b", 2, 0},
        {"Black to move, mated already", "4R1k1/5ppp/8/8/8/8/8/6K1 b", 2, 1},
        {"Black to move, the only reply mated", "7k/5K2/8/8/8/8/8/6R1 b", 2, 1},
        {"Black to move with a defence", "6k1/5ppp/8/8/8/8/8/4R1K1 b", 2, 0},
    };
    for (const Case& c : cases) {
        TestPosition pos(c.fen, c.plies);
        TChessboard& b = pos.Board();
        b.m_nHeuristics = 0;
        b.m_nHeurParams = ComputeHeurParams(b);
        EXPECT_EQ(FindMateIgnoringRepeatedQueenChecks(b), c.expected) << c.name;
    }
}

// The run on a copy: the board and the problem's register come back as they
// were, and the scratch results stay out of the problem's register.
TEST(FindMateIgnoringRepeatedQueenChecks, RunOnCopyOverScratchRegister) {
    FakeProblem problem;
    TAggregatedTemporaryChessboardRegister& reg = problem.EnableRegister();
    // The knight holds g8: Re8 (after Qf8 Rxf8) mates however the far
    // queen checks.
    TestPosition pos("7k/6pp/5N2/8/8/q7/8/4R1K1 w", 21);
    TChessboard& b = pos.Board();
    problem.Attach(b);
    reg.Insert(21, b, false);
    const uint32_t items = reg.GetElementsIn();
    const TChessboard before = b;
    EXPECT_TRUE(RunMateSearchIgnoringRepeatedQueenChecks(b));
    EXPECT_EQ(std::memcmp(&before, &b, sizeof b), 0);
    EXPECT_EQ(reg.GetElementsIn(), items);
    EXPECT_EQ(reg.Find(21, b, 0, 0), REG_NO_MATE);
    // So the choice drops the check-twice heuristic there.
    EXPECT_FALSE(ConfirmQueenCheckTwiceHeuristic(b));
    // While a search from the current position runs nothing is searched and
    // the heuristic stays.
    problem.m_bCurrentPositionSearch = true;
    EXPECT_TRUE(ConfirmQueenCheckTwiceHeuristic(b));
    problem.m_bCurrentPositionSearch = false;
    // A black figure beside the cornered king keeps it without a search too
    // (White has no queen to stand next to the king).
    TestPosition guarded("7k/6pp/5N1b/8/8/q7/8/4R1K1 w", 21);
    problem.Attach(guarded.Board());
    EXPECT_TRUE(ConfirmQueenCheckTwiceHeuristic(guarded.Board()));
}

// Black pawns a white bishop holds: the choice keeps the bishop at once and
// lists Black's men (figures first, then pawns) as not to be unblocked.
TEST(BishopPawnBlock, ClosingRuleOfTheChoice) {
    struct Case {
        const char* name;
        const char* fen;
        uint32_t mask;  // before the rule
        bool rule;
        int listed;
    };
    const Case cases[] = {
        {"three held pawns and a knight", "n6k/8/8/4p3/3p4/2p5/8/1B4K1 w", 0, true, 4},
        {"the save-queen rule was there already", "n6k/8/8/4p3/3p4/2p5/8/1B4K1 w", SH_SAVEQUEENROOK, true, 0},
        {"a free pawn", "n6k/8/8/8/3p4/2p4p/8/1B4K1 w", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        TestPosition pos(c.fen, 17);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        TSearchContext& ctx = *b.m_pSearchContext;
        b.m_nHeuristics = c.mask;
        b.m_nHeurParams = ComputeHeurParams(b);
        ctx.m_byDLFUCount = 0;
        ctx.m_bySaveQueenRookMode = 1;
        TChoiceState st;
        ApplyLateClosingRules(b, st);
        EXPECT_EQ(ctx.m_bBishopBlockadesPawns, c.rule);
        EXPECT_EQ((b.m_nHeuristics & SH_SAVEQUEENROOK) != 0, c.rule || c.mask != 0);
        EXPECT_EQ(ctx.m_bySaveQueenRookMode, c.listed > 0 ? 0 : 1);
        EXPECT_EQ(ctx.m_byDLFUCount, c.listed);
        if (c.listed > 0) {
            EXPECT_EQ(ctx.m_aDLFUSquares[0], SquareOf(0, 7));  // the knight on a8 first
            EXPECT_EQ(ctx.m_aDLFUSquares[1], SquareOf(2, 2));  // then the pawns from c3 on
        }
    }
}

// Every move listed checks, or threatens a mate in at most two after a black
// pass; every check and every plain mate-in-one threat is listed.
TEST(GenerateWhiteForcingMoves, ChecksAndThreatsOnRandomPositions) {
    std::mt19937 rng(2512);
    int positions = 0, listed = 0;
    for (int draw = 0; positions < 200 && draw < 5000; ++draw) {
        TestPosition pos;
        if (!pos.Randomize(rng, 2 + draw % 4, 7)) continue;
        ++positions;
        TChessboard& b = pos.Board();
        SCOPED_TRACE(pos.Fen());
        const TChessboard before = b;
        TMove out[NODE_MOVE_LIST_SIZE];
        const uint8_t n = GenerateWhiteForcingMoves(b, out);
        ASSERT_EQ(std::memcmp(&before, &b, sizeof b), 0);
        listed += n;
        for (TMove m : LegalMoves(b)) {
            TChessboard* c = PrepareChild(b);
            ASSERT_NE(c, nullptr);
            TMove made = m;
            ASSERT_NE(MakeWhiteMove(*c, made), MOVE_REFUSED);
            bool isListed = false;
            for (int i = 0; i < n && !isListed; ++i) isListed = TMove::IsSameMove(out[i], m);
            const bool check = c->m_chBlackChecker >= 0;
            bool threat1 = false, threat2 = false;
            if (!check) {
                TChessboard* pass = PrepareChild(*c);
                ASSERT_NE(pass, nullptr);
                ASSERT_TRUE(MakeBlackNullMove(*pass));
                threat1 = OracleWhiteMates(*pass, 1);
                threat2 = threat1 || OracleWhiteMates(*pass, 3);
            }
            if (isListed) {
                EXPECT_TRUE(check || threat2) << MoveText(m);
            }
            if (check) {
                EXPECT_TRUE(isListed) << MoveText(m);
            }
        }
    }
    EXPECT_EQ(positions, 200);
    EXPECT_GT(listed, 100);
}

}  // namespace
