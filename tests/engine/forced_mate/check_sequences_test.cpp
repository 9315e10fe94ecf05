// White's checks as the pruning test judges them: the uncovered checker,
// checks whose checker Black cannot take, the check with one answer, the
// check lists, and the mates by checks with single replies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/forced_mate/check_sequences.h"
#include "engine/mate/mate_search.h"
#include "engine/support/search_test_support.h"

namespace {

uint8_t Sq(const char* s) { return SquareOf(uint8_t(s[0] - 'a'), uint8_t(s[1] - '1')); }
TMove Move(const char* from, const char* to) { return TMove{Sq(from), Sq(to), 0, 0}; }

struct DiscoveredCase {
    const char* about;
    const char* fen;
    const char* from;
    const char* to;
    const char* checker;  // "" none
};

TEST(CheckSequences, DiscoveredChecker) {
    const DiscoveredCase kCases[] = {
        {"the knight leaves the bishop's diagonal", "7k/7p/8/4N3/8/8/1B6/K7 w", "e5", "f7", "b2"},
        {"a move along the line keeps it closed", "7k/7p/8/4N3/8/8/1B6/K7 w", "e5", "d4", ""},
        {"a man between the piece and the king", "7k/6pp/8/4N3/8/8/1B6/K7 w", "e5", "c6", ""},
        {"a rook behind on a diagonal uncovers nothing", "7k/7p/8/4N3/8/8/1R6/K7 w", "e5", "c6", ""},
        {"the rook behind the knight on the file", "4k3/8/8/4N3/8/8/8/K3R3 w", "e5", "c6", "e1"},
        {"not on a line of the king", "7k/7p/8/3N4/8/8/1B6/K7 w", "d5", "c7", ""},
        {"en passant uncovers the rank", "8/8/8/k1pP3R/8/8/8/K7 w - c6", "d5", "c6", "h5"},
    };
    for (const DiscoveredCase& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 3);
        EXPECT_EQ(FindDiscoveredCheckerForWhiteMove(pos.Board(), Move(c.from, c.to)),
                  *c.checker ? Sq(c.checker) : NO_SQUARE);
    }
}

struct UncapturableCase {
    const char* about;
    const char* fen;
    std::vector<const char*> accepted;  // in list order, at most two
};

TEST(CheckSequences, ChecksWithUncapturableChecker) {
    const UncapturableCase kCases[] = {
        {"the only check is taken by the a8 rook", "r6k/6pp/8/8/8/8/8/KR6 w", {}},
        {"a back-rank check nothing can take", "6k1/5ppp/8/8/8/8/8/R5K1 w", {"a1a8"}},
        {"d2-d4 is taken en passant", "8/8/8/1N2k3/4p3/8/3P4/K7 w", {}},
        {"the e4 pawn is pinned: the double step stays", "8/8/8/1N2k3/4p3/8/3P4/K3R3 w", {"d2d4"}},
        {"three good checks: the first two", "7k/8/8/8/8/8/8/KQ6 w", {"b1b2", "b1b8"}},
        {"White in check: a king step that uncovers nothing is never listed", "7k/8/8/8/8/8/8/K6r w", {}},
        // e5xd6 takes the checking pawn; d5 shares a diagonal with the king
        // and the bishop behind it, but f7 shuts that line: no check.
        {"White in check: an en-passant capture behind a closed diagonal", "6k1/5p2/8/3pP3/4K3/1B6/8/8 w - d6", {}},
    };
    for (const UncapturableCase& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 5);
        TMove out[2];
        const uint8_t n = ListChecksWithUncapturableChecker(pos.Board(), out);
        ASSERT_EQ(n, c.accepted.size());
        for (uint8_t i = 0; i < n; ++i) EXPECT_EQ(MoveText(out[i]), c.accepted[i]);
    }
}

struct SingleCheckCase {
    const char* about;
    const char* fen;
    bool found;
};

// Bc3+ along the long diagonal: the king's flights and the black pawn
// moves onto the squares between may give one answer at most.
TEST(CheckSequences, SingleCheckWithAtMostOneReply) {
    const SingleCheckCase kCases[] = {
        {"no flight, one pawn interposition (d5-d4)", "6rk/7p/8/3p4/8/K7/8/4B3 w", true},
        {"no flight, no interposition", "6rk/7p/8/8/8/K7/8/4B3 w", true},
        {"a flight on g8 and the interposition", "7k/7p/8/3p4/8/K7/8/4B3 w", false},
    };
    for (const SingleCheckCase& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 5);
        TMove check{};
        EXPECT_EQ(FindSingleCheckWithAtMostOneReply(pos.Board(), &check), c.found);
        if (c.found) {
            EXPECT_EQ(MoveText(check), "e1c3");
        }
    }
}

TEST(CheckSequences, PawnInterpositionOnTheFirstRankPromotes) {
    TestPosition pos("7K/8/8/8/8/8/2p5/k6R b", 4);
    TMove out[32];
    const uint8_t n = ListBlackPawnInterpositions(pos.Board(), Sq("h1"), Sq("a1"), out);
    ASSERT_EQ(n, 4);
    const uint8_t kinds[4] = {KIND_QUEEN, KIND_ROOK, KIND_BISHOP, KIND_KNIGHT};
    for (uint8_t i = 0; i < 4; ++i) {
        EXPECT_EQ(out[i].m_byFrom, Sq("c2"));
        EXPECT_EQ(out[i].m_byTo, Sq("c1"));
        EXPECT_EQ(out[i].PromotionKind(), kinds[i]);
    }
}

