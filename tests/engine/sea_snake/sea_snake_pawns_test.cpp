// Black pawn tests of the sea-snake position: the threat of a pawn move to a
// white figure, the mobile pawns and the pawns ready to promote.
#include <gtest/gtest.h>

#include "engine/sea_snake/sea_snake_pawns.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/test_boards.h"

namespace {

// White is to move in every row, though black pawns are counted. The edge rows place a white
// knight where a wrapped square number would land, a1 being 0: a4 is 24 and 24 - 9 = 15 is h2, h4
// is 31 and 31 - 7 = 24 is a4.
TEST(SeaSnakePawns, MobilePawns) {
    const struct {
        const char* name;
        const char* fen;
        const char* except;  // nullptr: none
        const char* patternSquare;  // the pendulum's square A under SH_SEASNAKE, nullptr: off
        int expected;
        const char* patternSquareB = nullptr;  // its square B
        bool heuristicOff = false;             // the squares set, SH_SEASNAKE not
    } cases[] = {
        {"a pawn with a free square ahead", "k7/8/8/8/3p4/8/8/K7 w", nullptr, nullptr, 1},
        {"the pawn asked about is left out", "k7/8/8/8/3p4/8/8/K7 w", "d4", nullptr, 0},
        {"blocked, nothing to take", "k7/8/8/8/3p4/3P4/8/K7 w", nullptr, nullptr, 0},
        {"blocked, a white piece to take", "k7/8/8/8/3p4/3PN3/8/K7 w", nullptr, nullptr, 1},
        {"pinned along its file, the push stays on it", "3k4/8/8/8/3p4/8/8/K2R4 w", nullptr, nullptr, 1},
        {"pinned on a diagonal, the push leaves it", "8/k7/8/2p5/8/4B3/8/7K w", nullptr, nullptr, 0},
        {"pinned on a diagonal, the capture stays on it", "8/k7/8/2p5/3N4/4B3/8/7K w", nullptr, nullptr, 1},
        {"the square ahead is a pendulum square", "k7/8/8/8/3p4/8/8/K7 w", nullptr, "d3", 0},
        {"the square ahead is the pendulum's other square", "k7/8/8/8/3p4/8/8/K7 w", nullptr, "a8", 0, "d3"},
        {"pendulum squares count only under the heuristic", "k7/8/8/8/3p4/8/8/K7 w", nullptr, "d3", 1, "d3", true},
        {"pinned on a diagonal, a capture off it", "8/k7/8/2p5/1N6/4B3/8/7K w", nullptr, nullptr, 0},
        // s - 9 and s - 7 of an edge pawn lie on the far edge one rank lower.
        {"an a-file pawn takes nothing on the h-file", "k7/8/8/8/p7/P7/7N/K7 w", nullptr, nullptr, 0},
        {"an h-file pawn takes nothing on the a-file", "k7/8/8/8/N6p/7P/8/K7 w", nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        if (c.patternSquare) {
            // Or-ing keeps the heuristics the board already has. The row that skips this gives d3
            // as both squares and still expects 1.
            if (!c.heuristicOff) t.board.m_nHeuristics |= SH_SEASNAKE;
            // The row for the other square puts A on a8, where the black king stands, so that only
            // B on d3 can stop the pawn d4.
            t.board.m_pSearchContext->m_SeaSnake.m_bySquare1 = Sq(c.patternSquare);
            if (c.patternSquareB) t.board.m_pSearchContext->m_SeaSnake.m_bySquare2 = Sq(c.patternSquareB);
        }
        // NO_SQUARE leaves no pawn out; with d4 given, the lone pawn of the second row no longer
        // counts.
        EXPECT_EQ(CountMobileBlackPawnsExcept(t.board, c.except ? Sq(c.except) : NO_SQUARE), c.expected) << c.name;
    }
}

// An edge pawn has a single capture: a2 is blocked by the knight a1 and must take on b1, h2 is
// blocked by the bishop h1 and must take on g1.
TEST(SeaSnakePawns, PawnsAbleToPromote) {
    const struct {
        const char* name;
        const char* fen;
        int expected;
    } cases[] = {
        {"free promotion square", "k7/8/8/8/8/8/3p4/K7 w", 1},
        {"blocked, nothing to take", "k7/8/8/8/8/8/3p4/K2N4 w", 0},
        {"blocked, a white piece to take", "k7/8/8/8/8/8/3p4/K2NB3 w", 1},
        {"from a2 only to the right", "k7/8/8/8/8/8/p7/NB5K w", 1},
        {"from h2 only to the left", "k7/8/8/8/8/8/K6p/6NB w", 1},
        {"not on the second rank", "k7/8/8/8/8/3p4/8/K7 w", 0},
        {"two of them", "k7/8/8/8/8/8/2pp4/K7 w", 2},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // Only the array of squares is passed, so the side to move cannot enter the count.
        EXPECT_EQ(CountBlackPawnsAbleToPromote(t.board.m_aBoard), c.expected) << c.name;
    }
}

// From e4 the pawn hits d3 and f3; one step on, from e3, it would hit d2 and f2. So the knight d2
// counts as threatened only while the pawn can go to e3 and live: Kf2 guards that square, but with
// the bishop g5 covering it the king may not take.
TEST(SeaSnakePawns, PawnMoveThreatensWhiteFigure) {
    const struct {
        const char* name;
        const char* fen;  // Black to move
        const char* move;
        bool expected;
    } cases[] = {
        {"the pawn attacks a knight", "k7/8/8/4p3/8/3N4/8/K7 b", "e5-e4", true},
        {"it attacks only a pawn", "k7/8/8/4p3/8/3P4/8/K7 b", "e5-e4", false},
        {"a knight two ranks below on a side file", "k7/8/8/4p3/8/8/3N4/K7 b", "e5-e4", true},
        {"the white king stops it on the square ahead", "k7/8/8/4p3/8/8/3N1K2/8 b", "e5-e4", false},
        {"the square ahead is occupied", "k7/8/8/4p3/8/4B3/3N4/K7 b", "e5-e4", false},
        {"not a pawn move", "k7/8/8/8/8/8/3N4/K7 b", "a8-b8", false},
        {"the king two steps from the square ahead, Black has a spare pawn move", "k7/8/8/4p3/8/8/3N1p2/6K1 b",
         "e5-e4", false},
        {"the same without the spare pawn move", "k7/8/8/4p3/8/5p2/3N1P2/6K1 b", "e5-e4", true},
        {"Black covers the square ahead: the king does not stop it", "k7/8/8/4p1b1/8/8/3N1K2/8 b", "e5-e4", true},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // The question is put to the position after the move, so Play makes it first.
        TChessboard* after = Play(t.board, c.move);
        // A refused move ends the test here, as the next line dereferences the result.
        ASSERT_TRUE(after) << c.name;
        EXPECT_EQ(DoesBlackPawnMoveThreatenWhiteFigure(*after), c.expected) << c.name;
    }
}

}  // namespace
