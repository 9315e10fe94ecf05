// The black king's room under the surrounded-king heuristic and the
// promoted-figure walk: one table per predicate; every call must leave the
// record as it found it (the counts lift the king and black men).
#include <gtest/gtest.h>

#include <vector>

#include "engine/predicates/black_king_flight_predicates.h"
#include "engine/support/predicate_test_util.h"

namespace {

TEST(BlackKingFlightPredicates, FreeSquareLimitCountsTheEdgeOnce) {
    // d1 and f1 count once together: four free squares around e1.
    TestBoard t("8/8/8/8/8/8/8/K3k3 b");
    EXPECT_TRUE(Unchanged(t.board, [&] { return ExceedsBlackKingFreeSquareLimit(t.board, 3); }));
    EXPECT_FALSE(Unchanged(t.board, [&] { return ExceedsBlackKingFreeSquareLimit(t.board, 4); }));
    // A rook on the second rank leaves only the edge.
    TestBoard r("8/8/8/8/8/8/R7/K3k3 b");
    EXPECT_FALSE(Unchanged(r.board, [&] { return ExceedsBlackKingFreeSquareLimit(r.board, 1); }));
    EXPECT_TRUE(Unchanged(r.board, [&] { return ExceedsBlackKingFreeSquareLimit(r.board, 0); }));
}

TEST(BlackKingFlightPredicates, EffectiveFlightCounts) {
    struct Case {
        const char* name;
        const char* fen;
        uint8_t limit;
        int8_t mode;
        uint8_t plain, nearEdge;
    };
    const Case cases[] = {
        // Within the limit the raw count comes back whatever the mode.
        {"open board, limit 8, mode 1", "8/8/8/4k3/8/8/8/K7 b", 8, 1, 8, 8},
        {"open board, limit 8, mode -1", "8/8/8/4k3/8/8/8/K7 b", 8, -1, 8, 8},
        {"open board, limit 3, mode 0 counts only", "8/8/8/4k3/8/8/8/K7 b", 3, 0, 8, 8},
        // Too little White force: the per-flight test is not asked.
        {"open board, limit 3, other mode", "8/8/8/4k3/8/8/8/K7 b", 3, -2, 8, 8},
        // Three edge flights and one inside weigh 4 - 1 near the edge.
        {"a2 king: three edge flights", "7K/8/8/8/8/1p6/k7/8 b", 3, 0, 4, 3},
        // Four flights on the corner with a white queen are held as three;
        // near the edge they weigh 4 - 2 and stay within the limit.
        {"corner cluster with a queen", "8/1kp5/ppp5/8/8/8/7Q/7K b", 3, 0, 3, 2},
        // The same with a rook: three on the back rank, all on the edge.
        {"back-rank line with a rook", "8/1kp5/ppp5/8/8/8/7R/7K b", 3, 0, 3, 2},
        // A black knight next to the king that White wins twice over is no
        // shelter: the rook behind it then covers the e-file flight.
        {"a doomed neighbour is taken off", "8/8/8/3k4/3n4/8/1B6/3R3K b", 6, 0, 5, 5},
        // Four flights, three on the g-file: a rook that can close that file
        // up to g5 in one move holds them as three.
        {"a rook seals the file along its rank", "8/8/7p/7k/8/R7/8/K7 b", 3, 0, 3, 3},
        {"the rook's way along its rank is blocked", "8/8/7p/7k/8/R2p4/8/K7 b", 3, 0, 4, 4},
        {"a black knight takes the rook on arrival", "8/8/7p/7k/8/R7/4n3/K7 b", 3, 0, 4, 4},
        {"a rook on the file takes the one black man", "8/8/8/7k/7p/8/6n1/K5R1 b", 3, 0, 3, 3},
        {"the sealing rook while Black takes the other", "8/8/8/7k/7p/8/2p3n1/KR4R1 b", 3, 0, 4, 4},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CountEffectiveBlackKingFlights(t.board, c.limit, c.mode); }, c.name),
                  c.plain)
            << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return CountEffectiveBlackKingFlightsNearEdge(t.board, c.limit, c.mode); },
                            c.name),
                  c.nearEdge)
            << c.name;
    }
}

