// The black-reply searches, the black king's route and the bishop distances,
// and the levels of the mate-or-safe-promotion search.
#include <gtest/gtest.h>

#include <cstring>

#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/forced_mate/black_reply_tests.h"
#include "engine/forced_mate/king_route.h"
#include "engine/forced_mate/safe_queen_promotion.h"
#include "engine/support/search_test_support.h"

namespace {

uint8_t Sq(const char* s) { return SquareOf(uint8_t(s[0] - 'a'), uint8_t(s[1] - '1')); }

// ---------------------------------------------------------------- black-reply searches

TEST(BlackReplyTests, OnlyEscapingReply) {
    TMove out{};
    TestPosition mated("k7/8/1K6/8/8/8/8/7R b", 4);  // Kb8 only, then Rh8 mates
    EXPECT_FALSE(FindOnlyEscapingBlackReply(mated.Board(), &out)) << "no reply escapes";
    TestPosition free("7k/8/8/8/8/8/8/K5N1 b", 4);
    EXPECT_FALSE(FindOnlyEscapingBlackReply(free.Board(), &out)) << "several escape";
    EXPECT_EQ(MoveText(out), "h8g7") << "the record holds the second escape, where the walk stopped";
    TestPosition shallow("7k/8/8/8/8/8/8/K5N1 b", 1);
    EXPECT_FALSE(FindOnlyEscapingBlackReply(shallow.Board(), &out)) << "one half-move: nothing tried";
    // Any pawn move allows Rd8 mate; Kb8 alone escapes (Rd8+ Kc7).
    TestPosition one("k7/8/K7/7p/8/8/8/3R4 b", 2);
    out = TMove{};
    EXPECT_TRUE(FindOnlyEscapingBlackReply(one.Board(), &out));
    EXPECT_EQ(MoveText(out), "a8b8");
}

TEST(BlackReplyTests, NoConfiningWhiteMove) {
    // White has no legal move at all.
    TestPosition none("8/8/8/8/8/1p6/p1k5/K7 w", 5);
    EXPECT_TRUE(HasNoWhiteMoveConfiningBlackKing(none.Board()));
    // Rh8+ takes b8, the king's last flight, and leaves nothing en prise.
    TestPosition confining("k7/8/1K6/8/8/8/8/7R w", 5);
    EXPECT_FALSE(HasNoWhiteMoveConfiningBlackKing(confining.Board()));
}

TEST(BlackReplyTests, WhiteMoveMatingAllReplies) {
    TMove out{};
    TestPosition mate("6k1/5ppp/8/8/8/8/8/R5K1 w", 3);
    EXPECT_TRUE(FindWhiteMoveMatingAllReplies(mate.Board(), &out));
    EXPECT_EQ(MoveText(out), "a1a8");
    // Black's king went f1-e1; after Kc1 its only move takes that back,
    // which needs no mate.
    TestPosition line("8/8/8/8/8/8/2K4R/5k2 b", 4);
    TChessboard* after = PlayLine(line.Board(), {"f1e1"});
    EXPECT_TRUE(FindWhiteMoveMatingAllReplies(*after, &out));
    EXPECT_EQ(MoveText(out), "c2c1");
    TestPosition shallow("6k1/5ppp/8/8/8/8/8/R5K1 w", 1);
    out = TMove{};
    EXPECT_FALSE(FindWhiteMoveMatingAllReplies(shallow.Board(), &out)) << "one half-move: nothing tried";
    EXPECT_EQ(out.m_byFrom, 0) << "the record is left alone";
}

// ---------------------------------------------------------------- the king's route

struct RouteTables {
    uint8_t path[66];
    uint8_t attacked[64];
    int8_t steps[64];
    RouteTables() {
        std::memset(path, 0xFF, sizeof path);
        std::memset(attacked, 0xFF, sizeof attacked);
        std::memset(steps, -1, sizeof steps);
    }
};

TEST(KingRoute, NeighbourNextToTheTarget) {
    TestPosition pos("8/8/8/4k3/8/8/8/K7 b", 4);
    RouteTables t;
    t.path[0] = Sq("e5");
    EXPECT_EQ(SearchBlackKingRoute(pos.Board(), 1, t.path, Sq("e5"), Sq("g5"), t.attacked, t.steps), 1);
    EXPECT_EQ(t.path[1], Sq("f5"));
    EXPECT_EQ(t.path[2], Sq("g5"));
}

TEST(KingRoute, WalledOffTarget) {
    // The rook on b4, protected by the c3 pawn, walls the king into a8-a5.
    TestPosition pos("k7/8/8/8/1R6/2P5/8/4K3 b", 4);
    RouteTables t;
    t.path[0] = Sq("a8");
    EXPECT_EQ(SearchBlackKingRoute(pos.Board(), 1, t.path, Sq("a8"), Sq("h1"), t.attacked, t.steps), 255);
    for (const char* s : {"a7", "a6", "a5"}) EXPECT_EQ(t.steps[Sq(s)], 0) << s << " is a dead end";
}

TEST(KingRoute, RouteKeepsAwayFromItsOwnSquares) {
    TestPosition pos("k7/8/8/8/8/8/8/4K3 b", 4);
    RouteTables t;
    t.path[0] = Sq("a8");
    const uint8_t n = SearchBlackKingRoute(pos.Board(), 1, t.path, Sq("a8"), Sq("h4"), t.attacked, t.steps);
    ASSERT_NE(n, 255);
    ASSERT_LT(n, 64);
    for (int i = 0; i <= n; ++i)
        for (int j = i + 2; j <= n; ++j) EXPECT_GE(KingDistance(t.path[i], t.path[j]), 2) << i << " " << j;
}

TEST(KingRoute, StopRequest) {
    FakeProblem problem;
    TestPosition pos("8/8/8/4k3/8/8/8/K7 b", 4);
    TChessboard& b = pos.Board();
    problem.Attach(b);
    b.m_pSearchContext->m_shWorkerId = 3;
    const struct {
        int16_t thread;
        bool stops;
    } kCases[] = {{5, false}, {RUNSTATE_ALL_THREADS, true}, {3, true}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.thread);
        problem.m_shRunStateThread = c.thread;
        problem.m_byRunState = RUNSTATE_STOP;
        RouteTables t;
        t.path[0] = Sq("e5");
        const uint8_t n = SearchBlackKingRoute(b, 1, t.path, Sq("e5"), Sq("g5"), t.attacked, t.steps);
        EXPECT_EQ(n == 255, c.stops);
        if (c.stops) {
            for (uint8_t s = 0; s < 64; ++s) ASSERT_EQ(t.attacked[s], 0xFF) << "no square looked at";
        }
    }
}

