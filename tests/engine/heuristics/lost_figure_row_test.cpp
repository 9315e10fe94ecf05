// The row of SH_DONTLOSEANYFIGURES: after White's own capture of a figure
// only the black king's flight decides; a mate in one keeps the line; a king
// boxed in against enough white material marks the reply instead of cutting.
#include <gtest/gtest.h>

#include <vector>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/pruning_rows.h"
#include "engine/support/search_test_support.h"

namespace {

constexpr uint16_t kWhiteTookFigure = 0x2000;

struct LostFigureCase {
    const char* about;
    const char* fen;  // Black to move; the line is Black's reply
    std::vector<const char*> line;
    bool whiteTookFigure;
    TRowOutcome::TKind kind;
    uint8_t mark;  // the bits the row ORs into the reply's promotion byte
};

TEST(LostFigureRow, Outcomes) {
    const LostFigureCase cases[] = {
        {"White took a figure, the king has a7", "k7/8/8/7p/8/8/8/1R5K b", {"h5h4"}, true, TRowOutcome::Cut, 0},
        {"White took a figure, the king has no flight", "k7/2R5/8/7p/8/8/8/1R5K b", {"h5h4"}, true,
         TRowOutcome::Pass, 0},
        {"the knight taken, Re8 mates", "k7/pp6/8/8/3n4/8/2N5/4R1K1 b", {"d4c2"}, false, TRowOutcome::Keep, 0},
        {"the same with the back rank guarded", "k6r/pp6/8/8/3n4/8/2N5/4R1K1 b", {"d4c2"}, false, TRowOutcome::Cut,
         0},
        {"the bishop taken, the king boxed in by the knight, a rook left", "k3r3/pp1N4/8/8/3n4/8/2B4K/7R b",
         {"d4c2"}, false, TRowOutcome::Pass, 0x80},
        {"a lone rook against a king shut in by its own men", "kb6/pp6/8/8/3n4/8/2B4K/7R b", {"d4c2"}, false,
         TRowOutcome::Pass, 0x80},
        {"the same with a pawn instead of the rook", "k3r3/pp1N4/8/8/3n4/7P/2B4K/8 b", {"d4c2"}, false,
         TRowOutcome::Cut, 0},
    };
    for (const LostFigureCase& c : cases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 8);
        TChessboard* after = PlayLine(pos.Board(), c.line);
        ASSERT_NE(after, nullptr);
        after->m_nHeuristics = SH_DONTLOSEANYFIGURES;
        if (c.whiteTookFigure) after->m_shBoardFlags |= kWhiteTookFigure;
        TMove reply = after->m_LastMove;
        reply.m_byPromotion &= KIND_MASK;
        TPruneFrame frame{*after, &reply};
        const TRowOutcome o = DontLoseAnyFiguresRow(frame);
        EXPECT_EQ(int(o.m_Kind), int(c.kind));
        if (o.m_Kind == TRowOutcome::Cut) {
            EXPECT_EQ(o.m_nReason, int32_t(SH_DONTLOSEANYFIGURES));
        }
        EXPECT_EQ(reply.m_byPromotion & 0xE0, c.mark);
    }
}

}  // namespace
