// One-step and waiting moves of a black piece.
#include <gtest/gtest.h>

#include "engine/predicates/black_one_steps.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

enum class Ask { RookStep, KnightMove, Waiting };

// Both tables of this file share these rows. A line is needed where en passant matters: the right
// to take exists only straight after the double step, so e2-e4 is played on the board instead of
// being set up in the fen.
struct StepCase {
    const char* name;
    const char* fen;
    const char* line;  // moves played first, nullptr none
    const char* square;
    Ask ask;
    bool expected;
};

TEST(BlackOneSteps, StepAndWaitingMoves) {
    // Two rows show how a waiting move differs from a step. The rook on a8 has a7 free, but from
    // there b7 and a6 hold its own men and only a8 is left: RookStep is true, Waiting false. In
    // the en passant row on the fourth rank, f4 takes e3 and both f4 and e4 leave the rank, so the
    // rook on h4 would hit the king on a4. Many rows have White to move, so the answer must not
    // depend on Black having the turn.
    const StepCase cases[] = {
        {"rook in a corner walled in by its own men", "6nr/7p/8/8/8/8/8/k6K w", nullptr, "h8", Ask::RookStep, false},
        {"a white man next to it is a capture", "6Nr/7p/8/8/8/8/8/k6K w", nullptr, "h8", Ask::RookStep, true},
        {"knight pinned on a diagonal", "k7/1n6/8/8/8/8/6B1/7K w", nullptr, "b7", Ask::KnightMove, false},
        {"knight on the edge, nothing behind it", "8/8/8/8/3k4/8/8/n6K w", nullptr, "a1", Ask::KnightMove, true},
        {"en passant exposing the king along the rank", "8/8/8/8/k4p1R/5N2/4P3/7K w", "e2-e4", "f4", Ask::Waiting,
         false},
        {"en passant that exposes nothing", "8/8/8/8/k4p2/5N2/4P3/7K w", "e2-e4", "f4", Ask::Waiting, true},
        {"pawn with a blocked push and nothing to take", "8/8/8/8/k4p2/5N2/8/7K b", nullptr, "f4", Ask::Waiting,
         false},
        {"queen with one step, walled in beyond it", "qnn5/p1p5/ppp5/8/8/8/8/k6K w", nullptr, "a8", Ask::Waiting,
         false},
        {"rook that can only step out and back", "rn6/1p6/p7/8/8/8/8/k6K w", nullptr, "a8", Ask::Waiting, false},
        {"the same rook has a step", "rn6/1p6/p7/8/8/8/8/k6K w", nullptr, "a8", Ask::RookStep, true},
        {"rook with room to shuttle", "r7/8/8/8/8/8/8/k6K w", nullptr, "a8", Ask::Waiting, true},
        {"bishop on an open diagonal", "8/8/8/3b4/8/8/8/k6K w", nullptr, "d5", Ask::Waiting, true},
        {"a white man on the square", "8/8/8/3B4/8/8/8/k6K w", nullptr, "d5", Ask::Waiting, false},
    };
    for (const StepCase& c : cases) {
        TestBoard t(c.fen);
        TChessboard* p = PlayLineText(t.board, c.line);
        // Must stand before p is dereferenced. A null board ends the whole test, so the rows after
        // it are not run.
        ASSERT_NE(p, nullptr) << c.name;
        const uint8_t f = F(c.square), r = R(c.square);
        // The lambda names no return type, so the three predicates have to return the same one.
        const bool answer = Unchanged(*p, [&] {
            switch (c.ask) {
            case Ask::RookStep: return CanBlackRookStepLegally(*p, f, r);
            case Ask::KnightMove: return CanBlackKnightMoveLegally(*p, f, r);
            // Waiting lands here; as the default it also gives the lambda a result on every path.
            default: return CanBlackPieceMakeWaitingMoves(*p, f, r);
            }
        });
        EXPECT_EQ(answer, c.expected) << c.name;
    }
}

