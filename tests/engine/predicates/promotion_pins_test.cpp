// White answers to a black pawn about to promote: a move that pins it off
// its promotion square, and king steps that uncover a line piece onto it.
#include <gtest/gtest.h>

#include "engine/predicates/promotion_pins.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

TEST(PromotionPins, WhiteMovePinsBlackPiece) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        const char* a;
        const char* b;
        uint8_t pinned;
    } cases[] = {
        {"a bishop arrives on the king's diagonal", "8/8/8/k7/8/6B1/3p4/7K w", "Bg3-e1", "d2", "d1", 1},
        // The pin runs down the d-file, the pawn's own way to d1.
        {"a pin along the promotion line does not stop the pawn", "3k4/8/8/8/8/8/3p4/R6K w", "Ra1-d1", "d2", "d1", 0},
        {"a move away from the line", "8/8/8/k7/8/6B1/3p4/7K w", "Kh1-g1", "d2", "d1", 0},
        {"a piece leaving the line uncovers the pin", "8/8/8/k7/8/2N5/3p4/4B2K w", "Nc3-e4", "d2", "d1", 1},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        const TMove m = ParsedMove(c.move);
        EXPECT_EQ(Unchanged(b, [&] { return DoesWhiteMovePinBlackPieceOnSquare(b, m, Sq(c.a), Sq(c.b)); }, c.name),
                  c.pinned)
            << c.name;
    }
}

TEST(PromotionPins, KingStepsUncoveringLine) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        const char* steps;  // sorted
    } cases[] = {
        {"the king steps off the rook's file", "7k/3R4/8/8/3K4/8/8/8 w", "d1", "d4-c3 d4-c4 d4-c5 d4-e3 d4-e4 d4-e5"},
        {"squares Black attacks are left out", "7k/3R4/8/8/3K4/8/8/4r3 w", "d1", "d4-c3 d4-c4 d4-c5"},
        {"a bishop behind on a file uncovers nothing", "7k/3B4/8/8/3K4/8/8/8 w", "d1", ""},
        {"a piece between the square and the king", "7k/3R4/8/8/3K4/8/3p4/8 w", "d1", ""},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        TMove out[16];
        const uint8_t n = Unchanged(b, [&] { return ListWhiteKingStepsUncoveringLine(b, F(c.square), R(c.square), out); }, c.name);
        EXPECT_EQ(MovesAsText(out, n), c.steps) << c.name;
    }
}

}  // namespace
