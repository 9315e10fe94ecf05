// A black pawn near its promotion against the white king imagined on a
// square: the pawn runs when its square ahead is empty and unguarded.
#include <gtest/gtest.h>

#include "engine/predicates/black_pawn_escape.h"
#include "engine/support/predicate_test_util.h"

namespace {

TEST(BlackPawnEscape, Table) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        bool escapes;
    };
    const Case cases[] = {
        {"no black pawn", "4k3/8/8/8/4K3/8/8/8 w", "h5", false},
        {"a pawn on the second rank, the king far away", "4k3/8/8/8/4K3/8/p7/8 w", "h5", true},
        {"the king next to the promotion square", "4k3/8/8/8/4K3/8/p7/8 w", "b2", false},
        {"a pawn on the third rank", "4k3/8/8/8/4K3/p7/8/8 w", "h5", true},
        {"the king guarding the square ahead of it", "4k3/8/8/8/4K3/p7/8/8 w", "b1", false},
        {"the square ahead occupied", "4k3/8/8/8/4K3/8/p7/N7 w", "h5", false},
        {"the square ahead held by a rook", "4k3/8/8/8/4K3/8/p7/7R w", "h5", false},
        {"a pawn on the fourth rank does not count", "4k3/8/8/8/p3K3/8/8/8 w", "h5", false},
        // The king leaves b1 for the test: its guard of a1 goes with it.
        {"the king's own square is emptied", "4k3/8/8/8/8/8/p7/1K6 w", "h5", true},
        {"the king staying where it is", "4k3/8/8/8/8/8/p7/1K6 w", "b1", false},
        {"one pawn held, the other free", "4k3/8/8/8/8/8/p6p/1K6 w", "b1", true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesBlackPawnEscapeKingOnSquare(t.board, Sq(c.square)); }), c.escapes)
            << c.name;
    }
}

}  // namespace
