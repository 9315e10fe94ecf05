// The zugzwang triangle, the preferred and indicated moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "engine/heuristics/preferred_moves.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/zugzwang_triangle.h"
#include "engine/support/fake_problem_access.h"
#include "engine/support/board_cases.h"
#include "engine/support/test_boards.h"

namespace {

// The queen is the centre of a square whose corners are h8, d8, d4 and h4. King h8 and queen f6
// lie two steps apart, so d4 is two steps beyond the queen; h4 shares the king's file and d8 its
// rank. The result can be partly filled: without a rook next to the king, d8 and f6 are still
// stored but the return square is not, so a stored target alone does not prove a complete pattern.
TEST(ZugzwangTriangle, CornersFromBlackKing) {
    // Kh8, Rg7, Qf6: M = d4, C1 = h4, C2 = d8, rook squares g7, h7, g8. The
    // order of the triangle: return square, second target (C1), first
    // target (C2), corner.
    const struct {
        const char* name;
        const char* fen;
        const char* queen;
        const char *triangle, *rooks;
    } cases[] = {
        {"both targets hold: the king has no flight from either", "7k/5Kr1/5Q2/5B2/8/8/8/8 w", "f6", "d4 h4 d8 f6",
         "g7 h7 g8"},
        {"h7 stays free with the queen on d8", "7k/5Kr1/5Q2/8/8/8/8/8 w", "f6", "d4 h4 -- f6", "g7 h7 g8"},
        {"both struck: no return square, rook found", "7k/6r1/5Q2/8/8/8/8/K7 w", "f6", "-- -- -- f6", "g7 h7 g8"},
        {"a white piece on h4 strikes C1", "7k/5Kr1/5Q2/8/7N/8/8/8 w", "f6", "-- -- -- f6", "g7 h7 g8"},
        {"the queen off the king's diagonal", "7k/6r1/8/5Q2/8/8/8/K7 w", "f5", "-- -- -- --", "-- -- --"},
        {"the queen on the king's file", "7k/6r1/8/7Q/8/8/8/K7 w", "h5", "-- -- -- --", "-- -- --"},
        {"the first black piece is no rook", "7k/6n1/5Q2/5B2/8/8/8/K7 w", "f6", "-- -- d8 f6", "-- -- --"},
        {"M holds a white piece", "7k/5Kr1/5Q2/5B2/3N4/8/8/8 w", "f6", "-- -- -- --", "-- -- --"},
        {"a piece between M and the queen", "7k/5Kr1/5Q2/4PB2/8/8/8/8 w", "f6", "-- -- -- --", "-- -- --"},
        {"a piece between the queen and C1", "7k/5Kr1/5Q2/5BN1/8/8/8/8 w", "f6", "d4 -- d8 f6", "g7 h7 g8"},
        {"a piece between C1 and the king", "7k/5Kr1/5Q1N/5B2/8/8/8/8 w", "f6", "d4 -- d8 f6", "g7 h7 g8"},
        {"an empty square between the queen and the rook", "7k/6r1/8/4Q3/8/8/8/K7 w", "e5", "-- -- -- e5", "g7 h7 g8"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TZugzwangTrianglePattern out{};
        // Both flags start at 1 so that the zero sum checked below shows the call clearing them,
        // also in the rows where no pattern is found.
        out.m_aZugzwangFlags[0] = out.m_aZugzwangFlags[1] = 1;
        FindRectangleCornersFromBlackKing(t.board, out, Sq(c.queen));
        EXPECT_EQ(SquareNames(out.m_aZugzwangTriangle, 4), c.triangle) << c.name;
        EXPECT_EQ(SquareNames(out.m_aZugzwangRookSquares, 3), c.rooks) << c.name;
        EXPECT_EQ(out.m_aZugzwangFlags[0] + out.m_aZugzwangFlags[1], 0) << c.name;
    }
}

// The queen is tried on a square she could not reach in one move from f6, and here it holds a
// black pawn that has to come back afterwards. In the second position the king on f7 covers g8,
// the queen on h4 covers h7 and Black's own rook fills g7, so no flight is left.
TEST(ZugzwangTriangle, FlightWithQueenOnPutsEverythingBack) {
    TestBoard t("7k/6r1/5Q2/7p/8/8/8/K7 w");
    const TChessboard before = t.board;
    EXPECT_TRUE(HasBlackKingFlightWithQueenOn(t.board, Sq("h5")));  // g8 stays free
    // The whole board object is compared, so its other fields must be restored as well as the 64
    // squares.
    EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0);
    TestBoard covered("7k/5Kr1/5Q2/8/8/8/8/8 w");
    EXPECT_FALSE(HasBlackKingFlightWithQueenOn(covered.board, Sq("h4")));
}

// In the first position Rh1-h2 leaves only Ka8-b8, and Rh2-h8 then mates because the king on b6
// covers a7, b7 and c7. A bare king can force nothing after Ka1-a2, and a move that cannot be made
// also counts as failing.
TEST(ZugzwangTriangle, TriangleMoveKeepsPattern) {
    // With no pattern stored every reply breaks it: the first reply must
    // then be mated quickly.
    TestBoard mates("k7/8/1K6/8/8/8/8/7R w");
    TMove quiet{};
    quiet.ParseFullDescription("Rh1-h2", true);
    EXPECT_TRUE(DoesTriangleMoveKeepPattern(mates.board, quiet.AsUInt32()));
    TestBoard bare("k7/8/8/8/8/8/8/K7 w");
    TMove step{};
    step.ParseFullDescription("Ka1-a2", true);
    EXPECT_FALSE(DoesTriangleMoveKeepPattern(bare.board, step.AsUInt32()));
    // A move the make-move refuses: the king next to the black king.
    TestBoard near("k7/8/K7/8/8/8/8/8 w");
    TMove intoCheck{};
    intoCheck.ParseFullDescription("Ka6-b7", true);
    EXPECT_FALSE(DoesTriangleMoveKeepPattern(near.board, intoCheck.AsUInt32()));
}

// Writes a triangle straight into the board's search context, so the move functions can be tested
// without running the corner search first. The arguments follow the array order: return square,
// second target, first target, corner. An empty string stores NO_SQUARE in its slot.
struct TriangleFixture {
    explicit TriangleFixture(const char* fen, const char* ret, const char* second, const char* first,
                             const char* corner)
        : t(fen) {
        uint8_t* tri = t.board.m_pSearchContext->m_ZugzwangTriangle.m_aZugzwangTriangle;
        const char* squares[4] = {ret, second, first, corner};
        for (int i = 0; i < 4; ++i) tri[i] = *squares[i] ? Sq(squares[i]) : NO_SQUARE;
        // Plain assignment leaves this as the only heuristic switched on, and the tests below
        // check whether the call clears it.
        t.board.m_nHeuristics = SH_ZUGZWANGTRIANGLES;
    }
    TestBoard t;
};

// The queen's square selects the moves: from elsewhere she goes to the return square, from there
// to the corner, and from the corner to the targets. Having no move to offer keeps the heuristic
// on, but a missing black rook or a second white queen switches it off.
TEST(ZugzwangTriangle, TriangleMoves) {
    const struct {
        const char* name;
        const char* fen;
        const char *ret, *second, *first, *corner;
        const char* moves;
        bool keepsHeuristic;
    } cases[] = {
        {"the queen elsewhere goes to the return square", "7k/6r1/8/5Q2/8/8/8/K7 w", "d4", "h4", "d8", "f6",
         "f5-d4", true},
        {"from the return square back to the corner", "7k/6r1/8/8/3Q4/8/8/K7 w", "d4", "h4", "d8", "f6", "d4-f6",
         true},
        {"the corner with both targets struck", "7k/6r1/5Q2/8/8/8/8/K7 w", "", "", "", "f6", "", true},
        {"no return square known", "7k/6r1/8/5Q2/8/8/8/K7 w", "", "", "", "f6", "", true},
        {"no black rook", "7k/8/5Q2/8/8/8/8/K7 w", "d4", "h4", "d8", "f6", "", false},
        {"two white queens", "7k/6r1/5Q2/8/8/8/8/KQ6 w", "d4", "h4", "d8", "f6", "", false},
    };
    for (const auto& c : cases) {
        TriangleFixture f(c.fen, c.ret, c.second, c.first, c.corner);
        TMove out[2];
        const uint8_t n = GetZugzwangTriangleMoves(f.t.board, out);
        EXPECT_EQ(MovesAsText(out, n), c.moves) << c.name;
        EXPECT_EQ((f.t.board.m_nHeuristics & SH_ZUGZWANGTRIANGLES) != 0, c.keepsHeuristic) << c.name;
    }
    // On the corner with both targets: both moves, in the order the pattern
    // test gives.
    TriangleFixture both("7k/5Kr1/5Q2/5B2/8/8/8/8 w", "d4", "h4", "d8", "f6");
    TMove out[2];
    const uint8_t n = GetZugzwangTriangleMoves(both.t.board, out);
    // The first target, d8 in slot 2, comes before the second target, h4 in slot 1.
    EXPECT_EQ(MovesAsText(out, n), "f6-d8 f6-h4");
}

TEST(ZugzwangTriangle, MovesToFront) {
    TriangleFixture f("7k/5Kr1/5Q2/5B2/8/8/8/8 w", "d4", "h4", "d8", "f6");
    TMove triangle[2];
    ASSERT_EQ(GetZugzwangTriangleMoves(f.t.board, triangle), 2);
    const TMove x{Sq("f5"), Sq("e4"), 0, 0}, y{Sq("f7"), Sq("e7"), 0, 0};
    const TMove a = triangle[0], b = triangle[1];
    // The later triangle move ends up first; index 0 is never compared.
    TMove list1[3] = {a, x, b};
    MoveZugzwangTriangleMovesToFront(f.t.board, 3, list1);
    EXPECT_EQ(MoveOrder(list1, 3), MoveOrder(std::array<TMove, 3>{b, a, x}.data(), 3));
    // The scan meets a at index 1 and makes the list a, x, y, b; then it meets b at index 3 and
    // makes it b, a, x, y. The other moves keep their relative order.
    TMove list2[4] = {x, a, y, b};
    MoveZugzwangTriangleMovesToFront(f.t.board, 4, list2);
    EXPECT_EQ(MoveOrder(list2, 4), MoveOrder(std::array<TMove, 4>{b, a, x, y}.data(), 4));
    TMove list3[2] = {x, y};
    MoveZugzwangTriangleMovesToFront(f.t.board, 2, list3);
    EXPECT_EQ(MoveOrder(list3, 2), MoveOrder(std::array<TMove, 2>{x, y}.data(), 2));
}

// The map is keyed by a white move and holds the start squares of black pawn moves. The last move
// is indicated when the white move before it is a key and its own start square is in that entry,
// so h7-h6 after Rh1-g1 matches a list with h7 but not one with g7.
TEST(PreferredMoves, IndicationList) {
    FakeProblemRecord problem;
    TestBoard t("k7/7p/8/8/8/8/8/K6R w");
    t.board.m_pProblem = problem.AsProblem();
    TChessboard* white = Play(t.board, "Rh1-g1");
    ASSERT_NE(white, nullptr);
    TChessboard* black = Play(*white, "h7-h6");
    ASSERT_NE(black, nullptr);
    EXPECT_FALSE(IsLastMoveInIndicationList(*black));  // an empty map
    TSmallSquareList pawns{};
    pawns.AddUnique(Sq("h7"));
    TMove key{Sq("h1"), Sq("g1"), 0x80, 5};  // flag bits and score do not matter
    problem.m_mapZugzwangIndications[key.AsUInt32()] = {{}, pawns};
    EXPECT_TRUE(IsLastMoveInIndicationList(*black));
    EXPECT_FALSE(IsLastMoveInIndicationList(*white));  // its last move starts on h1
    pawns.Clear();
    pawns.AddUnique(Sq("g7"));
    problem.m_mapZugzwangIndications[key.AsUInt32()].second = pawns;
    EXPECT_FALSE(IsLastMoveInIndicationList(*black));
    EXPECT_FALSE(IsLastMoveInIndicationList(t.board));  // no parent

    // An indication one rook move away: found from 14 half-moves left on.
    TestBoard indicated("k7/7p/8/8/8/8/7R/K7 w");
    problem.m_mapZugzwangIndications.clear();
    // The key a1-b1 differs from the expected h1-h2 on purpose: the move is found by reaching the
    // stored 64 squares, not by reading the key.
    auto& entry = problem.m_mapZugzwangIndications[TMove{Sq("a1"), Sq("b1"), 0, 0}.AsUInt32()];
    std::copy(indicated.board.m_aBoard, indicated.board.m_aBoard + 64, entry.first.begin());
    uint32_t out[8];
    for (const auto& [plies, expected] : {std::pair{13, ""}, std::pair{14, "h1-h2"}}) {
        TestBoard root("k7/7p/8/8/8/8/8/K6R w");
        root.board.m_shPliesLeft = uint16_t(plies);
        root.board.m_pProblem = problem.AsProblem();
        const uint8_t n = CollectIndicatedMoves(root.board, out);
        TMove moves[8];
        for (int i = 0; i < n; ++i) moves[i] = TMove::FromUInt32(out[i]);
        EXPECT_EQ(MoveOrder(moves, n), expected) << plies << " half-moves left";
    }
    // Two plies down the line the root is still the starting board, and a board without a parent
    // is its own root.
    EXPECT_EQ(GetLineRoot(*black), &t.board);
    EXPECT_EQ(GetLineRoot(t.board), &t.board);
}

// With no problem or an empty selection every first move passes. Once a move is selected, the flag
// bits 0xC0 and the score 17 are ignored in the comparison, but the squares and the promotion
// piece must agree.
TEST(PreferredMoves, FirstMoveSelected) {
    FakeProblemRecord problem;
    TestBoard t("k7/8/8/8/8/8/8/K6R w");
    const TMove rook{Sq("h1"), Sq("h8"), 0, 0};
    EXPECT_TRUE(IsFirstMoveSelected(t.board, rook));  // no problem: everything is selected
    t.board.m_pProblem = problem.AsProblem();
    EXPECT_TRUE(IsFirstMoveSelected(t.board, rook));  // nothing selected
    problem.m_setSelectedFirstMoves.insert(TMove{Sq("h1"), Sq("h8"), 0xC0, 17}.AsUInt32());
    EXPECT_TRUE(IsFirstMoveSelected(t.board, rook));
    EXPECT_FALSE(IsFirstMoveSelected(t.board, TMove{Sq("h1"), Sq("h7"), 0, 0}));
    EXPECT_FALSE(IsFirstMoveSelected(t.board, TMove{Sq("h1"), Sq("h8"), KIND_QUEEN, 0}));
}

}  // namespace
