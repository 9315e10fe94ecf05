// Black's only defence and the all-replies-mated test: mates, stalemates,
// single escapes and the king-confinement rules, one table for the family.
#include <gtest/gtest.h>

#include <string>

#include "engine/predicates/only_defence.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

struct DefenceCase {
    const char* name;
    const char* fen;
    uint16_t plies;
    int toMateInOne;  // FindOnlyBlackReplyToMateInOne
    int defence;      // FindOnlyBlackDefence (and its extensions)
    int confined;     // FindOnlyBlackReplyWithKingConfined, no square excluded
    bool allMated;    // AreAllBlackRepliesMated
    const char* only; // the reply of a result 1 ("" none)
};

TEST(OnlyBlackDefence, ResultCodesAndTheSingleReply) {
    const DefenceCase cases[] = {
        // Black mated: 2 everywhere, all replies mated.
        {"mated", "R5k1/5ppp/8/8/8/8/8/6K1 b", 8, 2, 2, 2, true, ""},
        // Stalemate: no reply, not in check.
        {"stalemated", "7k/5Q2/6K1/8/8/8/8/8 b", 8, 0, 0, 0, false, ""},
        // An open king: several replies escape; three flights.
        {"several escapes", "6k1/5p1p/6p1/8/8/8/8/R5K1 b", 2, 0, 0, 0, false, ""},
        // Kb8 is the only move and Rh8 mates: no escape, but without check
        // the confinement test lets the one reply through.
        {"one move, mated after it", "k7/8/1K6/8/8/8/8/7R b", 8, 2, 2, 1, true, "a8-b8"},
    };
    for (const DefenceCase& c : cases) {
        TestBoard t(c.fen, c.plies);
        TMove out{};
        EXPECT_EQ(Unchanged(t.board, [&] { return FindOnlyBlackReplyToMateInOne(t.board, out); }, c.name), c.toMateInOne)
            << c.name;
        EXPECT_EQ(FindOnlyBlackDefence(t.board, out), c.defence) << c.name;
        EXPECT_EQ(FindOnlyBlackDefenceAgainstCheckLines(t.board, out), c.defence) << c.name;
        EXPECT_EQ(FindOnlyBlackDefenceDeep(t.board, out), c.defence) << c.name;
        EXPECT_EQ(FindOnlyBlackReplyWithKingConfined(t.board, out, NO_SQUARE), c.confined) << c.name;
        if (c.confined == 1) {
            EXPECT_EQ(MovesAsText(&out, 1), c.only) << c.name;
        }
        EXPECT_EQ(Unchanged(t.board, [&] { return AreAllBlackRepliesMated(t.board); }, c.name), c.allMated) << c.name;
    }
}

// The depth left after the reply decides how deep White may mate: with one
// half-move left every reply not mated in one escapes.
TEST(OnlyBlackDefence, DepthAfterTheReply) {
    // Kh8 is Black's only move; after it White mates in two (Kg6 and Rf8)
    // but not in one.
    const char* fen = "7k/8/6K1/8/8/8/8/5R2 b";
    {
        TestBoard t(fen, 2);
        TMove out{};
        EXPECT_EQ(FindOnlyBlackDefence(t.board, out), 1);
        EXPECT_FALSE(AreAllBlackRepliesMated(t.board));
    }
    {
        TestBoard t(fen, 4);
        TMove out{};
        EXPECT_EQ(FindOnlyBlackDefence(t.board, out), 2);
        EXPECT_EQ(FindOnlyBlackReplyToMateInOne(t.board, out), 1);
        EXPECT_TRUE(AreAllBlackRepliesMated(t.board));
    }
}

// Without check every made reply escapes the confinement test; a second
// flight makes it answer 0 unless a square is excluded.
TEST(OnlyBlackDefence, KingConfinementRules) {
    TestBoard single("7k/8/6K1/8/8/8/8/5R2 b", 8);
    TMove out{};
    EXPECT_EQ(FindOnlyBlackReplyWithKingConfined(single.board, out, NO_SQUARE), 1);
    EXPECT_EQ(MovesAsText(&out, 1), "h8-g8");
    TestBoard two("7k/8/5K2/8/8/8/8/R7 b", 8);
    EXPECT_EQ(FindOnlyBlackReplyWithKingConfined(two.board, out, NO_SQUARE), 0);
    EXPECT_EQ(FindOnlyBlackReplyWithKingConfined(two.board, out, Sq("g8")), 1);
    EXPECT_EQ(MovesAsText(&out, 1), "h8-h7");
}

// In check, taking the checker and a king move escape without a mate test;
// only an interposition is asked for the mate in one.
TEST(OnlyBlackDefence, KingConfinedInCheck) {
    struct Case {
        const char* name;
        const char* fen;
        uint8_t expected;
        const char* only;  // the reply of a result 1
    } cases[] = {
        // Kxh7 and Qxh7 both take the checking queen: two escapes.
        {"two captures of the checker", "1R1B2qk/2p4Q/8/K7/8/8/8/8 b", 0, ""},
        // Kd1 is the only reply and White mates after it, but a king move
        // escapes as it stands.
        {"a king move is not tested for a mate", "1R6/8/8/8/2Q5/4K3/8/2k5 b", 1, "c1-d1"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 4);
        TMove out{};
        EXPECT_EQ(Unchanged(t.board, [&] { return FindOnlyBlackReplyWithKingConfined(t.board, out, NO_SQUARE); }, c.name),
                  c.expected)
            << c.name;
        if (c.expected == 1) {
            EXPECT_EQ(MovesAsText(&out, 1), c.only) << c.name;
        }
    }
}

}  // namespace

namespace {

// Deep replies are searched on a copy cut to a mate in three (only-defence)
// or a mate in two (all replies mated): each fixture needs the full cap,
// a cut one half-move shorter loses its mates.
TEST(OnlyBlackDefence, DepthCapsKeepTheirMates) {
    TestBoard only("3N4/8/7k/8/8/5K2/BQ6/8 b", 8);
    only.board.m_shPliesLeft = 8;
    TMove out{};
    EXPECT_EQ(FindOnlyBlackDefence(only.board, out), 2) << "every reply is mated within three moves";
    TestBoard all("8/k6P/8/8/8/8/6R1/KR1b4 b", 6);
    all.board.m_shPliesLeft = 6;
    EXPECT_TRUE(AreAllBlackRepliesMated(all.board)) << "every reply is mated within two moves";
}

}  // namespace
