// The quicker-mate driver's post-loop probes: which probe runs for which cap
// and half-moves left, and that a probe's mate is a real one.
#include <gtest/gtest.h>

#include "engine/mate/quicker_mate.h"
#include "engine/support/search_test_support.h"

namespace {

// Kings in opposition, the black king two squares from the edge.
constexpr const char* LONE_QUEEN_FEN = "8/8/2k5/8/2K5/8/8/7Q w";

TEST(QuickerMateProbes, RunOnlyWithinTheirCapsAndDepths) {
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        uint16_t cap;
        bool mate;
    } cases[] = {
        // a7-a8Q mates at once; eight men, no white figure.
        {"queen promotion", "2k5/P5pp/2K5/p7/8/8/6PP/8 w", 23, 13, true},
        {"queen promotion below cap 13", "2k5/P5pp/2K5/p7/8/8/6PP/8 w", 23, 11, true},
        {"queen promotion never with 21 half-moves", "2k5/P5pp/2K5/p7/8/8/6PP/8 w", 21, 13, false},
        {"no probe above cap 13", "2k5/P5pp/2K5/p7/8/8/6PP/8 w", 23, 15, false},
        // The lone queen drives the king to the edge within 17 half-moves.
        {"lone queen", LONE_QUEEN_FEN, 17, 13, true},
        {"lone queen only at cap 13", LONE_QUEEN_FEN, 17, 11, false},
        {"lone queen only above 15 half-moves", LONE_QUEEN_FEN, 15, 13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, c.plies);
        TChessboard& b = pos.Board();
        b.m_byPass = 2;
        EXPECT_EQ(RunQuickerMatePostLoopProbes(b, c.cap), c.mate);
        EXPECT_EQ(b.m_shPliesLeft, c.plies);
    }
}

}  // namespace
