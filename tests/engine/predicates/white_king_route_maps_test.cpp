// The white king's square safety test and the route-map builders: their
// verdicts per square, the map they store in the problem's region cache,
// the fallback over the sea-snake squares, and the time budget of the
// king-route deepening on a manual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/support/brute_mate.h"
#include "engine/predicates/king_region.h"
#include "engine/sea_snake/sea_snake_finder.h"
#include "engine/sea_snake/sea_snake_king_plan.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_king_region_cache.h"
#include "engine/support/fake_problem_access.h"
#include "platform/clock.h"
#include "engine/support/test_boards.h"
#include "engine/predicates/white_king_route_maps.h"

namespace {

// Black: king a8 and a blocked pawn a7, no move at all; White: pawn a6,
// knight c6, king e1.
constexpr const char* kNoBlackMove = "k7/p7/P1N5/8/8/8/8/4K3 w";
// The same with the pendulum rook on h5 and a free black bishop on h8, whose
// replies no mate answers: every square is unsafe, and the king's region is
// its own square.
constexpr const char* kBishopPlay = "k6b/p7/P1N5/7r/8/8/8/4K3 w";

struct TSafetyCase {
    const char* name;
    const char* fen;
    const char* square;
    const char* pendulumB;  // nullptr: no pattern
    uint8_t expected;
    uint8_t expectedFlag;
};

TEST(WhiteKingSquareSafety, Verdicts) {
    const TSafetyCase cases[] = {
        {"no black reply at all", kNoBlackMove, "e2", nullptr, 1, 0},
        {"a white piece stands there", kNoBlackMove, "c6", nullptr, 0, 0},
        {"a free black rook has replies no mate answers", "k7/p7/P1N5/7r/8/8/8/4K3 w", "e2", nullptr, 0, 0},
        {"a black figure on the square", "k7/p7/P1N5/7r/8/8/8/4K3 w", "h5", nullptr, 0, 0},
        {"the pendulum on B may be taken", "k7/p7/P1N5/7r/8/8/8/4K3 w", "h5", "h5", 1, 0},
        {"attacked by a pawn alone: safe once it is taken", "k7/p7/P1N2p2/8/8/8/8/4K3 w", "e5", nullptr, 0, 1},
        {"attacked by a knight too: the flag stays 0", "k7/p7/P1N2p2/8/2n5/8/8/4K3 w", "e5", nullptr, 0, 0},
        {"attacked on the seventh rank", "k7/p7/P1N5/8/8/8/8/4K3 w", "b7", nullptr, 0, 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 41);
        TSeaSnakeRecord record{};
        if (c.pendulumB) {
            record.m_bySquare1 = Sq("h4");
            record.m_bySquare2 = Sq(c.pendulumB);
            record.m_byPiece = BLACK_ROOK;
        }
        const TChessboard before = t.board;
        const uint8_t s = Sq(c.square);
        using TSafety = uint8_t (*)(TChessboard&, uint8_t, uint8_t, TSeaSnakeRecord&, TSmallSquareList&, uint8_t*);
        for (const TSafety safe : {&IsSquareSafeForWhiteKingA, &IsSquareSafeForWhiteKingB,
                                   &IsSquareSafeForWhiteKingC, &IsSquareSafeForWhiteKingD}) {
            TSmallSquareList continuations{};
            continuations.Clear();
            uint8_t flag = 0x77;
            EXPECT_EQ(safe(t.board, FileOf(s), RankOf(s), record, continuations, &flag), c.expected) << c.name;
            EXPECT_EQ(flag, c.expectedFlag) << c.name;
            EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0) << c.name << ": the record is restored";
        }
    }
}

// A black reply from a square of the stop list makes the square safe at
// once: the rook's replies, which no mate answers, stop being asked.
TEST(WhiteKingSquareSafety, ReplyFromAStopSquareAnswersAtOnce) {
    for (const bool listed : {false, true}) {
        TestBoard t("k7/p7/P1N5/7r/8/8/8/4K3 w", 41);
        if (listed) t.board.m_pSearchContext->m_SnakeStopSquares.AddUnique(Sq("h5"));
        TSeaSnakeRecord record{};
        TSmallSquareList continuations{};
        continuations.Clear();
        EXPECT_EQ(IsSquareSafeForWhiteKingA(t.board, FileOf(Sq("e2")), RankOf(Sq("e2")), record, continuations, nullptr),
                  listed ? 1 : 0)
            << (listed ? "h5 listed" : "no stop square");
    }
}