TEST(CheckSequences, SafeChecksList) {
    const UncapturableCase kCases[] = {
        {"a rook check the a8 rook takes", "r6k/6pp/8/8/8/8/8/KR6 w", {}},
        {"a back-rank check", "6k1/5ppp/8/8/8/8/8/R5K1 w", {"a1a8"}},
        {"d2-d4 is taken en passant", "8/8/8/1N2k3/4p3/8/3P4/K7 w", {}},
        {"the e4 pawn is pinned", "8/8/8/1N2k3/4p3/8/3P4/K3R3 w", {"d2d4"}},
    };
    for (const UncapturableCase& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 5);
        TMove out[256];
        const uint8_t n = ListSafeNonRepeatingChecks(pos.Board(), out);
        std::vector<std::string> kept;
        for (uint8_t i = 0; i < n; ++i) kept.push_back(MoveText(out[i]));
        EXPECT_EQ(kept, std::vector<std::string>(c.accepted.begin(), c.accepted.end()));
    }
}

TEST(CheckSequences, CheckForcingReturn) {
    // Black's king went h8-g8; Ra8 mates: no reply at all is fine.
    TestPosition mating("7k/5ppp/8/8/8/8/8/R5K1 b", 4);
    TMove out{};
    EXPECT_TRUE(FindCheckForcingReturn(*PlayLine(mating.Board(), {"h8g8"}), &out));
    EXPECT_EQ(MoveText(out), "a1a8");
    // Black's king went g8-h8; every check lets it go elsewhere than g8.
    TestPosition open("6k1/8/8/8/8/8/8/R5K1 b", 4);
    EXPECT_FALSE(FindCheckForcingReturn(*PlayLine(open.Board(), {"g8h8"}), &out));
    // Fewer than three half-moves left: nothing is tried.
    TestPosition shallow("7k/5ppp/8/8/8/8/8/R5K1 b", 2);
    EXPECT_FALSE(FindCheckForcingReturn(*PlayLine(shallow.Board(), {"h8g8"}), &out));
}

TEST(CheckSequences, MateByChecksWithSingleReplies) {
    // Qxb6+ Ka8 and mate: a check with one answer, then mate in one.
    TestPosition pos("8/k7/1p6/2K5/8/8/1Q4r1/1R6 w", 5);
    TChessboard& b = pos.Board();
    EXPECT_FALSE(FindMateByChecksWithSingleReplies(b, 1)) << "budget 1: mate in one only";
    EXPECT_TRUE(FindMateByChecksWithSingleReplies(b, 3));
    EXPECT_TRUE(FindMateBySafeChecksWithSingleReplies(b, 3));
    TestPosition mateInOne("6k1/5ppp/8/8/8/8/8/R5K1 w", 5);
    EXPECT_TRUE(FindMateByChecksWithSingleReplies(mateInOne.Board(), 1)) << "a mate in one whatever the budget";
    EXPECT_TRUE(FindMateBySafeChecksWithSingleReplies(mateInOne.Board(), 0));
}

// Where the filtered search drops a check the plain one follows (budget 3,
// no mate in one): each row hangs on one rule of the filter.
TEST(CheckSequences, TheFilteredSearchDropsCapturableChecks) {
    struct Case {
        const char* rule;
        const char* fen;
        bool plain, safe;
    };
    const Case cases[] = {
        {"a discovered check whose checker Black takes after the move", "8/2P5/6P1/8/k2K2R1/4Q3/3Q4/3b4 w", true,
         false},
        {"a capturing check without a white queen", "2nk4/6R1/8/R4K2/2R5/1N2r3/5R2/6q1 w", true, false},
        {"a check whose single answer takes the checker", "8/1kP4Q/4R3/4Pp1Q/8/3R4/8/K7 w", true, false},
        {"a capturing check with the queen kept may be answered by the capture", "8/k7/1p6/2K5/8/8/1Q4r1/1R6 w", true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        TestPosition pos(c.fen, 5);
        ASSERT_FALSE(IsMateInOne(pos.Board()));
        EXPECT_EQ(FindMateByChecksWithSingleReplies(pos.Board(), 3), c.plain);
        EXPECT_EQ(FindMateBySafeChecksWithSingleReplies(pos.Board(), 3), c.safe);
    }
}

// Every mate the two searches claim is a real one within the budget.
TEST(CheckSequences, MatesByChecksConfirmedByTheBruteForce) {
    std::mt19937 rng(23);
    TestPosition pos;
    int positions = 0, claims = 0;
    while (positions < 1500) {
        if (!pos.Randomize(rng, 7, 5)) continue;
        ++positions;
        TChessboard& b = pos.Board();
        SCOPED_TRACE(pos.Fen());
        const bool plain = FindMateByChecksWithSingleReplies(b, 5);
        const bool safe = FindMateBySafeChecksWithSingleReplies(b, 5);
        claims += plain;
        if (plain || safe) {
            EXPECT_TRUE(OracleWhiteMates(b, 5));
        }
    }
    EXPECT_GT(claims, 30);
}

}  // namespace
