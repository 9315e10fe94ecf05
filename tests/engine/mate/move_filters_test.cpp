// The first-pass filters of the white-to-move node: each filter's cut and
// no-cut case, the heuristic it drops for a subtree, and no filter from the
// second pass on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/mate/move_filters.h"
#include "engine/support/search_test_support.h"

namespace {

struct FilterCase {
    const char* about;
    const char* fen;
    std::vector<const char*> line;  // moves before the node (from a White-to-move start)
    uint32_t mask;
    const char* move;      // White's candidate at the node
    uint32_t expected;     // the cutting heuristic, 0 none
    // Set up on the node before the move: search flags, the strict flags of
    // the context, the mark of the pruning test on Black's last move, the
    // count of Black's promotions.
    int16_t searchFlags = 0;
    bool keepKingOnEdgeStrict = false;
    bool promotedStrict = false;
    bool markedReply = false;
    uint16_t boardFlags = 0;
};

const FilterCase kCases[] = {
    // SH_SWEEPINGWHITEROOK, the rook's own moves.
    {"rook move a black knight can take", "7k/8/8/8/8/8/1R6/5nK1 w", {}, SH_SWEEPINGWHITEROOK, "b2d2",
     SH_SWEEPINGWHITEROOK},
    {"rook move nothing can take", "7k/8/8/8/8/8/1R6/5nK1 w", {}, SH_SWEEPINGWHITEROOK, "b2b3", 0},
    {"onto the king's edge file from elsewhere: not the rook's test", "7k/8/8/8/8/8/1R6/5nK1 w", {},
     SH_SWEEPINGWHITEROOK, "b2h2", 0},
    {"rook above a black pawn's rank", "n6k/8/8/8/8/8/p7/1R4K1 w", {}, SH_SWEEPINGWHITEROOK, "b1b3",
     SH_SWEEPINGWHITEROOK},
    {"rook below the black pawns", "n6k/8/8/p7/8/8/8/1R4K1 w", {}, SH_SWEEPINGWHITEROOK, "b1b3", 0},
    {"rook next to the king, unguarded", "n6k/8/8/8/8/8/6R1/6K1 w", {}, SH_SWEEPINGWHITEROOK, "g2g7",
     SH_SWEEPINGWHITEROOK},
    {"no black figure and a white one: the filter is off", "7k/8/8/8/8/8/6R1/6K1 w", {}, SH_SWEEPINGWHITEROOK,
     "g2g7", 0},
    // SH_ASSERTBLACKKINGSURROUNDED with search flag 0x2: the flights count.
    {"a free black king", "8/8/8/4k3/8/8/8/R5K1 w", {}, SH_ASSERTBLACKKINGSURROUNDED, "a1a2",
     SH_ASSERTBLACKKINGSURROUNDED, 0x2},
    {"a boxed black king", "7k/8/8/8/8/8/8/R5K1 w", {}, SH_ASSERTBLACKKINGSURROUNDED, "a1a7", 0, 0x2},
    {"a single check leaves the king free", "8/8/8/4k3/8/4B3/8/6K1 w", {}, SH_ASSERTBLACKKINGSURROUNDED, "e3d4",
     SH_ASSERTBLACKKINGSURROUNDED, 0x2},
    {"a double check never cuts", "8/8/8/4k3/8/4B3/8/4R1K1 w", {}, SH_ASSERTBLACKKINGSURROUNDED, "e3d4", 0, 0x2},
    // Without the flag: the effective flights, and a won black queen that
    // excuses a free king (with check and without).
    {"Black's queen taken with check, the king free", "8/8/8/4k3/8/8/1q6/Q5K1 w", {}, SH_ASSERTBLACKKINGSURROUNDED,
     "a1b2", 0},
    {"a rook taken instead", "8/8/8/4k3/8/8/1r6/Q5K1 w", {}, SH_ASSERTBLACKKINGSURROUNDED, "a1b2",
     SH_ASSERTBLACKKINGSURROUNDED},
    {"Black's queen taken without check, the king free", "8/8/8/4k3/8/8/q7/Q5K1 w", {}, SH_ASSERTBLACKKINGSURROUNDED,
     "a1a2", 0},
    {"a rook taken instead, no check", "8/8/8/4k3/8/8/r7/Q5K1 w", {}, SH_ASSERTBLACKKINGSURROUNDED, "a1a2",
     SH_ASSERTBLACKKINGSURROUNDED},
    // SH_DONTLEAVEMAINDIAGONAL with SH_KEEPKINGONTHEEDGE strict.
    {"a bishop leaves the king's diagonal", "7k/8/8/8/3B4/8/8/6K1 w", {},
     SH_DONTLEAVEMAINDIAGONAL | SH_KEEPKINGONTHEEDGE, "d4e3", SH_DONTLEAVEMAINDIAGONAL, 0, true},
    {"a bishop moves along it", "7k/8/8/8/3B4/8/8/6K1 w", {}, SH_DONTLEAVEMAINDIAGONAL | SH_KEEPKINGONTHEEDGE,
     "d4c3", 0, 0, true},
    {"not strict", "7k/8/8/8/3B4/8/8/6K1 w", {}, SH_DONTLEAVEMAINDIAGONAL | SH_KEEPKINGONTHEEDGE, "d4e3", 0},
    // After a reply the pruning test marked: a promoted black queen moved.
    {"the promoted queen moved and stays", "4k3/8/8/8/8/7R/q7/4K3 w", {"e1d1", "a2a3"},
     SH_DONTLETPROMOTEDQUEENMOVE, "h3h4", SH_DONTLETPROMOTEDQUEENMOVE, 0, false, true, true, 1},
    {"White takes the promoted queen", "4k3/8/8/8/8/7R/q7/4K3 w", {"e1d1", "a2a3"}, SH_DONTLETPROMOTEDQUEENMOVE,
     "h3a3", 0, 0, false, true, true, 1},
    {"Black promoted nothing", "4k3/8/8/8/8/7R/q7/4K3 w", {"e1d1", "a2a3"}, SH_DONTLETPROMOTEDQUEENMOVE, "h3h4", 0,
     0, false, true, true, 0},
    {"the reply was not marked", "4k3/8/8/8/8/7R/q7/4K3 w", {"e1d1", "a2a3"}, SH_DONTLETPROMOTEDQUEENMOVE, "h3h4", 0,
     0, false, true, false, 1},
    {"not strict about promoted figures", "4k3/8/8/8/8/7R/q7/4K3 w", {"e1d1", "a2a3"},
     SH_DONTLETPROMOTEDQUEENMOVE, "h3h4", 0, 0, false, false, true, 1},
};

// `childMask`: the child's mask after the filter (the child itself lives in
// the position's ply stack, gone on return).
uint32_t RunFilter(const FilterCase& c, uint8_t pass, uint32_t* childMask = nullptr) {
    TestPosition pos(c.fen, 9);
    TChessboard* node = c.line.empty() ? &pos.Board() : PlayLine(pos.Board(), c.line);
    node->m_byPass = pass;
    node->m_nHeuristics = c.mask;
    node->m_shSearchFlags = static_cast<int16_t>(node->m_shSearchFlags | c.searchFlags);
    node->m_shBoardFlags = static_cast<uint16_t>(node->m_shBoardFlags | c.boardFlags);
    if (c.markedReply) node->m_LastMove.m_byPromotion |= 0x80;
    TSearchContext& ctx = *node->m_pSearchContext;
    ctx.m_bKeepKingOnEdgeStrict = c.keepKingOnEdgeStrict;
    ctx.m_bDontLetPromotedStrict = c.promotedStrict;
    TChessboard* child = PlayLine(*node, {c.move});
    const uint32_t reason = FilterWhiteMove(*node, *child);
    if (childMask) *childMask = child->m_nHeuristics;
    return reason;
}

TEST(MoveFilters, EachFilterCutsOrLetsPass) {
    for (const FilterCase& c : kCases) {
        EXPECT_EQ(RunFilter(c, 1), c.expected) << c.about;
        // From the second pass on no filter applies.
        EXPECT_EQ(RunFilter(c, 2), 0u) << c.about << " (pass 2)";
    }
}

TEST(MoveFilters, ListedFigureThatLeftItsSquare) {
    // SH_DONTLETFIGUREUNBLOCK: the board's copy of the list must keep the
    // squares of the context's list (a freed entry, 0xFF, is fine).
    for (const uint8_t boardSquare : {uint8_t(59), uint8_t(58), uint8_t(0xFF)}) {
        TestPosition pos("3nk3/8/8/8/8/8/8/R3K3 w", 9);
        TChessboard* node = PlayLine(pos.Board(), {"e1d1", "e8e7"});
        node->m_byPass = 1;
        node->m_nHeuristics = SH_DONTLETFIGUREUNBLOCK;
        node->m_LastMove.m_byPromotion |= 0x80;
        node->m_aDLFUBoardSquares[0] = boardSquare;
        TSearchContext& ctx = *node->m_pSearchContext;
        ctx.m_bDontLetPromotedStrict = true;
        ctx.m_byDLFUCount = 1;
        ctx.m_aDLFUSquares[0] = 59;  // d8
        TChessboard* child = PlayLine(*node, {"a1a2"});
        EXPECT_EQ(FilterWhiteMove(*node, *child), boardSquare == 58 ? uint32_t(SH_DONTLETFIGUREUNBLOCK) : 0u)
            << int(boardSquare);
    }
}

TEST(MoveFilters, ASafeCaptureOfAFigureDropsTheSweepingRook) {
    // The rook takes the knight on c1; the black king keeps a flight and
    // nothing can take back: the heuristic goes for the subtree.
    const FilterCase safe{"safe capture", "1b5k/8/8/8/8/8/8/R1n3K1 w", {}, SH_SWEEPINGWHITEROOK, "a1c1", 0};
    uint32_t childMask = 0;
    EXPECT_EQ(RunFilter(safe, 1, &childMask), 0u);
    EXPECT_EQ(childMask & SH_SWEEPINGWHITEROOK, 0u);
    // The bishop on b2 takes back: the heuristic stays.
    const FilterCase guarded{"guarded capture", "7k/8/8/8/8/8/1b6/R1n3K1 w", {}, SH_SWEEPINGWHITEROOK, "a1c1", 0};
    EXPECT_EQ(RunFilter(guarded, 1, &childMask), 0u);
    EXPECT_NE(childMask & SH_SWEEPINGWHITEROOK, 0u);
}

TEST(MoveFilters, DoubtfulnessOfAShownPositionLeavesItAsItIs) {
    // The window's question on a position after White's move: the filters of
    // the node in any pass, the position itself untouched.
    struct Case {
        const char* about;
        const char* move;
        uint32_t mask;
        bool doubtful;
    } cases[] = {
        {"the bishop leaves the king's diagonal", "d4e3", SH_DONTLEAVEMAINDIAGONAL | SH_KEEPKINGONTHEEDGE, true},
        {"along the diagonal", "d4c3", SH_DONTLEAVEMAINDIAGONAL | SH_KEEPKINGONTHEEDGE, false},
        {"no heuristic", "d4e3", 0, false},
    };
    for (const Case& c : cases) {
        TestPosition pos("7k/8/8/8/3B4/8/8/6K1 w", 9);
        TChessboard& node = pos.Board();
        node.m_byPass = 3;
        node.m_nHeuristics = c.mask;
        node.m_pSearchContext->m_bKeepKingOnEdgeStrict = true;
        TChessboard* child = PlayLine(node, {c.move});
        const uint32_t maskBefore = child->m_nHeuristics;
        EXPECT_EQ(IsMateDoubtful(*child), c.doubtful) << c.about;
        EXPECT_EQ(child->m_nHeuristics, maskBefore) << c.about;
        EXPECT_FALSE(IsMateDoubtful(node)) << "White to move: " << c.about;
    }
}

}  // namespace