// Whether a black piece can move at all: its pin respected, a check of its
// king not looked at (the rows' ask field is not read here).
TEST(BlackOneSteps, PieceCanMove) {
    // The pin rows turn on direction. The pawn a5 cannot push, its king being on a4, and taking b4
    // would open the a-file to the rook on a8. With the king on c7 the diagonal ends at a5, so
    // nothing can pin the pawn from behind and it pushes to a4.
    const StepCase cases[] = {
        {"king with a flight", "k7/8/8/8/8/8/8/K7 w", nullptr, "a8", Ask::RookStep, true},
        {"king without a flight", "k7/2Q5/8/8/8/8/8/K7 w", nullptr, "a8", Ask::RookStep, false},
        {"rook pinned on a diagonal", "k7/1r6/8/8/8/8/6B1/K7 w", nullptr, "b7", Ask::RookStep, false},
        {"rook pinned on its file steps along it", "k7/r7/8/8/8/8/8/R6K w", nullptr, "a7", Ask::RookStep, true},
        {"bishop pinned on a file", "k7/b7/8/8/8/8/8/R6K w", nullptr, "a7", Ask::RookStep, false},
        {"queen pinned on a diagonal steps along it", "k7/1q6/8/8/8/8/6B1/7K w", nullptr, "b7", Ask::RookStep,
         true},
        {"knight pinned", "k7/1n6/8/8/8/8/6B1/7K w", nullptr, "b7", Ask::RookStep, false},
        {"pawn pinned on its file may not take", "R6K/8/8/p7/kN6/8/8/8 w", nullptr, "a5", Ask::RookStep, false},
        {"the same pawn unpinned takes", "7K/8/8/p7/kN6/8/8/8 w", nullptr, "a5", Ask::RookStep, true},
        {"a-file pawn on its king's diagonal pushes", "8/2k5/8/p7/8/8/8/K7 w", nullptr, "a5", Ask::RookStep, true},
        {"pawn with a blocked push and nothing to take", "8/8/8/8/k4p2/5N2/8/7K b", nullptr, "f4", Ask::RookStep,
         false},
        {"en passant after the double step", "8/8/8/8/k4p2/5N2/4P3/7K w", "e2-e4", "f4", Ask::RookStep, true},
        {"en passant exposing the king along the rank", "8/8/8/8/k4p1R/5N2/4P3/7K w", "e2-e4", "f4", Ask::RookStep,
         false},
        {"a step that leaves the king in check counts", "k7/8/1N6/8/8/8/8/K6n b", nullptr, "h1", Ask::RookStep,
         true},
        {"an empty square", "k7/8/8/8/8/8/8/K7 w", nullptr, "d4", Ask::RookStep, false},
        {"a white piece", "k7/8/8/8/3R4/8/8/K7 w", nullptr, "d4", Ask::RookStep, false},
    };
    for (const StepCase& c : cases) {
        TestBoard t(c.fen);
        TChessboard* p = PlayLineText(t.board, c.line);
        ASSERT_NE(p, nullptr) << c.name;
        const uint8_t f = F(c.square), r = R(c.square);
        // One predicate serves every kind of piece here, finding the man from the square alone; an
        // empty square or a white man gives false.
        EXPECT_EQ(Unchanged(*p, [&] { return CanBlackPieceOnSquareMoveLegally(*p, f, r); }), c.expected) << c.name;
    }
}

// The second step never goes back onto the square the piece left, but may
// step on from the square it reached.
TEST(BlackOneSteps, SecondStep) {
    // The rook stays on a8 on the board; its first step to a7 is only described by the arguments.
    TestBoard t("rn6/1p6/8/8/8/8/8/k6K w");
    EXPECT_TRUE(HasBlackRookSecondStep(t.board, F("a8"), R("a8"), F("a7"), R("a7")));  // a7-a6
    // With a6 now filled, a7 leads only back to a8, which is the excluded square.
    TestBoard walled("rn6/1p6/p7/8/8/8/8/k6K w");
    EXPECT_FALSE(HasBlackRookSecondStep(walled.board, F("a8"), R("a8"), F("a7"), R("a7")));
    // The board still has a rook on a8: the function called, not the man standing there, decides
    // that diagonals count.
    EXPECT_TRUE(HasBlackQueenSecondStep(walled.board, F("a8"), R("a8"), F("a7"), R("a7")));  // a7-b6
}

}  // namespace
