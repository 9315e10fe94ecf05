// White-king route steps over a region, the sea-snake king step and squares,
// and the forced-mate limit choice.
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <utility>

#include "engine/forced_mate/forced_mate_limit.h"
#include "engine/predicates/king_region.h"
#include "engine/predicates/king_routes.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/fake_problem_access.h"
#include "engine/support/test_boards.h"

namespace {

// Marks the given squares of a region, each with its distance (-1: the
// square is outside, reached only by taking a black pawn).
void Fill(TWhiteKingRegionEntry& r, std::initializer_list<std::pair<const char*, int>> squares) {
    for (int s = 0; s < 64; ++s) r.m_aAllowed[s] = 0, r.m_aPathLength[s] = -1;
    for (const auto& [name, distance] : squares) {
        r.m_aAllowed[Sq(name)] = distance < 0 ? -1 : 1;
        r.m_aPathLength[Sq(name)] = int8_t(distance);
    }
}

TEST(KingRoutes, FinalStep) {
    // e5 is the target; the 2x2 block d4 e4 d5 e5 is the region.
    TWhiteKingRegionEntry region;
    Fill(region, {{"d4", 2}, {"e4", 1}, {"d5", 1}, {"e5", 0}});
    TestBoard t("k7/8/8/8/3K4/8/8/8 w");
    const TSquareList empty{};
    const struct {
        const char* name;
        const char* avoid;
        const char* expected;
    } cases[] = {
        // The diagonal step to e5 is judged by its corner d5 (distance 1),
        // not by e5 itself; d5 comes first among the equal ones.
        {"the diagonal step is judged by its corner", "h8", "d5"},
        {"the avoided square is neither step nor corner", "d5", "e4"},
    };
    for (const auto& c : cases) {
        uint8_t out = 0x77;
        EXPECT_EQ(FindKingRouteStep(t.board, 1, Sq("d4"), region, empty, Sq(c.avoid), &out), Sq(c.expected)) << c.name;
        EXPECT_EQ(out, Sq(c.expected)) << c.name;
    }
    // No marked neighbour with a distance: none, and out is left alone.
    TWhiteKingRegionEntry lonely;
    Fill(lonely, {{"d4", 2}});
    uint8_t out = 0x77;
    EXPECT_EQ(FindKingRouteStep(t.board, 1, Sq("d4"), lonely, empty, NO_SQUARE, &out), NO_SQUARE);
    EXPECT_EQ(out, 0x77);
}

TEST(KingRoutes, RouteTakesABlackPawnIntoTheOutside) {
    // d3 -> e4 (a black pawn) -> f3 (outside, reached only by taking down
    // aside from the pawn) -> the target g3.
    TWhiteKingRegionEntry region;
    Fill(region, {{"d3", 4}, {"e4", 3}, {"f3", -1}, {"g3", 0}, {"g4", 1}});
    const TSquareList empty{};
    TestBoard withPawn("k7/8/8/8/4p3/3K4/8/8 w");
    uint8_t first = NO_SQUARE;
    EXPECT_EQ(FindKingRouteStep(withPawn.board, 3, Sq("d3"), region, empty, NO_SQUARE, &first), Sq("g3"));
    EXPECT_EQ(first, Sq("e4"));
    TestBoard noPawn("k7/8/8/8/8/3K4/8/8 w");
    EXPECT_EQ(FindKingRouteStep(noPawn.board, 3, Sq("d3"), region, empty, NO_SQUARE, &first), NO_SQUARE);
    // A successor list that leaves e4 out closes the route.
    TWhiteKingRegionEntry restricted;
    Fill(restricted, {{"d3", 4}, {"e4", 3}, {"f3", -1}, {"g3", 0}, {"g4", 1}});
    TSmallSquareList next{};
    next.AddUnique(Sq("c2"));
    auto steps = std::make_shared<TRouteStepMap>();
    steps->m_mapSteps[int8_t(Sq("d3"))] = next;
    restricted.m_pSquareSet = steps;
    EXPECT_EQ(FindKingRouteStep(withPawn.board, 3, Sq("d3"), restricted, empty, NO_SQUARE, &first), NO_SQUARE);
}

TEST(KingRoutes, StopForThisWorkerEndsTheSearch) {
    FakeProblemRecord problem;
    TWhiteKingRegionEntry region;
    Fill(region, {{"d4", 2}, {"e4", 1}, {"d5", 1}, {"e5", 0}});
    TestBoard t("k7/8/8/8/3K4/8/8/8 w");
    t.board.m_pProblem = problem.AsProblem();
    t.board.m_pSearchContext->m_shWorkerId = 3;
    const TSquareList empty{};
    const struct {
        uint8_t state;
        int16_t thread;
        uint8_t expected;
    } cases[] = {
        {0, 0, Sq("d5")},           // running
        {3, -1, NO_SQUARE},         // stop for all threads
        {3, 3, NO_SQUARE},          // stop for this worker
        {3, 2, Sq("d5")},           // stop for another worker
        {2, -1, Sq("d5")},          // a skip is no stop for the route search
    };
    for (const auto& c : cases) {
        problem.m_Run.m_byRunState = c.state;
        problem.m_Run.m_shRunStateThread = c.thread;
        EXPECT_EQ(FindKingRouteStep(t.board, 1, Sq("d4"), region, empty, NO_SQUARE, nullptr), c.expected)
            << int(c.state) << " " << c.thread;
    }
    // The sea-snake step answers 0 at once on a stop or skip addressed here,
    // after its first distance test.
    TSearchContext& ctx = *t.board.m_pSearchContext;
    ctx.m_bySeaSnakeSquare = Sq("a8");
    ctx.m_bySeaSnakeTarget = Sq("e5");
    problem.m_Run.m_byRunState = 2;
    problem.m_Run.m_shRunStateThread = -1;
    uint8_t pawnFlag = 0, step = 0x77;
    t.board.m_shPliesLeft = 9;  // (2 - 1 + 1 + 9) is odd: the quick step is not taken
    EXPECT_EQ(ChooseSeaSnakeKingStep(t.board, &region, -1, &pawnFlag, &step), 0);
    EXPECT_EQ(step, 0x77);
}

TEST(KingRoutes, SeaSnakeStepWithoutRegion) {
    TestBoard t("k7/8/8/8/3K4/8/8/8 w");
    TSearchContext& ctx = *t.board.m_pSearchContext;
    uint8_t pawnFlag = 0, step = 0x77;
    // The king already on the target next to a black piece's square: step there.
    ctx.m_bySeaSnakeSquare = Sq("a8");
    ctx.m_bySeaSnakeTarget = Sq("d4");
    EXPECT_EQ(ChooseSeaSnakeKingStep(t.board, nullptr, -1, &pawnFlag, &step), 0);
    EXPECT_EQ(step, Sq("a8"));
    // Otherwise the parity verdict (f + king distance to the target + plies) & 1.
    ctx.m_bySeaSnakeTarget = Sq("d6");
    for (const uint16_t plies : {9, 10}) {
        t.board.m_shPliesLeft = plies;
        EXPECT_EQ(ChooseSeaSnakeKingStep(t.board, nullptr, -1, &pawnFlag, &step), (1 + 2 + plies) & 1);
    }
    // With the parity rule, f follows the distance from a.
    ctx.m_bSeaSnakeParity = true;
    t.board.m_shPliesLeft = 9;
    EXPECT_EQ(ChooseSeaSnakeKingStep(t.board, nullptr, int8_t(Sq("a7")), &pawnFlag, &step), (0 + 2 + 9) & 1);
}

TEST(KingRoutes, TracedSeaSnakeSquares) {
    FakeProblemRecord problem;
    TestBoard t("k7/7p/8/8/8/8/4P3/K7 w");
    t.board.m_pProblem = problem.AsProblem();
    problem.m_setSeaSnakeSquares = {Sq("e2"), Sq("h7")};
    TChessboard* p1 = Play(t.board, "e2-e4");
    ASSERT_NE(p1, nullptr);
    TChessboard* p2 = Play(*p1, "h7-h5");
    ASSERT_NE(p2, nullptr);
    TSmallSquareList out{};
    CollectTracedSeaSnakeSquares(*p2, out);
    ASSERT_EQ(out.m_byCount, 2);
    EXPECT_EQ(out.m_aSquares[0], Sq("e4"));
    EXPECT_EQ(out.m_aSquares[1], Sq("h5"));
    // With first moves selected, the trace starts at the second move.
    problem.m_setSelectedFirstMoves.insert(TMove{Sq("e2"), Sq("e4"), 0, 0}.AsUInt32());
    out.Clear();
    CollectTracedSeaSnakeSquares(*p2, out);
    ASSERT_EQ(out.m_byCount, 2);
    EXPECT_EQ(out.m_aSquares[0], Sq("e2"));
    EXPECT_EQ(out.m_aSquares[1], Sq("h5"));
}

TEST(ForcedMateLimit, CustomLimitChoice) {
    const struct {
        const char* name;
        const char* fen;
        uint32_t mask;
        int8_t levelLimit;
        uint16_t blackMaterial;
        bool custom;
        int8_t customLimit;
    } cases[] = {
        {"king on the edge, kings close, one rook", "7k/5K2/8/8/8/8/8/R7 w", SH_KEEPKINGONTHEEDGE, 2, 0, true, 2},
        {"the kings four steps apart", "7k/8/8/8/3K4/8/8/R7 w", SH_KEEPKINGONTHEEDGE, 2, 0, false, 0},
        {"raised to 3", "7k/5K2/8/8/8/pppp4/8/R7 w", SH_KEEPKINGONTHEEDGE | SH_DONTLETPROMOTEDQUEENMOVE, 2, 25,
         true, 3},
        {"not raised with little black material", "7k/5K2/8/8/8/pppp4/8/R7 w",
         SH_KEEPKINGONTHEEDGE | SH_DONTLETPROMOTEDQUEENMOVE, 2, 24, true, 2},
        {"not raised without the promoted-piece rule", "7k/5K2/8/8/8/pppp4/8/R7 w", SH_KEEPKINGONTHEEDGE, 2, 25, true,
         2},
        {"a limit of 3 already", "7k/5K2/8/8/8/pppp4/8/R7 w", SH_KEEPKINGONTHEEDGE | SH_DONTLETPROMOTEDQUEENMOVE, 4,
         25, true, 4},
        // Step 5: Black's pawns on the second rank, the king boxed, no white queen.
        {"no white queen", "7k/5K2/8/8/8/8/ppp5/R7 w", SH_DONTLETBLACKQUEENCHECKTWICE | SH_DONTLETPROMOTEDFIGUREMOVE,
         2, 0, true, 2},
        {"without the queen-check rule", "7k/5K2/8/8/8/8/ppp5/R7 w", SH_DONTLETPROMOTEDFIGUREMOVE, 2, 0, false, 0},
        {"White threatens to promote", "7k/2P2K2/8/8/8/8/ppp5/R7 w",
         SH_DONTLETBLACKQUEENCHECKTWICE | SH_DONTLETPROMOTEDFIGUREMOVE, 2, 0, false, 0},
        {"two white queens", "7k/5K2/8/8/8/1pp5/ppp5/QN2Q3 w",
         SH_DONTLETBLACKQUEENCHECKTWICE | SH_DONTLETPROMOTEDFIGUREMOVE, 2, 0, false, 0},
        {"the black king has room", "8/8/8/4k3/8/8/ppp5/R5K1 w",
         SH_DONTLETBLACKQUEENCHECKTWICE | SH_DONTLETPROMOTEDFIGUREMOVE, 2, 0, false, 0},
        {"a queen with a safe move", "7k/5K2/8/8/8/8/ppp5/Q7 w",
         SH_DONTLETBLACKQUEENCHECKTWICE | SH_DONTLETPROMOTEDFIGUREMOVE, 2, 0, false, 0},
        {"a walled-in queen nobody attacks", "k7/2K5/8/8/8/8/ppp3PP/6NQ w",
         SH_DONTLETBLACKQUEENCHECKTWICE | SH_DONTLETPROMOTEDFIGUREMOVE, 2, 0, false, 0},
        // b2 attacks the queen; a2 and b2 are guarded, b1 holds a knight.
        {"an attacked queen without a safe move", "7k/5K2/8/8/8/1pp5/ppp5/QN6 w",
         SH_DONTLETBLACKQUEENCHECKTWICE | SH_DONTLETPROMOTEDFIGUREMOVE, 2, 0, true, 2},
        {"the same without the second-rank pawns' number", "7k/5K2/8/8/8/1pp5/pp6/QN6 w",
         SH_DONTLETBLACKQUEENCHECKTWICE | SH_DONTLETPROMOTEDFIGUREMOVE, 2, 0, false, 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TSearchContext& ctx = *t.board.m_pSearchContext;
        t.board.m_nHeuristics = c.mask;
        ctx.m_chFFMLevelLimit = c.levelLimit;
        ctx.m_shBlackMaterialAtStart = c.blackMaterial;
        ChooseForcedMateCustomLimit(t.board);
        EXPECT_EQ(ctx.m_bFFMCustom, c.custom) << c.name;
        EXPECT_EQ(ctx.m_chFFMCustomLimit, c.customLimit) << c.name;
    }
}

TEST(ForcedMateLimit, LevelAbove3) {
    TestBoard t("7k/8/8/8/8/8/8/K7 w");
    TSearchContext& ctx = *t.board.m_pSearchContext;
    t.board.m_nHeuristics = SH_FINDFORCEDMATE;
    ctx.m_chFFMLevel = 3;
    EXPECT_FALSE(IsFindForcedMateLevelAbove3(t.board));
    ctx.m_chFFMLevel = 4;
    EXPECT_TRUE(IsFindForcedMateLevelAbove3(t.board));
    t.board.m_nHeuristics = 0;
    EXPECT_FALSE(IsFindForcedMateLevelAbove3(t.board));
}

}  // namespace
