// The white-king region cache: reduced keys, the flood fill and its pawn
// guards, tempo triangles, growth of a region, provisional entries, and
// concurrent Get/Update.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/predicates/white_king_region_cache.h"
#include "engine/predicates/white_king_route_maps.h"
#include "engine/support/test_boards.h"

namespace {

struct TAllowed {
    int8_t v[64];
    explicit TAllowed(std::initializer_list<const char*> open, std::initializer_list<const char*> guarded = {}) {
        for (int8_t& x : v) x = 0;
        for (const char* s : open) v[Sq(s)] = 1;
        for (const char* s : guarded) v[Sq(s)] = -1;
    }
};

void SetPendulum(TChessboard& b, const char* a, const char* second, uint8_t piece, const char* target) {
    TSeaSnakeRecord& r = b.m_pSearchContext->m_SeaSnake;
    r.m_bySquare1 = Sq(a);
    r.m_bySquare2 = Sq(second);
    r.m_byPiece = piece;
    r.m_byKingTarget = Sq(target);
}

std::vector<uint8_t> RegionOf(const TWhiteKingRegionEntry& e) { return {e.m_aRegion, e.m_aRegion + e.m_byRegionCount}; }

TEST(WhiteKingRegionCache, ReduceKeyWithoutRecord) {
    // A black figure on a or b goes, else a slider next to b (then a) that
    // can have stepped there from the other square.
    const struct {
        const char* fen;
        const char* a;
        const char* b;
        const char* cleared;  // nullptr: only the white king goes
    } cases[] = {
        {"7k/8/8/8/8/8/1r6/K7 w", "b2", "b3", "b2"},
        {"7k/8/8/8/8/8/1p6/K7 w", "b2", "c2", nullptr},  // a black pawn stays
        {"7k/8/8/8/8/8/8/K2b4 w", "d3", "c2", "d1"},     // diagonal next to c2, on d3's file
        {"7k/8/8/8/8/8/8/K3b3 w", "d3", "d2", nullptr},  // diagonal, but off d3's file and rank
        {"7k/8/8/8/8/2r5/8/K7 w", "a5", "b4", nullptr},  // a rook never steps diagonally
        {"7k/8/8/8/8/8/2r5/K7 w", "e1", "b2", "c2"},     // orthogonal, off e1's file and rank
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TWhiteKingRegionCache::TKey key;
        std::copy(t.board.m_aBoard, t.board.m_aBoard + 64, key.begin());
        EXPECT_EQ(TWhiteKingRegionCache::ReduceKey(key, Sq(c.a), Sq(c.b), t.board), c.cleared != nullptr) << c.fen;
        for (int s = 0; s < 64; ++s) {
            const bool gone = s == Sq("a1") || (c.cleared && s == Sq(c.cleared));
            EXPECT_EQ(key[s], gone ? uint8_t(NO_PIECE) : t.board.m_aBoard[s]) << c.fen << " square " << s;
        }
    }
}

TEST(WhiteKingRegionCache, PendulumPieceFoundOffItsSquares) {
    // The rook swings b6-d6; where it is found after it left both squares.
    const struct {
        const char* fen;
        const char* expected;  // nullptr: not found
    } cases[] = {
        {"k7/8/1r6/8/8/8/8/K7 w", "b6"},      // on A: the key drops it there
        {"k7/8/3r4/8/8/8/8/K7 w", "d6"},      // on B
        {"k7/3r4/8/8/8/8/8/K7 w", "d7"},      // next to B, off A's rank and file
        {"k7/8/8/1r6/8/8/8/K7 w", "b5"},      // next to A, off B's rank and file
        {"k7/8/4r3/8/8/8/8/K7 w", nullptr},   // next to B but on A's rank
        {"k7/8/8/8/8/8/8/K6r w", nullptr},    // far away
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        SetPendulum(t.board, "b6", "d6", BLACK_ROOK, "e1");
        const TSeaSnakeRecord& r = t.board.m_pSearchContext->m_SeaSnake;
        TWhiteKingRegionCache::TKey key;
        std::copy(t.board.m_aBoard, t.board.m_aBoard + 64, key.begin());
        EXPECT_EQ(TWhiteKingRegionCache::ReduceKey(key, NO_SQUARE, NO_SQUARE, t.board), c.expected != nullptr) << c.fen;
        if (c.expected) {
            EXPECT_EQ(key[Sq(c.expected)], NO_PIECE) << c.fen;
            if (std::string(c.expected) != "b6" && std::string(c.expected) != "d6") {
                EXPECT_EQ(FindAdjacentPieceOfCode(t.board, r), Sq(c.expected)) << c.fen;
            }
        } else {
            EXPECT_EQ(FindAdjacentPieceOfCode(t.board, r), NO_SQUARE) << c.fen;
        }
    }
    // With the list in use, an empty list finds nothing, even next to B.
    TestBoard t("k7/3r4/8/8/8/8/8/K7 w");
    SetPendulum(t.board, "b6", "d6", BLACK_ROOK, "e1");
    TSeaSnakeRecord& r = t.board.m_pSearchContext->m_SeaSnake;
    r.m_bUseSnakeSquareList = true;
    r.m_SnakeSquares.Clear();
    EXPECT_EQ(FindAdjacentPieceOfCode(t.board, r), NO_SQUARE);
    r.m_SnakeSquares.AddUnique(Sq("a2"));
    r.m_SnakeSquares.AddUnique(Sq("d7"));
    EXPECT_EQ(FindAdjacentPieceOfCode(t.board, r), Sq("d7"));
}

TEST(WhiteKingRegionCache, FloodFillAndPawnGuards) {
    // A square open only while no black pawn guards it (-1) is entered when
    // no pawn attacks it or when the attacking pawn lies on the fill's walk
    // (the king has taken it).
    const struct {
        const char* name;
        const char* fen;
        TAllowed allowed;
        std::vector<const char*> region;
    } cases[] = {
        {"guarded by e5", "7k/8/8/4p3/8/2K5/8/8 w", TAllowed({"c3", "c2"}, {"d4"}), {"c3", "c2"}},
        {"e5 taken on the walk", "7k/8/5K2/4p3/8/8/8/8 w", TAllowed({"f6", "e5"}, {"d4"}), {"f6", "e5", "d4"}},
        {"no guard", "7k/8/8/8/8/2K5/8/8 w", TAllowed({"c3"}, {"d4"}), {"c3", "d4"}},
        {"closed squares stay out", "7k/8/8/8/8/2K5/8/8 w", TAllowed({"c3"}), {"c3"}},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        uint8_t region[64], path[64], count = 0;
        FloodWhiteKingRegion(t.board, region, count, t.board.m_byWhiteKingFile, t.board.m_byWhiteKingRank,
                             c.allowed.v, path, 0);
        std::vector<uint8_t> expected;
        for (const char* s : c.region) expected.push_back(Sq(s));
        EXPECT_EQ(std::vector<uint8_t>(region, region + count), expected) << c.name;
    }
}

TEST(WhiteKingRegionCache, PathLengthsAndTempoTriangles) {
    const struct {
        const char* name;
        TAllowed allowed;
        const char* target;
        std::vector<std::pair<const char*, int>> expected;  // square, allowed afterwards
    } cases[] = {
        // No path to a closed target: equal lengths (none), all three marked.
        {"three equal squares", TAllowed({"a1", "b1", "a2"}), "h8", {{"a1", 2}, {"b1", 2}, {"a2", 2}}},
        // b2 is the target (length 1): the others of each triangle are marked.
        {"the nearest square stays", TAllowed({"a1", "b1", "a2", "b2"}), "b2",
         {{"a1", 2}, {"b1", 2}, {"a2", 2}, {"b2", 1}}},
        {"no triangle in a line", TAllowed({"a1", "b1", "c1"}), "c1", {{"a1", 1}, {"b1", 1}, {"c1", 1}}},
    };
    for (const auto& c : cases) {
        TestBoard t("7k/8/8/8/8/8/8/K7 w", 41);
        TWhiteKingRegionEntry e;
        std::copy(c.allowed.v, c.allowed.v + 64, e.m_aAllowed);
        ComputeWhiteKingRegion(t.board, e, Sq(c.target));
        for (const auto& [square, value] : c.expected) EXPECT_EQ(e.m_aAllowed[Sq(square)], value) << c.name << " " << square;
    }
    // Path lengths and next steps along a line to c1.
    TestBoard t("7k/8/8/8/8/8/8/K7 w", 41);
    TWhiteKingRegionEntry e;
    const TAllowed line({"a1", "b1", "c1"});
    std::copy(line.v, line.v + 64, e.m_aAllowed);
    ComputeWhiteKingRegion(t.board, e, Sq("c1"));
    EXPECT_EQ(e.m_aPathLength[Sq("a1")], 3);
    EXPECT_EQ(e.m_aNextStep[Sq("a1")], int8_t(Sq("b1")));
    EXPECT_EQ(e.m_aPathLength[Sq("b1")], 2);
    EXPECT_EQ(e.m_aNextStep[Sq("b1")], int8_t(Sq("c1")));
    EXPECT_EQ(e.m_aPathLength[Sq("c1")], 1);
    EXPECT_EQ(e.m_aNextStep[Sq("c1")], int8_t(Sq("c1")));
    EXPECT_EQ(e.m_aPathLength[Sq("d1")], -1);  // outside the region
}

TEST(WhiteKingRegionCache, OneEntryPerManoeuvre) {
    // The king's square and which square the pendulum rook stands on do not
    // change the key; another piece does.
    TWhiteKingRegionCache cache;
    const TAllowed allowed({"a1", "b1", "a2", "b2"});
    TestBoard first("2r4k/8/8/8/8/8/8/K7 w", 41);
    SetPendulum(first.board, "c8", "d8", BLACK_ROOK, "b2");
    cache.Update(first.board, allowed.v, Sq("c8"), Sq("d8"), Sq("b2"), nullptr);
    ASSERT_EQ(cache.Size(), 1u);
    const struct {
        const char* fen;
        bool shared;
    } cases[] = {
        {"3r3k/8/8/8/8/8/8/1K6 w", true},   // king on b1, rook on B
        {"7k/2r5/8/8/8/8/8/K7 w", true},    // the rook stepped off next to A
        {"3r3k/8/8/8/8/8/7P/1K6 w", false},  // an extra white pawn
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 41);
        SetPendulum(t.board, "c8", "d8", BLACK_ROOK, "b2");
        EXPECT_EQ(cache.Get(t.board, Sq("c8"), Sq("d8")) != nullptr, c.shared) << c.fen;
    }
}