// The fourth instance answers each black reply with the capture-or-quiet-win
// test: it accepts king squares where a mate in three follows every reply,
// which the third instance's shorter tests miss. The brute force confirms
// that Black, to move with the king on the square, is mated in time.
TEST(WhiteKingSquareSafety, FourthInstanceAcceptsSquaresTheThirdRefuses) {
    const struct {
        const char* fen;
        const char* square;
        const char* kingThere;  // Black to move with the white king on the square
        uint8_t c, d;
    } cases[] = {
        {"4k3/p7/3Q4/3K4/8/8/3R4/8 w", "e5", "4k3/p7/3Q4/4K3/8/8/3R4/8 b", 0, 1},
        {"4k3/p7/3Q4/3K4/8/8/3R4/8 w", "c4", "4k3/p7/3Q4/8/2K5/8/3R4/8 b", 0, 1},
        {"1k6/8/7Q/5bK1/8/8/3Q4/8 w", "h4", "1k6/8/7Q/5b2/7K/8/3Q4/8 b", 0, 1},
        {"8/8/2B1R2p/8/K7/8/8/1k6 w", "b3", "8/8/2B1R2p/8/8/1K6/8/1k6 b", 0, 1},
    };
    for (const auto& c : cases) {
        const uint8_t s = Sq(c.square);
        TestBoard t(c.fen, 7);
        TSeaSnakeRecord record{};
        TSmallSquareList third{}, fourth{};
        third.Clear();
        fourth.Clear();
        EXPECT_EQ(IsSquareSafeForWhiteKingC(t.board, FileOf(s), RankOf(s), record, third, nullptr), c.c) << c.fen;
        EXPECT_EQ(IsSquareSafeForWhiteKingD(t.board, FileOf(s), RankOf(s), record, fourth, nullptr), c.d) << c.fen;
        // With a shuttling piece on the board (its own moves left out) the
        // fourth instance asks the same test.
        for (uint8_t q = 0; q < 64; ++q)
            if (t.board.m_aBoard[q] & COLOUR_BLACK && t.board.m_aBoard[q] != BLACK_KING) {
                TSeaSnakeRecord withPiece{};
                withPiece.m_bySquare1 = q;
                withPiece.m_byPiece = t.board.m_aBoard[q];
                fourth.Clear();
                EXPECT_EQ(IsSquareSafeForWhiteKingD(t.board, FileOf(s), RankOf(s), withPiece, fourth, nullptr), c.d)
                    << c.fen << " with the piece on " << int(q);
                break;
            }
        TestBoard there(c.kingThere, 6);
        there.board.m_shPliesLeft = 6;
        EXPECT_TRUE(BruteBlackLoses(there.board, 6)) << c.kingThere;
    }
}

// The problem of the builder tests, with its region cache.
struct TBuilderProblem {
    FakeProblemRecord problem;
    TWhiteKingRegionCache cache;
    TBuilderProblem() { problem.m_pWhiteKingRegionCache = &cache; }
};

// A clock that moves on by `step` at every look: each depth of the
// route-step search looks twice (before and after its step search), so
// every depth takes one step.
class SteppingClock final : public platform::TickSource {
public:
    explicit SteppingClock(uint64_t step) : m_nStep(step) { platform::SetTickSource(this); }
    ~SteppingClock() override { platform::SetTickSource(nullptr); }
    uint64_t Now() const override { return 1000 + m_nStep * m_nLooks++; }
    int Looks() const { return m_nLooks; }

private:
    uint64_t m_nStep;
    mutable int m_nLooks = 0;
};

TSeaSnakeRecord Pattern(const char* a, const char* b, const char* target) {
    TSeaSnakeRecord r{};
    r.m_bySquare1 = Sq(a);
    r.m_bySquare2 = Sq(b);
    r.m_byPiece = BLACK_ROOK;
    r.m_byKingTarget = Sq(target);
    r.m_byKingTarget2 = 0x55;  // the builder's answer replaces it
    return r;
}

