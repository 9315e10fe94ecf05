// The reply ordering's tests on the SH_DONTLETFIGUREUNBLOCK figures. The
// list is written into the context and the position directly, so that each
// case shows exactly the entries it needs.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

#include "engine/predicates/listed_figure_tests.h"
#include "engine/predicates/blocked_figure_choice.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// Lists the figures: the context's squares (as listed) and the position's
// own copy (where the figures stand now; "" keeps the listed square).
void SetList(TChessboard& b, std::initializer_list<const char*> listed, std::initializer_list<const char*> now = {}) {
    TSearchContext& c = *b.m_pSearchContext;
    // The lookups answer "not listed" while this flag is off, whatever the lists hold, so filling
    // the lists alone would not be enough.
    b.m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    // Both lists have eight slots and are emptied in full, so no entry of an earlier call survives
    // behind a shorter new list. The loops below do not check the length: pass at most eight
    // squares.
    std::fill(b.m_aDLFUBoardSquares, b.m_aDLFUBoardSquares + 8, NO_SQUARE);
    std::fill(c.m_aDLFUSquares, c.m_aDLFUSquares + 8, NO_SQUARE);
    c.m_byDLFUCount = uint8_t(listed.size());
    int i = 0;
    // The comma expression stores the square in both lists before it advances i, so a slot number
    // means the same figure in the context and in the position.
    for (const char* s : listed) c.m_aDLFUSquares[i] = b.m_aDLFUBoardSquares[i] = Sq(s), ++i;
    i = 0;
    for (const char* s : now) {
        // Three cases: an empty string leaves the listed square, "--" frees the slot in the
        // position only, and anything else is the figure's present square. With {"e4"} and {"--"}
        // the context still lists e4 while the position's slot 0 holds NO_SQUARE.
        if (*s) b.m_aDLFUBoardSquares[i] = std::string(s) == "--" ? NO_SQUARE : Sq(s);
        ++i;
    }
}

TEST(ListedFigures, IndexAndSquareLookups) {
    TestBoard t("4k3/8/8/8/8/8/8/K1r5 w");
    TChessboard& b = t.board;
    // Only c1 holds a man on this board. The lookup of d5 still answers slot 1, so it goes by the
    // listed squares and not by what stands on them.
    SetList(b, {"c1", "d5"});
    // Puts the very value looked up below into a slot, so a plain comparison of the slots would
    // wrongly answer with an index.
    b.m_aDLFUBoardSquares[2] = 0xFF;
    EXPECT_EQ(FindListedDontLetFigureUnblockIndex(b, Sq("d5")), 1);
    EXPECT_EQ(FindListedDontLetFigureUnblockIndex(b, 0xFF), NO_SQUARE);  // a free slot never matches
    EXPECT_TRUE(IsDontLetFigureUnblockSquare(b, Sq("c1")));
    EXPECT_FALSE(IsDontLetFigureUnblockSquare(b, Sq("e4")));
    // Both lists stay filled, with d5 still in slot 1, so the two answers below can change only
    // because of the flag.
    b.m_nHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(FindListedDontLetFigureUnblockIndex(b, Sq("d5")), NO_SQUARE);
    EXPECT_FALSE(IsDontLetFigureUnblockSquare(b, Sq("c1")));
}