TEST(WhiteKingRegionCache, GetGrowsTheRegionForAKingOutsideIt) {
    TWhiteKingRegionCache cache;
    const TAllowed allowed({"a1", "b1", "g1", "h1"});
    TestBoard left("7k/8/8/8/8/8/8/K7 w", 41);
    left.board.m_pSearchContext->m_SeaSnake.m_byKingTarget = Sq("h1");
    cache.Update(left.board, allowed.v, NO_SQUARE, NO_SQUARE, Sq("h1"), nullptr);
    const auto first = cache.Get(left.board, NO_SQUARE, NO_SQUARE);
    ASSERT_TRUE(first);
    EXPECT_EQ(RegionOf(*first), (std::vector<uint8_t>{Sq("a1"), Sq("b1")}));
    EXPECT_EQ(first->m_aPathLength[Sq("a1")], -1);  // c1 is closed
    // A king inside the region gets the same entry back.
    TestBoard inside("7k/8/8/8/8/8/8/1K6 w", 41);
    inside.board.m_pSearchContext->m_SeaSnake.m_byKingTarget = Sq("h1");
    EXPECT_EQ(cache.Get(inside.board, NO_SQUARE, NO_SQUARE), first);
    // A king outside it: the region grows by the king's part, with paths.
    TestBoard right("7k/8/8/8/8/8/8/6K1 w", 41);
    right.board.m_pSearchContext->m_SeaSnake.m_byKingTarget = Sq("h1");
    const auto grown = cache.Get(right.board, NO_SQUARE, NO_SQUARE);
    ASSERT_TRUE(grown);
    EXPECT_EQ(RegionOf(*grown), (std::vector<uint8_t>{Sq("a1"), Sq("b1"), Sq("g1"), Sq("h1")}));
    EXPECT_EQ(grown->m_aPathLength[Sq("g1")], 2);
    EXPECT_EQ(grown->m_aNextStep[Sq("g1")], int8_t(Sq("h1")));
    // The snapshot handed out first is untouched; the grown one is stored.
    EXPECT_EQ(RegionOf(*first).size(), 2u);
    EXPECT_EQ(cache.Get(right.board, NO_SQUARE, NO_SQUARE), grown);
}

