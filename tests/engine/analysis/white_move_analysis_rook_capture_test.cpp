// The white rook's pawn capture under SH_SWEEPINGWHITEROOK and its helpers.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/analysis/white_move_analysis_rook_capture.h"
#include "engine/support/search_test_support.h"

namespace {

// Numbers squares rank by rank from a1 = 0 to h8 = 63, so a5 gives 4 * 8 + 0 = 32. The name must
// be a lower-case file letter and a rank digit, as nothing checks it.
int Square(const char* name) { return (name[1] - '1') * 8 + (name[0] - 'a'); }

TEST(SweepingRookPawnCapture, TargetPawn) {
    struct Case {
        const char* name;
        const char* fen;
        int expected;  // signed square: minus taken now, plus attacked next
    };
    // Zero means no target and cannot clash with a real one, since square 0 is a1, where no pawn
    // can stand. Neighbouring rows often differ in one detail: c5 alone gives +34, while adding a
    // black rook on h6, which can reach c6, turns the answer to 0.
    const Case cases[] = {
        {"the only pawn on the rook's file is taken along the file", "7k/8/8/p7/8/8/8/R6K w", -Square("a5")},
        {"a second pawn on the rook's file is taken at once", "7k/8/p7/2p5/8/8/8/R6K w", -Square("a6")},
        {"Rc1 attacks c5, which Black cannot defend", "7k/8/8/2p5/8/8/8/R6K w", Square("c5")},
        {"a black rook can defend c5 after Rc1", "7k/8/7r/2p5/8/8/8/R6K w", 0},
        {"a pawn a pawn defends is passed over for the other", "7k/8/1p6/p7/8/8/8/R6K w", Square("b6")},
        {"the second pawn about to promote", "7k/8/8/8/3R4/8/pp6/7K w", 0},
        {"the lift square is guarded", "7k/8/8/2p5/8/8/4n3/R6K w", 0},
        {"a loose pawn on b3 makes no danger", "7k/8/8/p7/8/1p6/8/R6K w", -Square("a5")},
        {"a guarded pawn on b3 makes every capture dangerous", "7k/8/8/p7/2p5/1p6/8/R6K w", 0},
        {"a dangerous capture that mates is taken", "kr6/1p6/8/p7/2p5/1p6/8/R6K w", -Square("a5")},
        {"no black pawn", "7k/8/8/8/8/8/8/R6K w", 0},
        {"no white rook", "7k/8/8/p7/8/8/8/B6K w", 0},
    };
    for (const Case& c : cases) {
        TestPosition t(c.fen, 9);
        TChessboard& b = t.Board();
        // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's
        // name identifies the failure.
        EXPECT_EQ(FindSweepingRookPawnCapture(b), c.expected) << c.name;
    }
}

TEST(SweepingRookPawnCapture, SafeCaptureOnFile) {
    struct Case {
        const char* name;
        const char* fen;
        // The start square need not hold the rook: the last row asks from c1 while the rook stands
        // on a1.
        const char* from;
        const char* expected;  // null: none
    };
    const Case cases[] = {
        {"an undefended pawn up the file", "7k/8/8/p7/8/8/8/R6K w", "a1", "a5"},
        {"a defended pawn", "7k/8/1p6/p7/8/8/8/R6K w", "a1", nullptr},
        {"a white man first", "7k/8/8/p7/8/P7/8/R6K w", "a1", nullptr},
        {"a black piece first", "7k/8/8/p7/8/n7/8/R6K w", "a1", nullptr},
        {"from an empty square of the file", "7k/8/8/2p5/8/8/8/R6K w", "c1", "c5"},
    };
    for (const Case& c : cases) {
        TestPosition t(c.fen, 9);
        // A null expectation becomes 0, the helper's answer when nothing can be taken safely.
        EXPECT_EQ(FindSafeRookPawnCaptureOnFile(t.Board(), uint8_t(Square(c.from))), c.expected ? Square(c.expected) : 0)
            << c.name;
    }
}

TEST(SweepingRookPawnCapture, PawnBreakthroughNear) {
    struct Case {
        const char* name;
        const char* fen;
        // Files count from 0, so 1 is the b-file and 7 the h-file. Asking for 7 keeps the b-pawn
        // in play, while asking for 1 skips it and leaves only the g5 pawn, too far back to count.
        int file;
        bool expected;
    };
    const Case cases[] = {
        {"a pawn on b3 and a knight reaching c1", "7k/8/8/8/8/1p1n4/8/2B4K w", 7, true},
        {"the leading pawn too far back", "7k/8/8/1p6/8/3n4/8/2B4K w", 7, false},
        {"the pawn on the file asked is skipped", "7k/8/8/6p1/8/1p1n4/8/2B4K w", 1, false},
        {"no black piece reaches the first rank", "7k/8/8/8/8/1p6/8/2B4K w", 7, false},
    };
    for (const Case& c : cases) {
        TestPosition t(c.fen, 9);
        EXPECT_EQ(IsBlackPawnBreakthroughNear(t.Board(), uint8_t(c.file)), c.expected) << c.name;
    }
}

}  // namespace
