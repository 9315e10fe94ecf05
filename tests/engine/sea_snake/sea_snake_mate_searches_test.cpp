// The sea-snake generator's own mate searches against the brute-force
// oracle: without special heuristics the reduced orderings cut nothing, so
// both must find exactly the mates there are.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/run/search_context.h"
#include "engine/mate/mate_search.h"
#include "engine/sea_snake/sea_snake_mate_test.h"
#include "engine/support/search_test_support.h"
#include "engine/bookkeeping/make_move.h"

namespace {

// The slow build of this test runs the full number of positions.
#ifdef QUORVEL_FULL_ORACLE
constexpr int kSevenPlyPositions = 300, kSevenPlyMates = 10;
#else
// The test asks for strictly more mates than the second number, so 60 positions must yield at
// least 3.
constexpr int kSevenPlyPositions = 60, kSevenPlyMates = 2;
#endif

// Both directions are checked: the search must answer 1 exactly where the oracle finds a mate in
// seven half-moves, and the move it leaves in the search context must itself win.
TEST(FindMateWithReducedReplyOrdering, AgreesWithBruteForceAndReportsTheMove) {
    std::mt19937 rng(2429);
    TestPosition pos;
    int tested = 0, mates = 0;
    while (tested < kSevenPlyPositions) {
        // A rejected draw is not counted, so the loop goes on until the full number of positions
        // has been searched.
        if (!pos.Randomize(rng, 3, 7)) continue;
        ++tested;
        TChessboard& b = pos.Board();
        const bool oracle = OracleWhiteMates(b, 7);
        mates += oracle;
        // Cleared so that a move left from an earlier position cannot pass for this one's answer.
        b.m_pSearchContext->m_nMateMove = TMove{0, 0, 0, 0};
        ASSERT_EQ(FindMateWithReducedReplyOrdering(b), oracle ? 1 : 0) << pos.Fen();
        if (!oracle) continue;
        TChessboard* child = PrepareChild(b);
        TMove first = b.m_pSearchContext->m_nMateMove;
        ASSERT_TRUE(MakeWhiteMove(*child, first)) << pos.Fen();
        // White's move used one of the seven half-moves, so Black must lose within the remaining
        // six.
        ASSERT_TRUE(OracleBlackLoses(*child, 6)) << pos.Fen();
    }
    std::printf("reduced ordering, 7 half-moves: positions %d, mates %d\n", tested, mates);
    // Without enough mates the agreement could rest on positions where both sides merely answer
    // no.
    EXPECT_GT(mates, kSevenPlyMates);
}

TEST(FindMateWithReducedReplyOrdering, FewerThanSevenIsThePlainSearch) {
    std::mt19937 rng(2430);
    TestPosition pos;
    for (int tested = 0; tested < 300;) {
        if (!pos.Randomize(rng, 3, 5)) continue;
        ++tested;
        ASSERT_EQ(FindMateWithReducedReplyOrdering(pos.Board()) == 1, FindMatePlain(pos.Board())) << pos.Fen();
    }
}

// The check runs one way: a claim needs the oracle's mate, while a mate the test misses is no
// failure.
TEST(HasWhiteMateWithinPliesLeft, ClaimsAreMates) {
    std::mt19937 rng(2431);
    TestPosition pos;
    int tested = 0, claims = 0;
    while (tested < 300) {
        if (!pos.Randomize(rng, 3, 5)) continue;
        ++tested;
        TChessboard& b = pos.Board();
        const bool oracle = OracleWhiteMates(b, 5);
        const bool claimed = HasWhiteMateWithinPliesLeft(b, NO_SQUARE, NO_SQUARE);
        claims += claimed;
        if (claimed) {
            ASSERT_TRUE(oracle) << pos.Fen();
        }
    }
    std::printf("sea-snake mate test: positions %d, claims %d\n", tested, claims);
    EXPECT_GT(claims, 10);
}

TEST(HasWhiteMateWithinPliesLeft, Cases) {
    struct TCase {
        const char* name;
        const char* fen;
        uint16_t plies;
        bool expected;
    };
    // The last two rows share a position and differ only in the limit: Kb6, Kb8 (forced), Rh8 mate
    // takes three half-moves, so one is too few.
    const TCase cases[] = {
        {"mate in one", "k7/8/1K6/8/8/8/8/7R w", 1, true},
        {"one half-move and no mate in one", "k7/8/2K5/8/8/8/8/7R w", 1, false},
        {"Kb6 and Rh8 within three", "k7/8/2K5/8/8/8/8/7R w", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, c.plies);
        EXPECT_EQ(HasWhiteMateWithinPliesLeft(pos.Board(), NO_SQUARE, NO_SQUARE), c.expected);
    }
}

}  // namespace