TEST(WhiteKingRegionCache, ProvisionalEntriesAreReplaced) {
    const struct {
        uint16_t plies;
        bool replaced;
    } cases[] = {{7, true}, {8, true}, {9, false}, {11, false}};
    for (const auto& c : cases) {
        TWhiteKingRegionCache cache;
        TestBoard t("7k/8/8/8/8/8/8/K7 w", 41);
        t.board.m_shPliesLeft = c.plies;
        cache.Update(t.board, TAllowed({"a1", "b1"}).v, NO_SQUARE, NO_SQUARE, Sq("b1"), nullptr);
        const auto before = cache.Get(t.board, NO_SQUARE, NO_SQUARE);
        ASSERT_TRUE(before);
        EXPECT_EQ(before->m_bProvisional, c.plies < 9);
        cache.Update(t.board, TAllowed({"a1", "a2"}).v, NO_SQUARE, NO_SQUARE, Sq("a2"), nullptr);
        const auto after = cache.Get(t.board, NO_SQUARE, NO_SQUARE);
        EXPECT_EQ(after != before, c.replaced) << c.plies;
        EXPECT_EQ(after->m_aAllowed[Sq("a2")] >= 1, c.replaced) << c.plies;
        // Rebuild always replaces.
        cache.Rebuild(t.board, TAllowed({"a1", "a2"}).v, NO_SQUARE, NO_SQUARE, Sq("a2"), nullptr);
        EXPECT_NE(cache.Get(t.board, NO_SQUARE, NO_SQUARE), after);
    }
}