// The grade is 0, 1 or 2. With the rook on e8 and its pawn leaving e7 for e5, the next square e6
// is empty and the grade is 2; with a black knight on e6 it drops to 1. The reply is passed as two
// squares and not played, so the pawn still stands on its old square during the test.
TEST(ListedFigures, ReplyOpensALineForACandidateFigure) {
    const struct {
        const char* name;
        const char* fen;
        const char* candidate;
        const char* from;
        const char* to;
        bool perBoard;
        int expected;
    } cases[] = {
        {"the walled rook behind a pawn, the square beyond empty", "3brn1k/4p3/8/8/8/8/8/K7 b", "e8", "e7", "e5", false, 2},
        {"the square beyond held by a black man", "3brn1k/4p3/4n3/8/8/8/8/K7 b", "e8", "e7", "d6", false, 1},
        {"a mobile bishop never counts", "8/8/8/3b4/8/8/8/K3k3 b", "d5", "e4", "e3", false, 0},
        {"two squares away, per-board lists off", "rn6/8/p7/8/8/8/8/K3k3 b", "a8", "a6", "a5", false, 0},
        {"two squares away, per-board lists on", "rn6/8/p7/8/8/8/8/K3k3 b", "a8", "a6", "a5", true, 2},
        {"a knight a jump from the vacated square", "n6k/2p5/1p6/8/8/8/8/K7 b", "a8", "b6", "b5", false, 2},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TSearchContext& ctx = *t.board.m_pSearchContext;
        // Empties the figure lists and sets the flag but leaves the blocked figures alone, so the
        // grade rests on the one candidate written next.
        SetList(t.board, {});
        ctx.m_byBlockedFigureCount = 1;
        ctx.m_aBlockedFigureSquares[0] = Sq(c.candidate);
        ctx.m_bDLFUPerBoard = c.perBoard;
        EXPECT_EQ(Unchanged(t.board, [&] { return int(TestDontLetFigureUnblockSquares(t.board, Sq(c.from), Sq(c.to))); }, c.name),
                  c.expected)
            << c.name;
    }
}

// The candidates are the blocked figures the root choice recorded: the test
// must see what the choice wrote, not a list of its own nothing fills.
TEST(ListedFigures, TheCandidatesAreTheFiguresTheRootChoiceRecorded) {
    TestBoard t("3brn1k/4p3/8/8/8/8/8/K7 w");
    TChessboard& b = t.board;
    // The choice is made at the root, where no half-move has been used up yet; the assertion pins
    // that precondition.
    ASSERT_EQ(b.m_shPliesTotal, b.m_shPliesLeft);
    uint8_t chosen[8];
    // The chosen squares are not looked at here. What matters is the side effect: the blocked
    // figures recorded in the context.
    ChooseDontLetFigureUnblockSquares(b, chosen, false);
    const TSearchContext& ctx = *b.m_pSearchContext;
    ASSERT_EQ(ctx.m_byBlockedFigureCount, 1) << "the walled rook is the one blocked figure";
    EXPECT_EQ(ctx.m_aBlockedFigureSquares[0], Sq("e8"));
    // Clears the listed squares but not the recorded figures, so the grade 2 below can come only
    // from the rook on e8.
    SetList(b, {});
    EXPECT_EQ(TestDontLetFigureUnblockSquares(b, Sq("e7"), Sq("e5")), 2) << "the pawn opens the rook's file";
    EXPECT_EQ(TestDontLetFigureUnblockSquares(b, Sq("a1"), Sq("a2")), 0) << "a move away from the rook opens nothing";
}