TEST(BlackKingFlightPredicates, HeavyPieceReachesLineBesideKing) {
    const struct {
        const char* name;
        const char* fen;
        bool fileLine;
        int line, cross;  // the file (rank) and the black king's rank (file)
        const char* piece;
        bool expected;
    } cases[] = {
        {"a free rook steps along its rank onto the file", "4k3/8/8/8/8/2R5/8/K7 w", true, 3, 7, "c3", true},
        {"the same rook pinned to its king", "4k3/8/8/4b3/8/2R5/8/K7 w", true, 3, 7, "c3", false},
        {"a rook on the file behind an undefended black man", "4k3/8/8/8/3p4/8/8/K2R4 w", true, 3, 7, "d1", true},
        {"the black man defended", "4k3/8/8/4p3/3p4/8/8/K2R4 w", true, 3, 7, "d1", false},
        {"a rook on the file with nothing in the way", "4k3/8/8/8/8/8/8/K2R4 w", true, 3, 7, "d1", false},
        {"the rank twin: up the h-file onto the 7th", "4k3/8/8/8/8/8/8/K6R w", false, 6, 4, "h1", true},
        {"the rank twin: the arrival square taken by a knight", "4k3/8/5n2/8/8/8/8/K6R w", false, 6, 4, "h1", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const bool got = c.fileLine
                             ? CanWhitePieceReachFileBesideKing(t.board, uint8_t(c.line), uint8_t(c.cross), Sq(c.piece))
                             : CanWhitePieceReachRankBesideKing(t.board, uint8_t(c.cross), uint8_t(c.line), Sq(c.piece));
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(BlackKingFlightPredicates, KingNeighbourhoodTests) {
    struct Case {
        const char* name;
        const char* fen;
        bool inner, capture;
    };
    const Case cases[] = {
        {"cornered king, lone knight next to it", "8/8/8/8/8/8/n7/k6K b", false, false},
        {"knight won by two unpinned capturers", "3nk3/8/8/B7/8/8/8/3R3K b", false, true},
        {"one capturer is not enough", "3nk3/8/8/8/8/8/8/3R3K b", false, false},
        {"the white king next to it with a helper", "3nk3/2K5/8/8/8/8/8/3R4 b", false, true},
        {"the white king alone", "3nk3/2K5/8/8/8/8/8/8 b", false, false},
        {"the knight is guarded", "r2nk3/8/8/B7/8/8/8/3R3K b", false, false},
        {"a queen shuts the sixth rank", "8/4k3/Q7/8/8/8/8/7K b", false, false},
        {"the sixth rank open", "8/4k3/8/8/8/8/8/7K b", true, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackKingEnterInnerSquares(t.board); }, c.name), c.inner)
            << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return CanWhiteCaptureBlackKingNeighbour(t.board); }, c.name), c.capture)
            << c.name;
    }
}

TEST(BlackKingFlightPredicates, LinesAndRings) {
    struct Case {
        const char* name;
        const char* fen;
        bool fences;
        uint8_t ringUpTo3;
    };
    const Case cases[] = {
        {"rook on the next file, open up to the king", "8/8/8/4k3/8/8/8/3R3K w", true, 3},
        {"the file blocked by a pawn", "8/8/8/4k3/8/3P4/8/3R3K w", false, 3},
        {"a loose rook beside the king is taken", "8/8/8/3Rk3/8/8/8/7K b", false, 3},
        {"a guarded rook beside the king fences", "8/8/8/3Rk3/2K5/8/8/8 b", true, 3},
        {"a rook on the c-file leaves two ring squares", "k7/8/8/8/8/8/8/2R4K b", false, 2},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesWhiteRookOrQueenFenceBlackKing(t.board); }, c.name), c.fences)
            << c.name;
        EXPECT_EQ(CountBlackKingSecondRingFreeSquaresUpTo3(t.board), c.ringUpTo3) << c.name;
    }
    // A heavy piece at either end of the rank counts alike; a white man in
    // between decides for itself; an index off the board covers nothing.
    const struct {
        const char* fen;
        bool covered;
    } ranks[] = {
        {"4k3/8/R7/8/8/8/8/7K b", true},
        {"4k3/8/7R/8/8/8/8/7K b", true},
        {"4k3/8/7Q/8/8/8/8/7K b", true},
        {"4k3/8/R1N5/8/8/8/8/7K b", false},
        {"4k3/8/8/8/8/8/8/7K b", false},
    };
    for (const auto& r : ranks) {
        TestBoard t(r.fen);
        EXPECT_EQ(IsRankCoveredByWhiteRookOrQueen(t.board, 5), r.covered) << r.fen;
        EXPECT_FALSE(IsFileCoveredByWhiteRookOrQueen(t.board, 8)) << r.fen;
    }
    TestBoard f("4k3/8/8/8/8/8/8/2R4K b");
    EXPECT_TRUE(IsFileCoveredByWhiteRookOrQueen(f.board, 2));
    EXPECT_FALSE(IsFileCoveredByWhiteRookOrQueen(f.board, 6));
    // Around a1 next to a king on a2: a2 itself counts, the two edge squares weigh half.
    TestBoard e("7K/8/8/8/8/1p6/k7/8 b");
    EXPECT_EQ(Unchanged(e.board, [&] { return CountFreeSquaresAroundEdgeHalf(e.board, 0, 0); }), 2);
}

