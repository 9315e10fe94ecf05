// The king path of the sea-snake ordering: a depth-first walk over squares
// Black does not attack, within the region, to a square beside the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "core/search_context.h"
#include "search/sea_snake_generator.h"
#include "search_test_support.h"

using namespace sea_snake;

namespace {

constexpr uint8_t Sq(const char* s) { return uint8_t((s[1] - '1') * 8 + (s[0] - 'a')); }

std::string Name(uint8_t s) { return s < 64 ? std::string{char('a' + FileOf(s)), char('1' + RankOf(s))} : "-"; }

}  // namespace

TEST(SeaSnakeOrdering, FindKingPathAvoidingAttacks) {
    struct Row {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        std::vector<const char*> attacked;  // preset in the memo
        bool found;
        int steps;  // the target's index in the path; -1: any path will do
    };
    const Row rows[] = {
        {"along an open rank", "k7/8/8/8/8/8/8/K7 w", "a1", "e1", {}, true, 4},
        {"the start beside the target", "k7/8/8/8/8/8/8/K7 w", "a1", "b2", {}, true, 1},
        {"round the squares marked attacked", "k7/8/8/8/8/8/8/K7 w", "a1", "e1", {"c1", "c2"}, true, -1},
        {"a closed wall", "k7/8/8/8/8/8/8/K7 w", "a1", "e1", {"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"},
         false, 0},
        // The squares are tested on the way: the rook's file cannot be crossed.
        {"a black rook's file cuts the way", "k1r5/8/8/8/8/8/8/K7 w", "a1", "e1", {}, false, 0},
        {"a pawn's guard is avoided", "k7/8/8/8/8/8/2p5/K7 w", "a1", "e1", {}, true, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestPosition pos(row.fen, 9);
        TChessboard& b = pos.Board();
        const TChessboard before = b;
        uint8_t attacked[64], marks[64], path[64];
        std::fill(attacked, attacked + 64, uint8_t(255));
        std::fill(marks, marks + 64, uint8_t(255));
        std::fill(path, path + 64, uint8_t(255));
        for (const char* s : row.attacked) attacked[Sq(s)] = 1;
        path[0] = Sq(row.from);
        const uint8_t result = FindKingPathAvoidingAttacks(b, 1, path, Sq(row.from), Sq(row.to), attacked, marks);
        EXPECT_EQ(std::memcmp(b.m_aBoard, before.m_aBoard, 64), 0);
        EXPECT_EQ(result, row.found ? 1 : 0);
        if (!row.found) continue;
        const auto end = std::find(path, path + 64, Sq(row.to));
        ASSERT_NE(end, path + 64);
        if (row.steps >= 0) {
            EXPECT_EQ(end - path, row.steps);
        }
        // Every step is a king step onto a square neither preset nor found
        // attacked; only the target itself is not tested.
        for (const uint8_t* s = path + 1; s <= end; ++s) {
            EXPECT_EQ(KingDistance(s[-1], s[0]), 1) << Name(s[0]);
            if (s != end) {
                EXPECT_EQ(attacked[*s], 0) << Name(*s);
                EXPECT_FALSE(b.IsSquareAttackedByBlack(FileOf(*s), RankOf(*s))) << Name(*s);
            }
        }
    }
}

TEST(SeaSnakeOrdering, KingPathGivesUpOnAStopRequest) {
    FakeProblem problem;
    problem.m_byRunState = RUNSTATE_STOP;
    problem.m_shRunStateThread = RUNSTATE_ALL_THREADS;
    TestPosition pos("k7/8/8/8/8/8/8/K7 w", 9);
    TChessboard& b = pos.Board();
    b.m_pProblem = problem.AsProblem();
    uint8_t attacked[64], marks[64], path[64];
    std::fill(attacked, attacked + 64, uint8_t(255));
    std::fill(marks, marks + 64, uint8_t(255));
    path[0] = Sq("a1");
    EXPECT_EQ(FindKingPathAvoidingAttacks(b, 1, path, Sq("a1"), Sq("e1"), attacked, marks), 0);
    int8_t region[64];
    std::fill(region, region + 64, int8_t(1));
    EXPECT_EQ(CountKingStepsInRegion(b, 0, 0, 4, 0, region), 255);
}