TEST(WhiteKingRouteMaps, SquareMapAndCacheEntry) {
    TBuilderProblem p;
    // The pendulum rook shuttles h4-h5; the f6 pawn guards e5 and g5.
    TestBoard t("k7/p7/P1N2p2/7r/8/8/8/4K3 w", 41);
    t.board.m_pProblem = p.problem.AsProblem();
    TSeaSnakeRecord record = Pattern("h4", "h5", "e3");
    t.board.m_pSearchContext->m_SeaSnake = record;
    auto steps = std::make_shared<TRouteStepMap>();
    TWhiteKingRouteMap map;
    BuildWhiteKingRouteMapA(t.board, map, record, steps);
    const struct {
        const char* square;
        uint8_t value;
    } expected[] = {
        {"e3", 1},    // the target
        {"h4", 0},    // A
        {"h5", 0},    // B
        {"e2", 1},    // the rook's swing aside, only f6-f5 moves: no white man takes on f5, no pin
        {"c6", 0},    // a white piece
    };
    for (const auto& e : expected) EXPECT_EQ(map.m_aSquareMap[Sq(e.square)], e.value) << e.square;
    EXPECT_EQ(map.m_byRouteLength, 0);
    EXPECT_EQ(map.m_Squares.m_byCount, 0);
    EXPECT_TRUE(steps->m_mapSteps.empty());
    // The map is stored; the king walks to the target over e2.
    const auto entry = p.cache.Get(t.board, record.m_bySquare1, record.m_bySquare2);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->m_aAllowed[Sq("e3")], 1);
    EXPECT_EQ(record.m_byKingTarget2, Sq("e2"));
}

// Squares safe only when the king goes on to listed squares open once one of
// those leads to the target over the map so far; each opening can open
// more. The map of the third instance without a pendulum: each opening lets
// further candidates open (nine in all, each with its steps); a candidate
// whose continuations lead nowhere stays closed.
TEST(WhiteKingRouteMaps, CandidatesOpenUntilNothingMoreOpens) {
    struct Row {
        const char* about;
        const char* fen;
        const char* target;
        std::vector<const char*> open, closed;
        size_t steps;
    } rows[] = {
        {"one opening after another", "8/8/R7/7k/R3K3/8/8/8 w", "d4", {"f2", "g2", "e3", "e5", "e8", "g8"}, {}, 9},
        {"continuations cut off from the target", "7K/8/8/8/8/1P6/k7/8 w", "e5", {"e5"}, {"c2"}, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.about);
        TBuilderProblem p;
        TestBoard t(row.fen, 7);
        t.board.m_pProblem = p.problem.AsProblem();
        TSeaSnakeRecord record{};
        record.m_bySquare1 = record.m_bySquare2 = NO_SQUARE;
        record.m_byKingTarget = Sq(row.target);
        t.board.m_pSearchContext->m_SeaSnake = record;
        auto steps = std::make_shared<TRouteStepMap>();
        TWhiteKingRouteMap map;
        BuildWhiteKingRouteMapC(t.board, map, record, steps);
        for (const char* s : row.open) EXPECT_EQ(map.m_aSquareMap[Sq(s)], 1) << s;
        for (const char* s : row.closed) EXPECT_EQ(map.m_aSquareMap[Sq(s)], 0) << s;
        EXPECT_EQ(steps->m_mapSteps.size(), row.steps);
        for (const auto& [square, next] : steps->m_mapSteps) {
            EXPECT_EQ(map.m_aSquareMap[uint8_t(square)], 1) << int(square);
            EXPECT_GT(next.m_byCount, 0);
        }
    }
}

TEST(WhiteKingRouteMaps, PawnGuardedSquareWithoutBlackPlay) {
    // Only the f6 pawn can move; e5 and g5 are safe once it is taken.
    TBuilderProblem p;
    TestBoard t("k7/p7/P1N2p2/8/8/8/8/4K3 w", 41);
    t.board.m_pProblem = p.problem.AsProblem();
    TSeaSnakeRecord record = Pattern("h7", "h8", "e3");
    auto steps = std::make_shared<TRouteStepMap>();
    TWhiteKingRouteMap map;
    BuildWhiteKingRouteMapC(t.board, map, record, steps);
    EXPECT_EQ(map.m_aSquareMap[Sq("e5")], 255);
    EXPECT_EQ(map.m_aSquareMap[Sq("g5")], 255);
    EXPECT_TRUE(steps->m_mapSteps.empty());
}

