// Black's answers to a white threat on a square: a guard that allows no
// mate in one, and a backed-up pawn capture onto the first rank.
#include <gtest/gtest.h>

#include "engine/predicates/black_guard_answers.h"
#include "engine/support/predicate_test_util.h"

namespace {

TEST(BlackGuardAnswers, GuardWithoutMateInOne) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        bool guarded;
    };
    const Case cases[] = {
        // Ra2-a8 guards b8 and leaves no mate.
        {"a rook that can guard the square", "7k/6pp/8/8/8/8/r7/1R4K1 b", "b8", true},
        {"no other black piece to guard it", "7k/6pp/8/8/8/8/8/1R4K1 b", "b8", false},
        // White to move: asked after a white pass.
        {"after a white pass", "7k/6pp/8/8/8/8/r7/1R4K1 w", "b8", true},
        {"after a white pass, nothing to guard with", "7k/6pp/8/8/8/8/8/1R4K1 w", "b8", false},
        // White in check cannot pass: nothing is won on this account.
        {"White in check", "7k/6pp/8/8/8/8/8/1R4Kr w", "b8", true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackGuardSquareWithoutMateInOne(t.board, Sq(c.square)); }),
                  c.guarded)
            << c.name;
    }
}

TEST(BlackGuardAnswers, CaptureOntoFirstRank) {
    struct Case {
        const char* name;
        const char* fen;
        const char* file;
        bool capture;
    };
    const Case cases[] = {
        {"no black pawn", "4k3/8/8/8/8/8/8/4K3 w", "e1", false},
        {"the lowest pawn on the fourth rank", "4k3/8/8/8/p7/8/8/4K3 w", "e1", false},
        {"a pawn on the second rank", "4k3/8/8/8/8/8/1p6/4K3 w", "e1", true},
        {"the same pawn at the edge", "4k3/8/8/8/8/8/p7/4K3 w", "e1", true},
        {"the lowest on the third rank, none on the second", "4k3/8/8/8/8/1p6/8/4K3 w", "e1", false},
        // The lowest pawn stands on the file asked: the next one decides.
        {"the lowest on the file, the next too high", "4k3/8/8/3p4/8/8/1p6/4K3 w", "b1", false},
        {"the lowest on the file, the next low enough", "4k3/8/8/8/8/3p4/1p6/4K3 w", "b1", true},
        // The b2 pawn is pinned along the diagonal by the bishop on a1: it
        // may take only the bishop, and that square is a1, next to it.
        {"a pinned pawn still takes along its pin", "8/8/8/8/8/8/1p6/B3K2k w", "e1", true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(HasBlackCaptureOntoFirstRank(t.board, F(c.file)), c.capture) << c.name;
    }
}

}  // namespace