// ---------------------------------------------------------------- bishop distances

// The black bishop on a1; one start square in the frontier.
int8_t BishopDistance(const char* fen, const char* start) {
    TestPosition pos(fen, 4);
    int8_t distance[64];
    std::memset(distance, -1, sizeof distance);
    distance[Sq(start)] = 0;
    TSquareList frontier;
    frontier.Clear();
    frontier.AddUnique(Sq(start));
    EXPECT_EQ(SpreadBlackBishopDistances(pos.Board(), distance, frontier, Sq("a1")), 0);
    return distance[Sq("a1")];
}

TEST(BishopDistances, ReachOfTheBishop) {
    EXPECT_EQ(BishopDistance("7k/8/8/8/8/8/8/b6K w", "c3"), 1);
    EXPECT_EQ(BishopDistance("7k/8/8/8/8/8/8/b6K w", "d3"), -1) << "the other colour";
    EXPECT_EQ(BishopDistance("7k/8/8/8/8/8/1p6/b6K w", "c3"), -1) << "a black man in the way";
    EXPECT_EQ(BishopDistance("7k/8/8/8/8/8/1K6/b7 w", "c3"), 1) << "the white king does not stop the ray";
    EXPECT_NE(BishopDistance("7k/8/8/8/8/8/1R6/b6K w", "c3"), 1) << "a white rook ends the ray after its square";
}

// ---------------------------------------------------------------- mate or safe promotion

// The pawn needs three moves to promote; the black king is too far.
TEST(SafeQueenPromotion, LevelsDepth) {
    TestPosition pos("K7/8/8/4P3/8/8/8/7k w", 5);
    TChessboard& b = pos.Board();
    EXPECT_TRUE(FindMateOrSafeQueenPromotionLevel1(b));
    EXPECT_TRUE(FindMateOrSafeQueenPromotionLevel2(b));
    EXPECT_FALSE(FindMateOrSafeQueenPromotionLevel3(b)) << "two white moves are not enough";
    EXPECT_FALSE(FindMateOrSafeQueenPromotionLevel4(b));
    TestPosition seventh("K7/4P3/8/8/8/8/8/7k w", 1);
    EXPECT_TRUE(FindMateOrSafeQueenPromotionLevel4(seventh.Board())) << "the last level: promotion at once";
    TestPosition shallow("K7/8/8/4P3/8/8/8/7k w", 1);
    EXPECT_FALSE(FindMateOrSafeQueenPromotionLevel1(shallow.Board())) << "no replies with one half-move left";
    // A promotion next to the black king that nothing protects is no win.
    TestPosition taken("K7/3kP3/8/8/8/8/8/8 w", 1);
    EXPECT_FALSE(FindMateOrSafeQueenPromotionLevel4(taken.Board()));
}

}  // namespace