TEST(BlackKingFlightPredicates, CornerFlightCluster) {
    struct Case {
        const char* name;
        std::vector<const char*> squares;
        bool expected;
    };
    const Case cases[] = {
        {"corner and both its neighbours", {"a7", "a8", "b8"}, true},
        {"one neighbour with an edge square next to it", {"a8", "b8", "c8"}, true},
        {"one neighbour, the other square inside", {"a8", "b8", "b7"}, false},
        {"no corner", {"a7", "b8", "c8"}, false},
    };
    for (const Case& c : cases) {
        uint8_t list[8];
        uint8_t n = 0;
        for (const char* s : c.squares) list[n++] = Sq(s);
        EXPECT_EQ(IsCornerFlightCluster(list, n), c.expected) << c.name;
    }
}

TEST(BlackKingFlightPredicates, SafePromotionPush) {
    const NamedCase cases[] = {
        {"free square far from the king", "k7/4P3/8/8/8/8/8/7K w", true},
        {"the king touches the square", "8/3kP3/8/8/8/8/8/7K w", false},
        {"a rook along the back rank", "r6k/4P3/8/8/8/8/8/7K w", false},
        {"a rook behind the pawn (the pawn lifted)", "7k/4P3/8/8/8/8/7K/4r3 w", false},
        {"the square ahead taken", "4n2k/4P3/8/8/8/8/8/7K w", false},
    };
    for (const NamedCase& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return HasWhitePawnSafePromotionPush(t.board); }, c.name), c.expected)
            << c.name;
    }
}

TEST(BlackKingFlightPredicates, PromotedBlackFigure) {
    struct Case {
        const char* name;
        const char* fen;
        std::vector<const char*> line;
        const char* square;
        bool expected;
    };
    const Case cases[] = {
        {"the search root itself", "k7/8/8/3q4/8/8/1p5K/3R4 b", {}, "d5", false},
        {"a fresh queen after a quiet white move", "k7/8/8/3q4/8/8/1p5K/3R4 b", {"Ka8-b8", "Kh2-g3", "b2-b1Q"}, "b1",
         true},
        // White took the old queen after a quiet black move: the new one
        // only replaces it.
        {"replacing a queen taken after a quiet move", "k7/8/8/3q4/8/8/1p5K/3R4 b", {"Ka8-a7", "Rd1:d5", "b2-b1Q"},
         "b1", false},
        {"replacing a queen taken after a capture", "k7/N7/8/3q4/8/8/1p5K/3R4 b", {"Ka8:a7", "Rd1:d5", "b2-b1Q"},
         "b1", true},
        {"a queen that was there from the start", "k7/8/8/3q4/8/8/1p5K/3R4 b", {"Ka8-b8", "Kh2-g3", "Qd5-d6"}, "d6",
         false},
        {"a promoted queen that moved on", "k7/8/8/8/8/8/1p5K/8 b", {"b2-b1Q", "Kh2-g3", "Qb1-b5"}, "b5", true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard* b = &t.board;
        for (const char* m : c.line) {
            b = Play(*b, m);
            ASSERT_NE(b, nullptr) << c.name << ": " << m;
        }
        EXPECT_EQ(IsPromotedBlackFigure(*b, Sq(c.square)), c.expected) << c.name;
    }
}

}  // namespace
