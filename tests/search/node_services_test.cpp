// The driver pieces of the node services: the known mating move at the root
// and the count of flagged, scored moves.
#include <gtest/gtest.h>

#include "core/search_context.h"
#include "search/node_services.h"
#include "search_test_support.h"

namespace {

TEST(KnownMatingMove, FoundOnlyInLongSearchesAndFirstInGenerationOrder) {
    // Rg1-g8 and Rh1-h8 both mate; g1 comes before h1.
    const char* fen = "k7/8/1K6/8/8/8/8/6RR w";
    const struct {
        uint16_t plies;
        const char* expected;  // "" for the null move
    } cases[] = {
        {9, ""},          // nine half-moves in all: not looked for
        {11, "g1g8"},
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

TEST(FlaggedScoredMoves, CountsOnlyFlaggedMovesWithAScore) {
    TestPosition pos("k7/8/1K6/8/8/8/8/6RR w", 3);
    TMove moves[4] = {{6, 62, 0x80, 0}, {7, 63, 0x80, 5}, {6, 14, 0, 7}, {7, 15, 0x80, -2}};
    EXPECT_EQ(CountFlaggedScoredMoves(pos.Board(), 1, moves), 0) << "flag without a score";
    EXPECT_EQ(CountFlaggedScoredMoves(pos.Board(), 3, moves), 1) << "a score without the flag";
    EXPECT_EQ(CountFlaggedScoredMoves(pos.Board(), 4, moves), 2);
}

}  // namespace
