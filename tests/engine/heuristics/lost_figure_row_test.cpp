// The row of SH_DONTLOSEANYFIGURES: after White's own capture of a figure
// only the black king's flight decides; a mate in one keeps the line; a king
// boxed in against enough white material marks the reply instead of cutting.
#include <gtest/gtest.h>

#include <string>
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
    uint8_t mode = 0;  // 1 "incl.pawns", 2 "incl.pawnsBeforePromo"
    uint8_t allowance = 0;  // white figures that may go before a capture counts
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
        {"a reply that takes nothing, pawns counted", "k6r/pp6/8/8/3n4/8/2N5/4R1K1 b", {"d4e6"}, false,
         TRowOutcome::Pass, 0, 1},
        {"one white figure allowed: the knight may go", "k6r/pp6/8/8/3n4/8/2N5/4R1K1 b", {"d4c2"}, false,
         TRowOutcome::Pass, 0, 0, 1},
        {"a pawn taken without the qualifier", "k6r/pp6/8/8/3n4/8/2P5/4R1K1 b", {"d4c2"}, false, TRowOutcome::Pass,
         0},
        {"a pawn taken, pawns counted", "k6r/pp6/8/8/3n4/8/2P5/4R1K1 b", {"d4c2"}, false, TRowOutcome::Cut, 0, 1},
        {"before promotion: a pawn taken on the fifth rank", "k6r/pp6/8/1P6/3n4/8/8/4R1K1 b", {"d4b5"}, false,
         TRowOutcome::Pass, 0, 2},
        {"before promotion: a pawn taken on the sixth rank", "k6r/pp6/2P5/8/3n4/8/8/4R1K1 b", {"d4c6"}, false,
         TRowOutcome::Cut, 0, 2},
        {"Black retakes where White has just taken a figure", "k6r/pp5p/8/4p3/3n4/8/2N5/4R1K1 b",
         {"h7h6", "c2d4", "e5d4"}, false, TRowOutcome::Pass, 0},
    };
    for (const LostFigureCase& c : cases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 8);
        TChessboard* after = PlayLine(pos.Board(), c.line);
        ASSERT_NE(after, nullptr);
        after->m_nHeuristics = SH_DONTLOSEANYFIGURES;
        after->m_pSearchContext->m_byDontLoseAnyFiguresMode = c.mode;
        after->m_pSearchContext->m_byDontLoseFiguresAllowance = c.allowance;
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

// The quicker-mate searches run under a borrowed edge heuristic; the mask,
// its parameter word, the deferred-breach bit and the edge qualifiers are
// all back as they were afterwards, wherever the king stands.
TEST(LostFigureRow, EdgeSearchesPutTheHeuristicsBack) {
    const char* const kFens[] = {
        "k7/pp6/8/8/8/8/2N5/4R1K1 w",  // on the edge: the heuristic is borrowed
        "8/1k6/8/8/8/8/2N5/4R1K1 w",   // on b7: the same
        "8/8/3k4/8/8/8/2N5/4R1K1 w",   // inside: nothing to borrow
    };
    for (const char* fen : kFens) {
        for (bool nine : {false, true}) {
            SCOPED_TRACE(std::string(fen) + (nine ? " (9)" : " (11)"));
            TestPosition pos(fen, 5);
            TChessboard& b = pos.Board();
            TSearchContext& ctx = *b.m_pSearchContext;
            b.m_nHeuristics = SH_DONTLOSEANYFIGURES | SH_AREKINGSNEAR;
            b.m_nHeurParams = 0x1234;
            b.m_shBoardFlags |= BF_EDGE_BREACH;
            ctx.m_bKeepKingOnEdgeInclCorner = false;
            ctx.m_bKeepKingOnEdgeStrict = true;
            ctx.m_bKeepKingOnEdgeAlmostStrict = true;
            ctx.m_bEdgeRelaxOnAdvancedPawn = true;
            ctx.m_byEdgeRelaxCaptures = 2;
            if (nine) LookForQuickerMate9OnEdge(b);
            else LookForQuickerMate11OnEdge(b);
            EXPECT_EQ(b.m_nHeuristics, uint32_t(SH_DONTLOSEANYFIGURES | SH_AREKINGSNEAR));
            EXPECT_EQ(b.m_nHeurParams, 0x1234u);
            EXPECT_NE(b.m_shBoardFlags & BF_EDGE_BREACH, 0);
            EXPECT_FALSE(ctx.m_bKeepKingOnEdgeInclCorner);
            EXPECT_TRUE(ctx.m_bKeepKingOnEdgeStrict);
            EXPECT_TRUE(ctx.m_bKeepKingOnEdgeAlmostStrict);
            EXPECT_TRUE(ctx.m_bEdgeRelaxOnAdvancedPawn);
            EXPECT_EQ(ctx.m_byEdgeRelaxCaptures, 2);
        }
    }
}

}  // namespace