TEST(WhiteKingRegionCache, ConcurrentGetAndUpdate) {
    // Threads read their snapshots while others grow and replace entries
    // of the same keys (run under ThreadSanitizer too).
    TWhiteKingRegionCache cache;
    constexpr int kThreads = 6, kRounds = 200;
    const char* kings[] = {"7k/8/8/8/8/8/8/K7 w", "7k/8/8/8/8/8/8/6K1 w", "7k/8/8/8/8/8/8/1K6 w"};
    std::atomic<int> reads{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] {
            std::vector<std::unique_ptr<TestBoard>> boards;
            for (const char* fen : kings) {
                boards.push_back(std::make_unique<TestBoard>(fen, 41));
                boards.back()->board.m_pSearchContext->m_SeaSnake.m_byKingTarget = Sq("h1");
            }
            const TAllowed allowed({"a1", "b1", "g1", "h1"});
            int local = 0;
            for (int round = 0; round < kRounds; ++round) {
                TChessboard& b = boards[size_t(round + i) % boards.size()]->board;
                b.m_shPliesLeft = (round + i) % 4 == 0 ? 7 : 41;
                if ((round + i) % 3 == 0) cache.Update(b, allowed.v, NO_SQUARE, NO_SQUARE, Sq("h1"), nullptr);
                if (const auto e = cache.Get(b, NO_SQUARE, NO_SQUARE)) {
                    for (int k = 0; k < e->m_byRegionCount; ++k) local += e->m_aPathLength[e->m_aRegion[k]] != 0;
                    EXPECT_TRUE(e->InRegion(b.WhiteKingSquare()));
                }
                if (round % 50 == 49 && i == 0) cache.Clear();
            }
            reads += local;
        });
    for (auto& t : threads) t.join();
    EXPECT_LE(cache.Size(), 1u);
    EXPECT_GT(reads.load(), 0);
}

}  // namespace

TEST(WhiteKingRegionCache, RouteMapBuilderOfKind) {
    // Kind 0 is builder C and 2 or more builder A; any other kind, a
    // negative one too, is builder B.
    const struct {
        int8_t kind;
        TWhiteKingRouteMapBuilder builder;
    } cases[] = {
        {0, &BuildWhiteKingRouteMapC},    {1, &BuildWhiteKingRouteMapB},
        {-1, &BuildWhiteKingRouteMapB},   {-128, &BuildWhiteKingRouteMapB},
        {2, &BuildWhiteKingRouteMapA},    {127, &BuildWhiteKingRouteMapA},
    };
    for (const auto& c : cases) EXPECT_TRUE(WhiteKingRouteMapBuilderOfKind(c.kind) == c.builder) << int(c.kind);
}
