// The shallow mate search answers, without searching on, a reply that takes
// the followed black figure back to its home square.
#include <gtest/gtest.h>

#include "engine/support/search_test_support.h"
#include "engine/forced_mate/shallow_mate.h"

namespace {

TEST(ShallowMateFollowedFigure, AReturnHomeIsAnsweredWithoutSearch) {
    // The black king is boxed in and the c6 pawn blocked: after a knight
    // move Black's only reply is Ba8-b7, and White has no mate after it.
    const char* fen = "b6k/5K1P/2p3P1/2P5/8/8/8/N7 w";
    const int8_t a8 = 56, b7 = 49, h8 = 63;
    struct Case {
        const char* name;
        int8_t followed, goal;
        bool answered;
    } cases[] = {
        {"nothing followed", -1, -1, false},
        {"the bishop followed home to b7", a8, b7, true},
        {"the bishop followed, home elsewhere", a8, h8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(fen, 3);
        EXPECT_EQ(ffm::FindShallowMate(pos.Board(), 3, c.followed, c.goal), c.answered);
        EXPECT_EQ(ffm::FindShallowMateExtended(pos.Board(), 3, c.followed, c.goal), c.answered);
    }
}

}  // namespace
