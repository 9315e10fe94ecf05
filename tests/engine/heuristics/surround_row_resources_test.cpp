// A way out of the surrounded-king row before its final stage: White in
// check takes the lone black figure that checks, and a pawn on the seventh
// still threatens to promote after every reply. The twin without the pawn
// reaches the final stage, which cuts (White has no queen).
#include <gtest/gtest.h>

#include <vector>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/support/search_test_support.h"

namespace {

struct SurroundCase {
    const char* about;
    const char* fen;
    std::vector<const char*> line;  // Black's reply
    TRowOutcome::TKind kind;
};

TEST(SurroundRowResources, LoneCheckerTakenWithAPromotionToFollow) {
    const SurroundCase cases[] = {
        // Nb3+ is defended by c4; Rxb3 cxb3 and b7-b8 still threatens.
        {"the checker taken, a pawn on the seventh", "8/1P6/8/4k3/2pn4/7R/8/K7 b", {"d4b3"}, TRowOutcome::Pass},
        {"the checker taken, no pawn to promote", "8/8/8/4k3/2pn4/7R/8/K7 b", {"d4b3"}, TRowOutcome::Cut},
    };
    for (const SurroundCase& c : cases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 8);
        TChessboard* b = PlayLine(pos.Board(), c.line);
        ASSERT_NE(b, nullptr);
        b->m_nHeuristics = SH_ASSERTBLACKKINGSURROUNDED;
        TMove reply = b->m_LastMove;
        TPruneFrame frame{*b, &reply};
        const TRowOutcome o = AssertBlackKingSurroundedRow(frame);
        EXPECT_EQ(int(o.m_Kind), int(c.kind));
    }
}

}  // namespace
