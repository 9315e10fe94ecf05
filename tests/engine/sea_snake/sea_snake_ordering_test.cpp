// The king path of the sea-snake ordering: a depth-first walk over squares
// Black does not attack, within the region, to a square beside the target.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/sea_snake/sea_snake_generator.h"
#include "engine/support/search_test_support.h"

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
    problem.Attach(b);
    uint8_t attacked[64], marks[64], path[64];
    std::fill(attacked, attacked + 64, uint8_t(255));
    std::fill(marks, marks + 64, uint8_t(255));
    path[0] = Sq("a1");
    EXPECT_EQ(FindKingPathAvoidingAttacks(b, 1, path, Sq("a1"), Sq("e1"), attacked, marks), 0);
    int8_t region[64];
    std::fill(region, region + 64, int8_t(1));
    EXPECT_EQ(CountKingStepsInRegion(b, 0, 0, 4, 0, region), 255);
}

namespace {

constexpr uint8_t kNone = NO_SQUARE;

// One scoring question: a position (after a line of moves), the pendulum
// record, the targets T1, T0, T2, the region (every square, none, or the
// listed ones), the candidate moves and each move's score from both
// instances.
struct ScoreCase {
    const char* name;
    const char* fen;
    std::vector<const char*> line;
    uint8_t square1, square2;  // of the pendulum record
    uint8_t t1, t0, t2;
    const char* region;  // "all", "none" or squares "e2 f1"
    bool phaseFlag;      // m_shSearchFlags 0x1000
    std::vector<const char*> moves;
    std::vector<int> uncovered, covered;  // score of each move, in `moves` order
};

void FillRegion(const char* spec, int8_t* region) {
    const std::string text = spec;
    std::fill(region, region + 64, int8_t(text == "all" ? 1 : 0));
    if (text == "all" || text == "none") return;
    for (size_t i = 0; i + 1 < text.size(); i += 3) region[Sq(text.c_str() + i)] = 1;
}

TMove ParseMove(const char* text) {
    return TMove{Sq(text), Sq(text + 2), 0, 0};
}

int ScoreOf(const TMove* moves, uint8_t n, const char* text) {
    for (uint8_t i = 0; i < n; ++i)
        if (MoveText(moves[i]) == text) return moves[i].m_chScore;
    ADD_FAILURE() << text << " lost";
    return 999;
}

}  // namespace