TEST(WhiteKingRouteMaps, RouteStepDeepeningBudget) {
    // Each depth of the route-step search takes the given step on the clock.
    const struct {
        const char* name;
        uint16_t plies;
        uint64_t stepMs;
        int depths;
        uint8_t routeStep;
    } cases[] = {
        {"below half a second per depth: up to the limit of 32", 99, 499, 31, NO_SQUARE},
        {"half a second from depth 16 on ends it", 99, 500, 16, NO_SQUARE},
        {"5 half-moves left: depths 1 and 2", 5, 0, 2, NO_SQUARE},
        {"1 half-move left: no search, the step is kept", 1, 0, 0, 0x55},
    };
    for (const auto& c : cases) {
        TBuilderProblem p;
        const SteppingClock clock(c.stepMs);
        TestBoard t(kBishopPlay, 41);
        t.board.m_pProblem = p.problem.AsProblem();
        t.board.m_shPliesLeft = c.plies;
        TSeaSnakeRecord record = Pattern("h4", "h5", "e3");
        TWhiteKingRouteMap map;
        BuildWhiteKingRouteMapA(t.board, map, record, std::make_shared<TRouteStepMap>());
        EXPECT_EQ(clock.Looks(), 2 * c.depths) << c.name;
        EXPECT_EQ(record.m_byKingTarget2, c.routeStep) << c.name;
    }
}

TEST(WhiteKingRouteMaps, FallbackOpensTheSeaSnakeSquares) {
    // No route step: with sea-snake squares the fallback opens them, even
    // A, B and the target; without them the map stays.
    for (const bool withSet : {false, true}) {
        TBuilderProblem p;
        if (withSet) p.problem.m_setSeaSnakeSquares = {Sq("h4"), Sq("e2")};
        TestBoard t(kBishopPlay, 41);
        t.board.m_pProblem = p.problem.AsProblem();
        TSeaSnakeRecord record = Pattern("h4", "h5", "e3");
        TWhiteKingRouteMap map;
        BuildWhiteKingRouteMapB(t.board, map, record, std::make_shared<TRouteStepMap>());
        EXPECT_EQ(map.m_aSquareMap[Sq("e2")], withSet ? 1 : 0);
        EXPECT_EQ(map.m_aSquareMap[Sq("h4")], withSet ? 1 : 0);
        // The fallback replaced the cache entry with its own map.
        const auto entry = p.cache.Get(t.board, record.m_bySquare1, record.m_bySquare2);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->m_aAllowed[Sq("e2")] >= 1, withSet);
    }
}

TEST(WhiteKingRouteMaps, GetOrBuildPicksTheBuilderByKindAndStoresNothingWithoutARoute) {
    TBuilderProblem p;
    TestBoard t(kBishopPlay, 41);
    t.board.m_pProblem = p.problem.AsProblem();
    TSearchContext& ctx = *t.board.m_pSearchContext;
    ctx.m_SeaSnake = Pattern("h4", "h5", "e3");
    for (const int8_t kind : {0, 1, 2, 5}) {
        ctx.m_chSeaSnakeKind = kind;
        p.cache.Clear();
        EXPECT_EQ(p.cache.GetOrBuild(t.board, Sq("h4"), Sq("h5")), nullptr) << int(kind);
        EXPECT_EQ(ctx.m_SeaSnake.m_byKingTarget2, NO_SQUARE);
        EXPECT_EQ(p.cache.Size(), 1u);  // the builder stored its map all the same
    }
    // Where Black has no move at all every free square is safe: the king
    // finds its route step, and GetOrBuild answers the stored entry.
    TestBoard open(kNoBlackMove, 41);
    open.board.m_pProblem = p.problem.AsProblem();
    open.board.m_pSearchContext->m_SeaSnake = Pattern("h4", "h5", "e3");
    p.cache.Clear();
    const auto entry = p.cache.GetOrBuild(open.board, Sq("h4"), Sq("h5"));
    ASSERT_TRUE(entry);
    EXPECT_LT(open.board.m_pSearchContext->m_SeaSnake.m_byKingTarget2, 64);
    EXPECT_GE(entry->m_aAllowed[Sq("d2")], 1);
}

