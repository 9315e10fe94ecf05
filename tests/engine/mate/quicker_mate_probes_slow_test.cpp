// The lone-queen probe against black figures: a search of 17 half-moves,
// too long for the quick suite.
#include <gtest/gtest.h>

#include "engine/run/search_context.h"
#include "engine/mate/quicker_mate.h"
#include "engine/support/search_test_support.h"

namespace {

// Black's further figures are walled in by their own pawns and a pawn on
// the second rank stands ready: the lone-queen probe is admitted only when
// the root counted some black figure free.
TEST(QuickerMateProbes, LoneQueenAgainstFiguresNeedsAFreeOneAtTheRoot) {
    const char* fen = "rb6/ppp5/2k5/8/2K5/8/7p/7Q w";
    for (const bool freeAtRoot : {false, true}) {
        SCOPED_TRACE(freeAtRoot ? "a figure free at the root" : "none free at the root");
        TestPosition pos(fen, 17);
        TChessboard& b = pos.Board();
        b.m_byPass = 2;
        b.m_pSearchContext->m_aRootFreeBlackFigures[1] = freeAtRoot ? 1 : 0;
        EXPECT_EQ(RunQuickerMatePostLoopProbes(b, 13), freeAtRoot);
    }
}

}  // namespace