// Base = dist(D, T0) + 8 dist(D, T1), 20 off inside the region; the fixed
// scores of each instance; the triangle squares T2 and M; pendulum captures;
// king captures of black pawns. No region cache: no pawn-race test.
TEST(SeaSnakeOrdering, ScoresOfEachRule) {
    const uint8_t a1 = Sq("a1"), e1 = Sq("e1"), f1 = Sq("f1"), g1 = Sq("g1"), e2 = Sq("e2"), a8 = Sq("a8");
    const ScoreCase cases[] = {
        {"base: distances to T0 and T1, region 20 off", "k7/8/8/8/8/8/8/7K w", {}, kNone, kNone, e1, a1, kNone,
         "a1 b1 c1 d1 e1 f1 g1 h2", false, {"h1g1", "h1g2", "h1h2"}, {2, 22, 11}, {2, 22, 11}},
        {"an unset T1 pulls no move", "k7/8/8/8/8/8/8/7K w", {}, kNone, kNone, kNone, a1, kNone,
         "a1 b1 c1 d1 e1 f1 g1 h2", false, {"h1g1", "h1g2", "h1h2"}, {-14, 6, -13}, {-14, 6, -13}},
        {"unset T0 and T1 pull no move", "k7/8/8/8/8/8/8/7K w", {}, kNone, kNone, kNone, kNone, kNone,
         "a1 b1 c1 d1 e1 f1 g1 h2", false, {"h1g1", "h1g2", "h1h2"}, {-20, 0, -20}, {-20, 0, -20}},
        {"pawn move", "k7/8/8/8/8/8/P7/7K w", {}, kNone, kNone, kNone, kNone, kNone, "all", false, {"a2a3"},
         {-127}, {-128}},
        {"a piece that moved last time repeats", "7k/8/8/8/8/8/8/R6K w", {"a1a2", "h8g8"}, kNone, kNone, kNone,
         kNone, kNone, "all", false, {"a2a5", "h1h2"}, {-124, -20}, {-125, -20}},
        {"after two king moves every piece repeats", "7k/8/8/8/8/8/8/R6K w", {"h1g1", "h8g8", "g1h1", "g8h8"}, kNone,
         kNone, kNone, kNone, kNone, "all", false, {"a1a5"}, {-124}, {-125}},
        {"a piece that did not move last keeps its score", "7k/8/8/8/8/8/8/R6K w", {"h1g1", "h8g8"}, kNone, kNone,
         kNone, kNone, kNone, "all", false, {"a1a5"}, {-20}, {-20}},
        {"taking the pendulum piece", "k7/8/8/3b4/8/8/7K/3R4 w", {}, Sq("d5"), kNone, kNone, kNone, kNone, "none",
         false, {"d1d5"}, {-80}, {-80}},
        {"taking the pendulum piece on T2", "k7/8/8/3b4/8/8/7K/3R4 w", {}, Sq("d5"), kNone, kNone, kNone, Sq("d5"),
         "none", false, {"d1d5"}, {-10}, {-10}},
        {"the king takes a pawn with the file below open", "k7/8/8/8/8/7K/6p1/8 w", {}, kNone, kNone, kNone, a1,
         kNone, "all", false, {"h3g2"}, {-127}, {-128}},
        {"the king takes a pawn outside the region: base score", "k7/8/8/8/8/7K/6p1/8 w", {}, kNone, kNone, kNone,
         a1, kNone, "none", false, {"h3g2"}, {6}, {6}},
        {"sea-snake phase: a pawn not above T0 is no capture", "k7/8/8/8/8/7K/6p1/8 w", {}, kNone, kNone, kNone, a1,
         kNone, "all", true, {"h3g2"}, {-14}, {-14}},
        {"sea-snake phase: a pawn diagonally above T0 is", "k7/8/8/8/8/7K/6p1/8 w", {}, kNone, kNone, kNone, f1,
         kNone, "all", true, {"h3g2"}, {-127}, {-128}},
        {"T2 next to the pendulum's second square: manoeuvre", "7k/8/8/8/8/8/8/R6K w", {}, kNone, Sq("f3"), kNone,
         kNone, Sq("g2"), "all", false, {"h1g2"}, {-127}, {-128}},
        {"no second pendulum square: T2 is no manoeuvre", "7k/8/8/8/8/8/8/R6K w", {}, kNone, kNone, kNone, kNone,
         Sq("g2"), "all", false, {"h1g2"}, {-90}, {-90}},
        {"T2 two from the second square and next to T1", "7k/8/8/8/8/8/8/R6K w", {}, kNone, Sq("g4"), Sq("g1"),
         kNone, Sq("g2"), "all", false, {"h1g2"}, {-127}, {-128}},
        {"T2 two from the second square, T1 farther", "7k/8/8/8/8/8/8/R6K w", {}, kNone, Sq("g4"), Sq("a1"), kNone,
         Sq("g2"), "all", false, {"h1g2"}, {-42}, {-42}},
        {"a piece onto T2: manoeuvre only where any mover counts", "7k/8/8/8/8/8/8/R6K w", {}, kNone, Sq("b3"),
         kNone, kNone, Sq("a2"), "all", false, {"a1a2"}, {-20}, {-128}},
        {"manoeuvre square M beside the king", "7k/8/8/8/8/8/8/R6K w", {}, kNone, Sq("g3"), f1, a8, e2, "all",
         false, {"h1g2"}, {-127}, {-128}},
        {"no M while T0 is unset", "7k/8/8/8/8/8/8/R6K w", {}, kNone, Sq("g3"), f1, kNone, e2, "all", false,
         {"h1g2"}, {-12}, {-12}},
        {"no M with the king next to T1", "7k/8/8/8/8/8/8/R6K w", {}, kNone, Sq("g3"), g1, a8, e2, "all", false,
         {"h1g2"}, {-6}, {-6}},
        // A black pawn with an open file below, three king steps from e2 and
        // five from e1 or d1 (the region walk's first path): the steps plus
        // the offset; the uncovered instance only where they are fewer than
        // from the king's own square.
        {"a pawn ahead: its king steps", "k7/8/8/4p3/8/8/8/4K3 w", {}, kNone, kNone, kNone, kNone, kNone, "all",
         false, {"e1e2", "e1d1"}, {-123, -20}, {-124, -122}},
    };
    for (const ScoreCase& c : cases) {
        for (const bool covered : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (covered ? " (covered)" : " (uncovered)"));
            TestPosition pos(c.fen, 9);
            TChessboard* b = PlayLine(pos.Board(), c.line);
            ASSERT_NE(b, nullptr);
            TSeaSnakeRecord& rec = b->m_pSearchContext->m_SeaSnake;
            rec = TSeaSnakeRecord{};
            rec.m_byPiece = BLACK_BISHOP;
            rec.m_bySquare1 = c.square1;
            rec.m_bySquare2 = c.square2;
            rec.m_byKingTarget = c.t0;
            if (c.phaseFlag) b->m_shSearchFlags = int16_t(b->m_shSearchFlags | 0x1000);
            int8_t region[64];
            FillRegion(c.region, region);
            TMove moves[8];
            const uint8_t n = uint8_t(c.moves.size());
            for (uint8_t i = 0; i < n; ++i) moves[i] = ParseMove(c.moves[i]);
            const uint8_t got = covered ? ScoreSeaSnakeCandidatesCovered(*b, n, moves, c.t1, c.t0, c.t2, region)
                                        : ScoreSeaSnakeCandidates(*b, n, moves, c.t1, c.t0, c.t2, region);
            EXPECT_EQ(got, n);
            const std::vector<int>& expected = covered ? c.covered : c.uncovered;
            for (uint8_t i = 0; i < n; ++i) EXPECT_EQ(ScoreOf(moves, n, c.moves[i]), expected[i]) << c.moves[i];
            for (uint8_t i = 1; i < n; ++i) EXPECT_LE(moves[i - 1].m_chScore, moves[i].m_chScore) << "sorted";
        }
    }
}