// The king's plan: the target chosen beside the pendulum (nearest to the
// king, A's neighbours before B's), A and B swapped when the target stands
// next to A, and nothing planned when every chooser fails.
TEST(SeaSnakeKingPlan, TargetsAndSwaps) {
    struct TCase {
        const char* name;
        const char* fen;
        const char* patternA;
        const char* patternB;
        const char* target;  // nullptr: no plan
        const char* a;       // A after the plan
    };
    const TCase cases[] = {
        {"no chooser finds a target", "k7/8/8/7r/8/8/8/4K3 w", "h5", "h4", nullptr, nullptr},
        {"g1 beside A, nearest the king; A and B swap", "k7/p7/P1N5/8/8/8/7r/4K3 w", "h2", "h3", "g1", "h3"},
        {"g1 taken: g2, attacked only while the rook stands on A", "k7/p7/P1N5/8/8/8/7r/4K1B1 w", "h2", "h3", "g2",
         "h3"},
        {"B beside the target, taken only by the rook on A: no swap", "k7/p7/P1N5/8/7r/8/8/5K2 w", "h4", "h2", "g1",
         "h4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBuilderProblem p;
        TestBoard t(c.fen, 41);
        t.board.m_pProblem = p.problem.AsProblem();
        TSeaSnakeRecord record = Pattern(c.patternA, c.patternB, "a1");
        record.m_byKingTarget = NO_SQUARE;
        t.board.m_pSearchContext->m_SeaSnake = record;
        TSmallSquareList given{};
        given.AddUnique(Sq("d4"));
        const TSmallSquareList none{};
        TWhiteKingRouteMap plan;
        PlanSeaSnakeKingRoute(t.board, plan, record, nullptr, none, given, std::make_shared<TRouteStepMap>());
        ASSERT_EQ(plan.m_Squares.m_byCount, 1);
        EXPECT_EQ(plan.m_Squares.m_aSquares[0], Sq("d4"));
        if (!c.target) {
            EXPECT_EQ(record.m_bySquare1, NO_SQUARE);
            EXPECT_EQ(record.m_byKingTarget, NO_SQUARE);
            for (const uint8_t v : plan.m_aSquareMap) EXPECT_EQ(v, 0xFE);
            continue;
        }
        EXPECT_EQ(record.m_byKingTarget, Sq(c.target));
        EXPECT_EQ(record.m_bySquare1, Sq(c.a));
        EXPECT_EQ(plan.m_aSquareMap[Sq(c.target)], 1);
    }
}

}  // namespace

namespace {

// The root's region data: the cache entry of the context's pattern holds the
// squares Black does not attack where the white king is safe; nothing is
// stored without a pattern, and an existing entry is kept.
TEST(SeaSnakeRegionData, CacheEntryOfTheRoot) {
    TBuilderProblem p;
    // The black bishop a1 swings to b2; the knights shut the black king in.
    TestBoard t("n6k/8/3P1N2/P4N2/8/2P1K3/3P4/b7 w", 31);
    t.board.m_pProblem = p.problem.AsProblem();
    t.board.m_nHeuristics |= SH_SEASNAKE;
    TSeaSnakeRecord& pattern = t.board.m_pSearchContext->m_SeaSnake;

    PrepareSeaSnakeRegionData(t.board);
    EXPECT_EQ(p.cache.Size(), 0u) << "no pattern, nothing stored";

    pattern.m_bySquare1 = Sq("a1");
    pattern.m_bySquare2 = Sq("b2");
    pattern.m_byPiece = BLACK_BISHOP;
    const TChessboard before = t.board;
    PrepareSeaSnakeRegionData(t.board);
    EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0) << "the root is restored";
    const auto entry = p.cache.Get(t.board, Sq("a1"), Sq("b2"));
    ASSERT_TRUE(entry);
    EXPECT_LE(entry->m_aAllowed[Sq("b2")], 0) << "the bishop attacks b2";
    EXPECT_LE(entry->m_aAllowed[Sq("g7")], 0) << "next to the black king";

    // With the dialog's option the pattern is analysed again; the entry
    // already there is kept.
    t.board.m_pSearchContext->m_bSeaSnakeSelected = true;
    PrepareSeaSnakeRegionData(t.board);
    EXPECT_EQ(p.cache.Size(), 1u);
    EXPECT_EQ(p.cache.Get(t.board, Sq("a1"), Sq("b2")), entry);
}

}  // namespace