// A free rook on a8 is refused even though it sees a6, because only a shut-in figure can be let
// out. The knight on a8 has both its jumps, b6 and c7, held by pawns, and c7 counts although the
// pawn is still on it.
TEST(ListedFigures, ListedFigureGetsOutThroughTheSquare) {
    const struct {
        const char* name;
        const char* fen;
        const char* listed;
        const char* target;
        bool expected;
    } cases[] = {
        {"a walled rook sees the square and beyond", "rb6/n7/8/8/8/8/8/K3k3 w", "a8", "a6", false},
        {"a walled rook, the square beyond empty", "rb6/8/n7/8/8/8/8/K3k3 w", "a8", "a7", true},
        {"a walled knight a jump from the square", "n7/2p5/1p6/8/8/8/8/K3k3 w", "a8", "c7", true},
        {"a pawn right above the square", "8/8/8/8/8/2p5/8/K3k3 w", "c3", "c2", true},
        {"a free rook never", "r7/8/8/8/8/8/8/K3k3 w", "a8", "a6", false},
        {"listed square more than two steps away", "rb6/8/n7/8/8/8/8/K3k3 w", "a8", "a4", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        SetList(t.board, {c.listed});
        EXPECT_EQ(Unchanged(t.board, [&] { return HasListedFigureLineThroughSquare(t.board, Sq(c.target)); }, c.name),
                  c.expected)
            << c.name;
    }
}

// Both lists matter. The same position and the same reply d7 to e6 give 1 when e4 is listed, but 0
// when the listed square is e1 and the figure now stands on e4: the distance to the target is
// taken from the listed square.
TEST(ListedFigures, ReplyBlocksAListedFigure) {
    const struct {
        const char* name;
        const char* fen;  // the position after the black reply
        const char* lastFrom;
        const char* lastTo;
        std::initializer_list<const char*> listed;
        std::initializer_list<const char*> now;
        int expected;
    } cases[] = {
        {"nothing listed", "4k3/8/8/8/4r3/8/8/K7 w", "a1", "a2", {}, {}, 0},
        {"a free slot is skipped", "4k3/8/8/8/3nr3/3p4/8/K7 w", "f6", "e6", {"e4"}, {"--"}, 0},
        {"the moved figure itself", "4k3/8/4r3/8/3n4/8/8/K7 w", "e4", "e6", {"e4"}, {}, 0},
        {"a free rook", "4k3/8/8/8/4r3/8/8/K7 w", "f7", "e6", {"e4"}, {}, 0},
        // The rook on e4 (d4 knight, f4 and e3 pawns, e5 blocked at e6 ...)
        // is walled; the reply went to e6 with e5 empty and e7 free beyond.
        {"the line through the target, free beyond", "4k3/8/4p3/8/3nrp2/4p3/8/K7 w", "d7", "e6", {"e4"}, {}, 1},
        {"beyond held, outlet next to the offset point", "4k3/4p3/4p3/8/3nrp2/4p3/8/K7 w", "d7", "e6", {"e4"}, {}, 1},
        {"a white man beyond counts as open", "4k3/4P3/4p3/8/3nrp2/4p3/8/K7 w", "d7", "e6", {"e4"}, {}, 1},
        {"the listed square far from the target", "4k3/8/4p3/8/3nrp2/4p3/8/K7 w", "d7", "e6", {"e1"}, {"e4"}, 0},
        {"a listed pawn, the square below", "4k3/8/8/8/3p4/3n4/8/K7 w", "b2", "d3", {"d4"}, {}, 1},
        {"a listed pawn, the square diagonally below", "4k3/8/8/8/3p4/4n3/8/K7 w", "c2", "e3", {"d4"}, {}, 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        SetList(t.board, c.listed, c.now);
        // The reply is not played, since the position already shows its result, so the last move
        // has to be entered by hand to match.
        t.board.m_LastMove = TMove{Sq(c.lastFrom), Sq(c.lastTo), 0, 0};
        // Runs without Unchanged because the call may rewrite the position's own list, as the
        // check after the loop shows.
        EXPECT_EQ(DoesMoveBlockListedFigure(t.board, Sq(c.lastFrom), Sq(c.lastTo)), c.expected) << c.name;
    }
    // The moved figure is followed in the position's list.
    TestBoard t("4k3/8/4r3/8/8/8/8/K7 w");
    SetList(t.board, {"e4"});
    t.board.m_LastMove = TMove{Sq("e4"), Sq("e6"), 0, 0};
    // The return value is dropped; only the update of slot 0 from e4 to e6 is of interest. Without
    // it the position's list would go on pointing at the empty square e4.
    DoesMoveBlockListedFigure(t.board, Sq("e4"), Sq("e6"));
    EXPECT_EQ(t.board.m_aDLFUBoardSquares[0], Sq("e6"));
}

}  // namespace
