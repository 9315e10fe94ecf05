// The relaxation of special heuristics: the steps, the forced-mate cycle and
// its time-dependent step, the dry run, the list operations, and the passes
// of the solve run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "engine/run/key_proof.h"
#include "engine/heuristics/relaxation.h"
#include "engine/run/search_hooks.h"
#include "engine/run/solve_run.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"

namespace {

// Most rows only care about the mask, so they share this position. White is to move in it, which
// makes the step act on the board itself; with Black to move it acts on the parent, as
// BlackToMoveRelaxesTheParent shows.
constexpr const char* kRookFen = "4k3/8/8/8/8/8/8/R3K3 w";  // one white figure, the black king on the edge

// Dereferences without a null check, so the board must already have its search context.
TSearchContext& Ctx(TChessboard& b) { return *b.m_pSearchContext; }
// Sets up the pair that has to stay in step: the heuristic mask and the parameter word computed
// from the board. The mask is written first, because ComputeHeurParams takes the board and would
// otherwise work on the old mask.
void SetMask(TChessboard& b, uint32_t mask) {
    b.m_nHeuristics = mask;
    b.m_nHeurParams = ComputeHeurParams(b);
}

// ------------------------------------------------------------ the row table

struct RowCase {
    // Printed by SCOPED_TRACE when the row fails. The leading letter names the relaxation step the
    // row is aimed at.
    const char* row;
    const char* fen;
    uint32_t mask;
    // Runs on the fresh position before the mask is set, so the parameter word is computed with
    // these changes in place.
    std::function<void(TChessboard&, TSearchContext&)> setUp;
    uint32_t expectedMask;
    // RELAX_STEP or RELAX_NOTHING. An emptied mask mostly gives RELAX_NOTHING, but the M rows
    // expect RELAX_STEP with a mask of 0, so the result has to be stated separately from the mask.
    uint8_t expectedResult;
    // Runs after the mask comparisons, for side effects that the mask does not show.
    std::function<void(TChessboard&, TSearchContext&)> check;
};

// Stands in where a row needs no preparation or no extra check. The loop calls both members
// unconditionally, and calling an empty std::function would throw.
void None(TChessboard&, TSearchContext&) {}

// Makes exactly one call per row, so a row passes only if its own step fires before all the later
// ones that the mask would also allow. Sequences of calls are covered by the next test.
TEST(TryRelaxSpecialHeuristics, OneStepPerRowInTableOrder) {
    // A companion bit that keeps the mask from running empty. It has a late row of its own (X4),
    // so an earlier step fires first and leaves it standing: B with this bit answers RELAX_STEP,
    // while B alone empties the mask and answers RELAX_NOTHING.
    const uint32_t kNear = SH_AREKINGSNEAR;
    const RowCase kCases[] = {
        {"A before B", kRookFen, SH_FINDFORCEDMATE | SH_SWEEPINGWHITEROOK,
         [](TChessboard&, TSearchContext& c) { c.m_chFFMLevel = 3, c.m_chFFMBaseLevel = 3, c.m_chFFMLevelLimit = 1; },
         SH_FINDFORCEDMATE | SH_SWEEPINGWHITEROOK, RELAX_STEP,
         [](TChessboard&, TSearchContext& c) { EXPECT_EQ(c.m_chFFMLevel, 4); }},
        {"B", kRookFen, SH_SWEEPINGWHITEROOK | kNear, None, kNear, RELAX_STEP, None},
        {"B empties the mask", kRookFen, SH_SWEEPINGWHITEROOK, None, 0, RELAX_NOTHING, None},
        {"C", kRookFen, SH_ZUGZWANG | kNear, None, kNear, RELAX_STEP, None},
        {"E clears the mode too", kRookFen, SH_ONECOLORPLAYPOSSIBLE | kNear,
         [](TChessboard& b, TSearchContext&) { b.m_byOneColorPlay = 3; }, kNear, RELAX_STEP,
         [](TChessboard& b, TSearchContext&) { EXPECT_EQ(b.m_byOneColorPlay & 3, 0); }},
        {"F", kRookFen, SH_KEEPKINGNEARCORNER | kNear, None, kNear, RELAX_STEP, None},
        {"G: edge becomes the surround assertion", kRookFen, SH_KEEPKINGONTHEEDGE,
         [](TChessboard&, TSearchContext& c) {
             // The strict flag alone on this same position would only be loosened and the edge
             // kept, as the first K3 row shows. With the other two flags also set, the edge is
             // exchanged for the surround assertion in one step.
             c.m_bKeepKingOnEdgeStrict = c.m_bKeepKingOnEdgeAlmostStrict = c.m_bEdgeKingHadFlight = true;
         },
         SH_ASSERTBLACKKINGSURROUNDED, RELAX_STEP, None},
        {"H drops the marked squares", kRookFen, SH_DONTLETFIGUREUNBLOCK | kNear,
         [](TChessboard&, TSearchContext& c) {
             // Two squares are listed and one of them, 10, is marked to go first. The step removes
             // just that entry: 20 moves up to index 0, the count falls from 2 to 1, and the
             // previous count keeps the 2. The heuristic's bit stays because a square is left.
             c.m_bDLFUFiguresChosen = true, c.m_byUnblockedBlackFigures = 3;
             c.m_byDLFUCount = 2, c.m_aDLFUSquares[0] = 10, c.m_aDLFUSquares[1] = 20;
             c.m_byDLFUDropFirstCount = 1, c.m_aDLFUDropFirstSquares[0] = 10;
         },
         SH_DONTLETFIGUREUNBLOCK | kNear, RELAX_STEP,
         [](TChessboard&, TSearchContext& c) {
             EXPECT_EQ(c.m_byDLFUCount, 1);
             EXPECT_EQ(c.m_aDLFUSquares[0], 20);
             EXPECT_EQ(c.m_byDLFUPrevCount, 2);
         }},
        {"H drops the heuristic when no square is left", kRookFen, SH_DONTLETFIGUREUNBLOCK | kNear,
         [](TChessboard&, TSearchContext& c) {
             // The only listed square is also the marked one, so the list runs empty and the bit
             // has to leave the mask with it. An empty list under a set bit is thus not what this
             // step leaves behind.
             c.m_bDLFUFiguresChosen = true, c.m_byUnblockedBlackFigures = 3, c.m_bHeuristicsFallback = true;
             c.m_byDLFUCount = 1, c.m_aDLFUSquares[0] = 10;
             c.m_byDLFUDropFirstCount = 1, c.m_aDLFUDropFirstSquares[0] = 10;
         },
         kNear, RELAX_STEP,
         [](TChessboard&, TSearchContext& c) {
             EXPECT_TRUE(c.m_bDLFUJustRelaxed);
             EXPECT_FALSE(c.m_bApplyDLFUDynamically);
         }},
        {"I", kRookFen, SH_DONTLEAVEMAINDIAGONAL | kNear, None, kNear, RELAX_STEP, None},
        {"K1 parks the list", kRookFen, SH_KEEPKINGONTHEEDGE | SH_DONTLETFIGUREUNBLOCK,
         [](TChessboard&, TSearchContext& c) {
             // A strict edge together with a list of three squares. The step takes the list's bit
             // out of the mask but remembers it in m_bDLFUParked, so this is a postponement;
             // SequencesOfSteps shows the bit coming back with the next call.
             c.m_bKeepKingOnEdgeStrict = true;
             c.m_byDLFUCount = 3;
         },
         SH_KEEPKINGONTHEEDGE, RELAX_STEP, [](TChessboard&, TSearchContext& c) { EXPECT_TRUE(c.m_bDLFUParked); }},
        {"K3: strict edge with the king on the edge", kRookFen, SH_KEEPKINGONTHEEDGE,
         [](TChessboard&, TSearchContext& c) { c.m_bKeepKingOnEdgeStrict = true; }, SH_KEEPKINGONTHEEDGE, RELAX_STEP,
         [](TChessboard&, TSearchContext& c) { EXPECT_FALSE(c.m_bKeepKingOnEdgeStrict); }},
        {"K3: two heavy pieces and a bishop wall the king in", "4k3/2K4R/3B4/8/8/8/8/7R w", SH_KEEPKINGONTHEEDGE,
         [](TChessboard&, TSearchContext& c) {
             // The king on e8 has no free square here: the white king on c7 covers d8 and d7, the
             // rook on h7 covers d7, e7 and f7, and the bishop on d6 reaches f8 through e7.
             c.m_bKeepKingOnEdgeStrict = true;
             c.m_byRootMobileBlackPieces = 2;
         },
         SH_ASSERTBLACKKINGSURROUNDED, RELAX_STEP, None},
        {"K3: a king with two flights gets the surround assertion", "4k3/R7/8/8/8/8/8/4K3 w", SH_KEEPKINGONTHEEDGE,
         [](TChessboard&, TSearchContext& c) {
             // The rook on a7 takes the whole seventh rank away, which leaves d8 and f8 as the two
             // flights.
             c.m_bKeepKingOnEdgeStrict = true;
             c.m_byRootMobileBlackPieces = 2;
         },
         SH_ASSERTBLACKKINGSURROUNDED, RELAX_STEP, None},
        {"K3: the same with one mobile black man at the root keeps the edge", "4k3/R7/8/8/8/8/8/4K3 w",
         SH_KEEPKINGONTHEEDGE,
         [](TChessboard&, TSearchContext& c) {
             // The same position as the row before, with this count at 1 instead of 2. That
             // difference alone decides between keeping the edge and replacing it with the
             // surround assertion.
             c.m_bKeepKingOnEdgeStrict = true;
             c.m_byRootMobileBlackPieces = 1;
         },
         SH_KEEPKINGONTHEEDGE, RELAX_STEP, None},
        // Queen and knight alone: the edge stays, the assertion waits, and
        // the corner is included for a cornered king or one beside a corner
        // its own man holds.
        {"K3: queen and knight, a cornered king", "k7/8/8/2Q5/8/8/8/4K1N1 w", SH_KEEPKINGONTHEEDGE,
         [](TChessboard&, TSearchContext& c) {
             // The king stands in the corner on a8. The edge bit stays in the mask, so the
             // decision can only be seen in the two context flags checked below.
             c.m_bKeepKingOnEdgeStrict = true;
             c.m_byRootMobileBlackPieces = 2;
         },
         SH_KEEPKINGONTHEEDGE, RELAX_STEP,
         [](TChessboard&, TSearchContext& c) {
             EXPECT_TRUE(c.m_bEdgeToAssertBKSLater);
             EXPECT_TRUE(c.m_bKeepKingOnEdgeInclCorner);
         }},
        {"K3: queen and knight, the king beside an empty corner", "1k6/8/8/2Q5/8/8/8/4K1N1 w", SH_KEEPKINGONTHEEDGE,
         [](TChessboard&, TSearchContext& c) {
             c.m_bKeepKingOnEdgeStrict = true;
             c.m_byRootMobileBlackPieces = 2;
             // Set beforehand so that the false expected below proves that the step writes the
             // flag, and does not merely leave it at an initial value.
             c.m_bKeepKingOnEdgeInclCorner = true;
         },
         SH_KEEPKINGONTHEEDGE, RELAX_STEP,
         [](TChessboard&, TSearchContext& c) {
             EXPECT_TRUE(c.m_bEdgeToAssertBKSLater);
             EXPECT_FALSE(c.m_bKeepKingOnEdgeInclCorner);
         }},
        {"K3: queen and knight, the king beside a corner its knight holds", "nk6/8/8/2Q5/8/8/8/4K1N1 w",
         SH_KEEPKINGONTHEEDGE,
         [](TChessboard&, TSearchContext& c) {
             // The king stands on b8 as in the row before, but its own knight fills a8. That
             // occupied corner alone turns the expected corner flag from false to true.
             c.m_bKeepKingOnEdgeStrict = true;
             c.m_byRootMobileBlackPieces = 2;
         },
         SH_KEEPKINGONTHEEDGE, RELAX_STEP,
         [](TChessboard&, TSearchContext& c) {
             EXPECT_TRUE(c.m_bEdgeToAssertBKSLater);
             EXPECT_TRUE(c.m_bKeepKingOnEdgeInclCorner);
         }},
        // A cornered king walled in by its own men, two white figures: the key
        // figure goes at J, which answers by the mask (M would answer 1).
        {"J empties the mask and answers 0", "6rk/6pp/8/8/8/8/8/RB2K3 w", SH_KEYWHITEFIGURE, None, 0, RELAX_NOTHING,
         None},
        {"J leaves the swap for a strict edge with the unblock list", "6rk/6pp/8/8/8/8/8/RB2K3 w",
         SH_KEYWHITEFIGURE | SH_KEEPKINGONTHEEDGE | SH_DONTLETFIGUREUNBLOCK,
         [](TChessboard&, TSearchContext& c) { c.m_bKeepKingOnEdgeStrict = true; },
         SH_KEEPKINGONTHEEDGE | SH_DONTLETFIGUREUNBLOCK, RELAX_STEP,
         [](TChessboard&, TSearchContext& c) { EXPECT_TRUE(c.m_bSwapDLFUAndKeyFigure); }},
        {"J needs the walls: M instead", "6rk/7p/8/8/8/8/8/RB2K3 w", SH_KEYWHITEFIGURE, None, 0, RELAX_STEP, None},
        {"M returns 1 even when it empties the mask", kRookFen, SH_KEYWHITEFIGURE, None, 0, RELAX_STEP, None},
        {"N", kRookFen, SH_DONTLETBLACKQUEENCHECKTWICE | SH_DONTLOSEANYFIGURES,
         [](TChessboard&, TSearchContext& c) { c.m_bBlackQueenCheckCounted = true; }, SH_DONTLOSEANYFIGURES,
         RELAX_STEP, None},
        {"O", kRookFen, SH_DONTLETPROMOTEDQUEENMOVE | kNear,
         [](TChessboard&, TSearchContext& c) { c.m_bPromotedQueenTestPassed = true; }, kNear, RELAX_STEP, None},
        {"P: the list counts per board", kRookFen, SH_KEYLINE,
         [](TChessboard&, TSearchContext& c) { c.m_byDLFUCount = 1; }, SH_KEYLINE, RELAX_STEP,
         [](TChessboard&, TSearchContext& c) { EXPECT_TRUE(c.m_bDLFUPerBoard); }},
        {"Q", kRookFen, SH_SINGLEQUEENMATE | kNear, None, kNear, RELAX_STEP, None},
        {"R", kRookFen, SH_DONTLOSEANYFIGURES | SH_ASSERTBLACKKINGSURROUNDED, None, SH_ASSERTBLACKKINGSURROUNDED,
         RELAX_STEP, None},
        {"R falls through to S for a lone black king", "4k3/8/8/8/8/8/8/1B2K1N1 w",
         SH_DONTLOSEANYFIGURES | SH_ASSERTBLACKKINGSURROUNDED,
         [](TChessboard& b, TSearchContext& c) {
             b.m_shSearchFlags |= 0x400;
             // S loosens its strict form before it gives up the heuristic, so the first step
             // clears only this flag. The unchanged mask also proves that R was passed over, since
             // R would have taken SH_DONTLOSEANYFIGURES out.
             c.m_bAssertBKSStrict = true;
         },
         SH_DONTLOSEANYFIGURES | SH_ASSERTBLACKKINGSURROUNDED, RELAX_STEP,
         [](TChessboard&, TSearchContext& c) { EXPECT_FALSE(c.m_bAssertBKSStrict); }},
        {"S", kRookFen, SH_ASSERTBLACKKINGSURROUNDED | kNear, None, kNear, RELAX_STEP, None},
        // A rook against the bare king: the extended edge takes the edge's place.
        {"U", kRookFen, SH_KEEPKINGONTHEEDGE | kNear, None, kNear | SH_KEEPKINGWITHINEXTEDGE, RELAX_STEP, None},
        {"U with the surround assertion left for later", kRookFen, SH_KEEPKINGONTHEEDGE,
         [](TChessboard&, TSearchContext& c) { c.m_bEdgeToAssertBKSLater = true; }, SH_ASSERTBLACKKINGSURROUNDED,
         RELAX_STEP, None},
        {"V", kRookFen, SH_DONTLETFIGUREUNBLOCK | kNear, [](TChessboard&, TSearchContext& c) { c.m_byDLFUCount = 0; },
         kNear, RELAX_STEP, [](TChessboard&, TSearchContext& c) { EXPECT_FALSE(c.m_bApplyDLFUDynamically); }},
        {"V keeps the heavy figures", "q3k3/8/8/8/8/8/8/R3Kb2 w", SH_DONTLETFIGUREUNBLOCK | kNear,
         [](TChessboard&, TSearchContext& c) {
             c.m_bDLFUPerBoard = true;
             // Squares count from a1 = 0 along the ranks, so f1 is 0 * 8 + 5 = 5 and a8 is 7 * 8 +
             // 0 = 56. The bishop comes first in the list, so keeping the queen also has to move
             // 56 up to index 0.
             c.m_byDLFUCount = 2, c.m_aDLFUSquares[0] = 5, c.m_aDLFUSquares[1] = 56;  // f1 bishop, a8 queen
         },
         SH_DONTLETFIGUREUNBLOCK | kNear, RELAX_STEP,
         [](TChessboard& b, TSearchContext& c) {
             EXPECT_EQ(c.m_byDLFUCount, 1);
             EXPECT_EQ(c.m_aDLFUSquares[0], 56);
             // With m_bDLFUPerBoard set, the board holds its own copy of the squares, and the step
             // has to shorten that copy together with the list in the context.
             EXPECT_EQ(b.m_aDLFUBoardSquares[0], 56);
         }},
        // Black has no figure and nothing but pawns could take on the king's
        // square: the extended edge goes before the unblock list.
        {"V gives way to W for the bare king", kRookFen, SH_DONTLETFIGUREUNBLOCK | SH_KEEPKINGWITHINEXTEDGE,
         [](TChessboard&, TSearchContext& c) { c.m_byDLFUCount = 0; }, SH_DONTLETFIGUREUNBLOCK, RELAX_STEP, None},
        {"V for a king with a rook", "4k3/8/8/7r/8/8/8/R3K3 w", SH_DONTLETFIGUREUNBLOCK | SH_KEEPKINGWITHINEXTEDGE,
         [](TChessboard&, TSearchContext& c) { c.m_byDLFUCount = 0; }, SH_KEEPKINGWITHINEXTEDGE, RELAX_STEP, None},
        {"W loosens the strict form first", kRookFen, SH_KEEPKINGWITHINEXTEDGE,
         [](TChessboard&, TSearchContext& c) { c.m_bExtEdgeStrict = true; }, SH_KEEPKINGWITHINEXTEDGE, RELAX_STEP,
         [](TChessboard&, TSearchContext& c) { EXPECT_FALSE(c.m_bExtEdgeStrict); }},
        {"W: a king with many flights", kRookFen, SH_KEEPKINGWITHINEXTEDGE | kNear, None, kNear, RELAX_STEP, None},
        {"W: a king with one flight gets the surround assertion", "k7/8/1K6/8/8/8/8/7R w",
         SH_KEEPKINGWITHINEXTEDGE, None, SH_ASSERTBLACKKINGSURROUNDED, RELAX_STEP, None},
        {"X1", kRookFen, SH_DONTLETBLACKQUEENCHECKTWICE | SH_KEYLINE, None, SH_KEYLINE, RELAX_STEP, None},
        {"X2", kRookFen, SH_SKIPWORSTWHITEMOVES | SH_KEYLINE, None, SH_KEYLINE, RELAX_STEP, None},
        {"X3", kRookFen, SH_SAVEQUEENROOK | SH_KEYLINE, None, SH_KEYLINE, RELAX_STEP, None},
        {"X4", kRookFen, SH_AREKINGSNEAR | SH_KEYLINE, None, SH_KEYLINE, RELAX_STEP, None},
        {"Y: bits without a row go together", kRookFen,
         SH_KEYLINE | SH_3MOVESTOMATE | SH_DONTRECEDEBLACKKING | SH_ZUGZWANGTRIANGLES, None, 0, RELAX_NOTHING, None},
    };
    for (const RowCase& c : kCases) {
        SCOPED_TRACE(c.row);
        // A new position for each row, because a step changes the context as well as the mask, and
        // leftovers would decide the next row.
        TestPosition pos(c.fen, 5);
        TChessboard& b = pos.Board();
        // The order matters: the row's state first, then the mask and its parameter word, then the
        // one step.
        c.setUp(b, Ctx(b));
        SetMask(b, c.mask);
        EXPECT_EQ(TryRelaxSpecialHeuristics(b), c.expectedResult);
        EXPECT_EQ(b.m_nHeuristics, c.expectedMask);
        // Recomputing the word from the board after the step must give what is stored. A step that
        // changed the mask and left the word stale would fail here.
        EXPECT_EQ(b.m_nHeurParams, ComputeHeurParams(b)) << "the parameter word follows the mask";
        c.check(b, Ctx(b));
    }
}

// Covers state that lives from one call to the next: the slot counter, the parked list and the
// swap flag. Each block has its own position, so the blocks do not depend on their order.
TEST(TryRelaxSpecialHeuristics, SequencesOfSteps) {
    {
        SCOPED_TRACE("relaxation off empties the mask at once");
        TestPosition pos(kRookFen, 5);
        // With relaxation switched off the two bits are not given up one at a time: a single call
        // clears both and answers RELAX_NOTHING.
        Ctx(pos.Board()).m_bLetRelaxHeuristics = false;
        SetMask(pos.Board(), SH_SWEEPINGWHITEROOK | SH_KEYLINE);
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_NOTHING);
        EXPECT_EQ(pos.Board().m_nHeuristics, 0u);
    }
    {
        SCOPED_TRACE("the key line and the queen checks: X1, then Y");
        TestPosition pos(kRookFen, 5);
        SetMask(pos.Board(), SH_KEYLINE | SH_DONTLETBLACKQUEENCHECKTWICE);
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_STEP);
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_NOTHING);
        EXPECT_EQ(pos.Board().m_nHeuristics, 0u);
        // The call that empties the mask takes a slot too: X1 uses the first and Y the second,
        // although Y answers RELAX_NOTHING.
        EXPECT_EQ(Ctx(pos.Board()).m_byRelaxationSlot, 2) << "one slot per step with White to move";
    }
    {
        SCOPED_TRACE("a parked list comes back with the next step");
        TestPosition pos(kRookFen, 5);
        TSearchContext& c = Ctx(pos.Board());
        c.m_bKeepKingOnEdgeStrict = true;
        c.m_byDLFUCount = 3;
        SetMask(pos.Board(), SH_KEEPKINGONTHEEDGE | SH_DONTLETFIGUREUNBLOCK);
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_STEP);  // K1
        // The second call puts the parked list back before it looks for a step, then K3 loosens
        // the edge. Both bits are therefore set afterwards, and K1 does not park the list again in
        // the same call.
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_STEP);  // back, then K3
        EXPECT_EQ(pos.Board().m_nHeuristics, uint32_t(SH_KEEPKINGONTHEEDGE | SH_DONTLETFIGUREUNBLOCK));
        EXPECT_FALSE(c.m_bKeepKingOnEdgeStrict);
    }
    {
        SCOPED_TRACE("the swap of the list and the key white figure, once each way");
        TestPosition pos(kRookFen, 5);
        TSearchContext& c = Ctx(pos.Board());
        // Row J sets this flag in the table test; here it is set directly so that the swap is the
        // first thing to happen. The key line only keeps the mask from running empty.
        c.m_bSwapDLFUAndKeyFigure = true;
        SetMask(pos.Board(), SH_DONTLETFIGUREUNBLOCK | SH_KEYLINE);
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_STEP);
        EXPECT_EQ(pos.Board().m_nHeuristics, uint32_t(SH_KEYWHITEFIGURE | SH_KEYLINE));
        // Two things happen in this one call: the key figure is exchanged for the list again,
        // which clears the flag, and the list is then relaxed away. Only the key line is left, so
        // the intermediate mask is never seen by the caller.
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_STEP);  // back to the list, then V drops it
        EXPECT_FALSE(c.m_bSwapDLFUAndKeyFigure);
        EXPECT_EQ(pos.Board().m_nHeuristics, uint32_t(SH_KEYLINE));
    }
}

// After a white move the heuristics in force belong to the position White moved from. The step
// must change that parent and bring the child's mask and parameter word into line, or the two
// boards would search under different rules.
TEST(TryRelaxSpecialHeuristics, BlackToMoveRelaxesTheParent) {
    TestPosition pos(kRookFen, 5);
    TChessboard& root = pos.Board();
    SetMask(root, SH_SWEEPINGWHITEROOK | SH_KEYLINE);
    TChessboard* child = PlayLine(root, {"a1a2"});
    // A fatal check, since the lines below dereference the child.
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(TryRelaxSpecialHeuristics(*child), RELAX_STEP);
    EXPECT_EQ(root.m_nHeuristics, uint32_t(SH_KEYLINE));
    EXPECT_EQ(child->m_nHeuristics, uint32_t(SH_KEYLINE));
    EXPECT_EQ(child->m_nHeurParams, ComputeHeurParams(*child));

    // A root with Black to move has no parent to relax. The mask stays as it was, so RELAX_NOTHING
    // does not by itself mean that the mask is empty.
    TestPosition black("4k3/8/8/8/8/8/8/R3K3 b", 4);
    SetMask(black.Board(), SH_KEYLINE);
    EXPECT_EQ(TryRelaxSpecialHeuristics(black.Board()), RELAX_NOTHING) << "no parent: nothing to relax";
    EXPECT_EQ(black.Board().m_nHeuristics, uint32_t(SH_KEYLINE));
}

TEST(TryRelaxSpecialHeuristics, SeaSnakeWithoutMovedPiecesTurnsSafeModeOn) {
    FakeProblem problem;
    TestPosition pos(kRookFen, 5);
    // Safe mode is a member of the problem, not of the board or its context, so a problem has to
    // be attached before the step can switch it on.
    problem.Attach(pos.Board());
    SetMask(pos.Board(), SH_SEASNAKE | SH_KEYLINE);
    EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_STEP);
    EXPECT_TRUE(problem.m_bSafeMode);
    Detach(pos.Board());
}

// The relaxation log: one line before and one after each step, tags six
// characters wide, the worker and the heuristics text.
TEST(TryRelaxSpecialHeuristics, LogLinesBeforeAndAfterTheStep) {
    // The startup directory and the log switch are process-wide. The test points the log at a
    // directory of its own and puts both settings back before it checks anything, so that a failed
    // assertion cannot leave them changed for later tests.
    const std::filesystem::path saved = platform::GetStartupDirectory();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quorvel_relaxation_log_test";
    // Leftovers of an interrupted run are removed first, because the test counts the lines of the
    // log file exactly.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    platform::SetStartupDirectory(dir);
    g_bTryRelaxSpecialHeuristicsLog.store(true);
    TestPosition pos(kRookFen, 5);
    Ctx(pos.Board()).m_shWorkerId = 3;
    SetMask(pos.Board(), SH_SWEEPINGWHITEROOK | SH_KEYLINE);
    TryRelaxSpecialHeuristics(pos.Board());
    g_bTryRelaxSpecialHeuristicsLog.store(false);
    platform::SetStartupDirectory(saved);

    std::ifstream in(dir / "TryRelaxSpecialHeuristics.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Fatal, because the checks below index both lines.
    ASSERT_EQ(lines.size(), 2u);
    // "2026-12-17 21:30:00 BEFORE th=3 ..."
    EXPECT_EQ(lines[0].substr(19, 12), " BEFORE th=3");
    EXPECT_EQ(lines[1].substr(19, 12), " AFTER  th=3");
    EXPECT_NE(lines[0].find("SH_SWEEPINGWHITEROOK"), std::string::npos) << lines[0];
    // The line before the step carries the old mask and the line after it the new one, so the
    // heuristic that B removes may appear only in the first.
    EXPECT_EQ(lines[1].find("SH_SWEEPINGWHITEROOK"), std::string::npos) << lines[1];
    std::filesystem::remove_all(dir);
}

// ------------------------------------------------------------ forced mate

TEST(TryRelaxSpecialHeuristics, ForcedMateCycles) {
    {
        SCOPED_TRACE("base 3, one level step, then the end of the cycle");
        TestPosition pos(kRookFen, 5);
        TSearchContext& c = Ctx(pos.Board());
        c.m_chFFMLevel = c.m_chFFMBaseLevel = 3;
        // The limit counts level steps above the base. From base 3 the first call reaches 4, and 4
        // - 3 = 1 uses the limit up, so the second call can only end the cycle.
        c.m_chFFMLevelLimit = 1;
        // At 0 the end of the cycle is final. With 1 a material re-analysis could start another
        // cycle, as the block with the queen and three figures shows.
        c.m_chVerifyHeuristics = 0;
        SetMask(pos.Board(), SH_FINDFORCEDMATE | SH_KEYLINE);
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_STEP);
        EXPECT_EQ(c.m_chFFMLevel, 4);
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_STEP);  // no problem: no time stamps, the cycle ends
        EXPECT_EQ(pos.Board().m_nHeuristics, uint32_t(SH_KEYLINE));
    }
    // A lone queen against a king on the edge whose figures are all listed
    // skips #1+.
    const struct {
        const char* about;
        const char* fen;
        // Goes into m_byBlockedFigureCount. It has to match the number of black figures for the
        // skip: one rook with 1 qualifies, the same rook with 0 does not, and no figure with 0
        // qualifies again.
        uint8_t chosen;
        // The level after one call from base 3: 4 is the ordinary step up, 5 means that the level
        // between was skipped. The skip happens within one call, even though the limit is 1.
        int8_t level;
    } kLoneQueen[] = {
        {"the rook listed", "r3k3/8/8/8/8/8/8/Q3K3 w", 1, 5},
        {"the rook not listed", "r3k3/8/8/8/8/8/8/Q3K3 w", 0, 4},
        {"the king off the edge", "8/8/8/3k4/8/8/8/Q3K2r w", 1, 4},
        {"a white knight besides the queen", "r3k3/8/8/8/8/8/8/Q3K1N1 w", 1, 4},
        {"no black figure, none listed", "8/6Pk/8/8/8/8/8/Q3K3 w", 0, 5},
        {"no black figure, a white pawn promotes safely", "8/6P1/8/8/8/8/k7/4K2Q w", 0, 4},
    };
    for (const auto& q : kLoneQueen) {
        SCOPED_TRACE(q.about);
        TestPosition pos(q.fen, 5);
        TSearchContext& c = Ctx(pos.Board());
        c.m_chFFMLevel = c.m_chFFMBaseLevel = 3;
        c.m_chFFMLevelLimit = 1;
        c.m_byBlockedFigureCount = q.chosen;
        SetMask(pos.Board(), SH_FINDFORCEDMATE);
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_STEP);
        EXPECT_EQ(c.m_chFFMLevel, q.level);
    }
    {
        SCOPED_TRACE("verified: the material re-analysis starts a new cycle, once");
        // Queen and three figures against a cornered king: three level steps
        // from "#1".
        TestPosition pos("7k/8/8/8/qrbb4/8/8/QRBNK3 w", 5);
        TSearchContext& c = Ctx(pos.Board());
        // The level equals the base and the limit is 0, so no level step is left and the first
        // call goes straight to the end of the cycle, where the re-analysis is decided.
        c.m_chFFMLevel = c.m_chFFMBaseLevel = 6;
        c.m_chFFMLevelLimit = 0;
        c.m_chVerifyHeuristics = 1;
        SetMask(pos.Board(), SH_FINDFORCEDMATE);
        // The call does not drop the heuristic but restarts it: level and base fall from 6 to 3
        // and the new limit is 3, which allows levels 4 to 6.
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_STEP);
        EXPECT_EQ(c.m_chFFMLevel, 3);
        EXPECT_EQ(c.m_chFFMBaseLevel, 3);
        EXPECT_EQ(c.m_chFFMLevelLimit, 3);
        // The value changes from 1 to -1, which records that the re-analysis has been used.
        // Without such a mark each spent cycle could start another and the relaxation would not
        // end.
        EXPECT_EQ(c.m_chVerifyHeuristics, -1);
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_STEP);
        EXPECT_EQ(c.m_chFFMLevel, 4);
        // Set by hand in place of two more calls: 6 - 3 = 3 reaches the new limit.
        c.m_chFFMLevel = 6;  // the new cycle is spent: no second re-analysis
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_NOTHING);
        EXPECT_EQ(pos.Board().m_nHeuristics, 0u);
    }
    {
        SCOPED_TRACE("custom: two cycles");
        TestPosition pos(kRookFen, 5);
        TSearchContext& c = Ctx(pos.Board());
        c.m_chFFMLevel = c.m_chFFMBaseLevel = 3;
        c.m_bFFMCustom = true;
        c.m_chFFMCustomLimit = 0;
        c.m_chVerifyHeuristics = 0;
        SetMask(pos.Board(), SH_FINDFORCEDMATE);
        // Moves the level off the base by hand. Otherwise the check for level 3 below could not
        // tell a reset from a level that was never touched.
        c.m_chFFMLevel = 4;  // the first cycle went one level up
        // The end of the first cycle costs a step but keeps the heuristic. Clearing m_bFFMCustom
        // is what makes the next call end the second cycle for good.
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_STEP);
        EXPECT_FALSE(c.m_bFFMCustom);
        EXPECT_EQ(c.m_chFFMLevel, 3) << "the second cycle starts at the base";
        EXPECT_EQ(pos.Board().m_nHeuristics, uint32_t(SH_FINDFORCEDMATE));
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_NOTHING);
        EXPECT_EQ(pos.Board().m_nHeuristics, 0u);
    }
    {
        SCOPED_TRACE("-Preliminary: the extended edge first, the full mask with the first step");
        TestPosition pos(kRookFen, 5);
        TSearchContext& c = Ctx(pos.Board());
        c.m_bFFMPreliminary = true;
        const uint32_t full = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED;
        SetMask(pos.Board(), full);
        // The switch takes the edge and the surround assertion out of the mask, puts the extended
        // edge in, and leaves the forced-mate bit alone. It reports true because it changed
        // something.
        EXPECT_TRUE(SwitchPreliminaryFFMToExtEdge(pos.Board()));
        EXPECT_EQ(pos.Board().m_nHeuristics, uint32_t(SH_FINDFORCEDMATE | SH_KEEPKINGWITHINEXTEDGE));
        EXPECT_EQ(TryRelaxSpecialHeuristics(pos.Board()), RELAX_STEP);
        // The next step restores the original mask instead of loosening the reduced one, so the
        // two heuristics taken out earlier get their turn. The preliminary flag is cleared with
        // it, which is why a second switch reports false.
        EXPECT_EQ(pos.Board().m_nHeuristics, full);
        EXPECT_FALSE(c.m_bFFMPreliminary);
        EXPECT_FALSE(SwitchPreliminaryFFMToExtEdge(pos.Board()));
    }
}

// Three white figures: the time-dependent step applies.
constexpr const char* kThreeFiguresFen = "4k3/8/8/8/8/8/8/RB2K2N w";

// A run of `problem` that started (and whose pass started) at `tick`, with
// the forced-mate heuristic at "#1" and `limit` level steps.
TSearchContext& StartForcedMateRun(TChessboard& b, FakeProblem& problem, uint64_t tick, int8_t limit) {
    problem.m_ullRunStartTick = problem.m_ullPassStartTick = tick;
    problem.Attach(b);
    TSearchContext& c = Ctx(b);
    c.m_chFFMLevel = c.m_chFFMBaseLevel = 3;
    c.m_chFFMLevelLimit = limit;
    // Rules out the material re-analysis, so that a refused time-dependent step visibly ends the
    // cycle.
    c.m_chVerifyHeuristics = 0;
    return c;
}

// The hook is a plain function pointer and cannot capture a local, so the captured lines are kept
// at namespace scope. A test has to clear them before each case.
std::vector<std::string> g_AppLog;
void CaptureAppLog(const std::string& line) { g_AppLog.push_back(line); }

// The level rises only when the pass took less than a second; near the
// limit the decision goes to the application log.
// A dry run writes no log lines and leaves the log setting alone while it
// runs: other threads' real steps go on logging (the setting is seen from
// the application log's hook, which the dry run's time-dependent step calls).
TEST(CountRemainingRelaxations, QuietWithoutTouchingTheLogSetting) {
    const std::filesystem::path saved = platform::GetStartupDirectory();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quorvel_relaxation_dry_run_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    platform::SetStartupDirectory(dir);
    // Static so that the captureless lambda below can write to it and still convert to a function
    // pointer. It is reset by an assignment of its own, because the initial value would not be
    // applied again if the test ran twice in one process.
    static bool s_bLogOnDuringTheDryRun;
    s_bLogOnDuringTheDryRun = false;
    g_pfnRelaxationAppLog.store(+[](const std::string&) { s_bLogOnDuringTheDryRun = g_bTryRelaxSpecialHeuristicsLog.load(); });
    // Logging has to be on for the dry run: with the switch off, the missing log file checked
    // below would prove nothing.
    g_bTryRelaxSpecialHeuristicsLog.store(true);
    {
        platform::ManualClock clock(10000);
        FakeProblem problem;
        TestPosition pos(kThreeFiguresFen, 5);
        TChessboard& b = pos.Board();
        // A limit of 0 leaves no ordinary level steps, so the forced-mate heuristic goes to the
        // time-dependent step at once.
        StartForcedMateRun(b, problem, 10000, 0);
        SetMask(b, SH_FINDFORCEDMATE);
        // 900 ms has to meet two conditions: below 1000 so that the step is accepted and counted,
        // and near enough to the limit that the decision is reported to the application log.
        // Without that report the hook would not run and the flag would stay false.
        clock.Advance(900);
        const TRelaxationCounts counts = CountRemainingRelaxations(b, false);
        EXPECT_GE(counts.m_ullTimedSteps, 1u);
        Detach(b);
    }
    // Seen from inside the dry run, the switch was still on. Checking it only afterwards would
    // miss a dry run that turned it off and on again.
    EXPECT_TRUE(s_bLogOnDuringTheDryRun);
    EXPECT_TRUE(g_bTryRelaxSpecialHeuristicsLog.load());
    EXPECT_FALSE(std::filesystem::exists(dir / "TryRelaxSpecialHeuristics.log"));
    g_bTryRelaxSpecialHeuristicsLog.store(false);
    g_pfnRelaxationAppLog.store(nullptr);
    platform::SetStartupDirectory(saved);
    std::filesystem::remove_all(dir);
}

// Starts the run and the pass at tick 10000 and advances a manual clock, so the time measured is
// exactly the case's value and the limit can be tested to the millisecond.
TEST(TryRelaxSpecialHeuristics, TimeDependentStepAtTheLimit) {
    struct Case {
        // Time between the start of the pass and the step.
        uint64_t ms;
        uint8_t result;
        int8_t level;
        // The exact line expected in the application log, or null when none may be written.
        const char* log;
    };
    // The middle two cases are the edge itself: 999 is accepted and 1000 refused, so the limit is
    // exclusive. The outer two lie far enough away on either side that the decision is made
    // without a log line.
    const Case kCases[] = {
        {799, RELAX_TIMED, 4, nullptr},
        {999, RELAX_TIMED, 4,
         "Time dependent relaxation near the limit: calcTime=999 msec.; limit=1000 msec. "
         "(additional relaxation accepted)"},
        {1000, RELAX_NOTHING, 3,
         "Time dependent relaxation near the limit: calcTime=1000 msec.; limit=1000 msec. "
         "(additional relaxation refused)"},
        {1201, RELAX_NOTHING, 3, nullptr},
    };
    g_pfnRelaxationAppLog.store(&CaptureAppLog);
    for (const Case& k : kCases) {
        SCOPED_TRACE(k.ms);
        g_AppLog.clear();
        platform::ManualClock clock(10000);
        FakeProblem problem;
        TestPosition pos(kThreeFiguresFen, 5);
        TChessboard& b = pos.Board();
        TSearchContext& c = StartForcedMateRun(b, problem, 10000, 0);
        SetMask(b, SH_FINDFORCEDMATE);
        clock.Advance(k.ms);
        EXPECT_EQ(TryRelaxSpecialHeuristics(b), k.result);
        // Only an accepted step raises the level. A refused one drops the forced-mate bit, the
        // only one in the mask, which is why the result is RELAX_NOTHING.
        if (k.result == RELAX_TIMED) {
            EXPECT_EQ(c.m_chFFMLevel, k.level);
        } else {
            EXPECT_EQ(b.m_nHeuristics, 0u) << "the cycle ends instead";
        }
        // The first step uses slot 1, and its tick is recorded whether or not the level was
        // raised: 10999 for the accepted 999 ms, 11000 for the refused 1000 ms.
        EXPECT_EQ(problem.m_aRelaxationStepTicks[1], 10000 + k.ms) << "the slot keeps the first tick";
        if (k.log == nullptr)
            EXPECT_TRUE(g_AppLog.empty());
        else
            EXPECT_EQ(g_AppLog, std::vector<std::string>{k.log});
        Detach(b);
    }
    g_pfnRelaxationAppLog.store(nullptr);
}

// ------------------------------------------------------------ the dry run

TEST(CountRemainingRelaxations, CountsAndRestoresEverythingItTouched) {
    // The clock is never advanced, so no time has passed since the start of the pass and the
    // time-dependent step is accepted.
    platform::ManualClock clock(5000);
    FakeProblem problem;
    // A marker in one of the slots that the dry run passes through. Finding 77 there afterwards
    // shows that the old stamps are put back, not simply zeroed.
    problem.m_aRelaxationStepTicks[3] = 77;
    TestPosition pos(kThreeFiguresFen, 5);
    TChessboard& b = pos.Board();
    TSearchContext& c = StartForcedMateRun(b, problem, 5000, 1);
    // Both this flag and the one-colour mode below are changed by steps on the way (K3 and E), so
    // they show whether the dry run restores more than the mask.
    c.m_bKeepKingOnEdgeStrict = true;
    b.m_byOneColorPlay = 1;
    const uint32_t mask =
        SH_FINDFORCEDMATE | SH_SEASNAKE | SH_ONECOLORPLAYPOSSIBLE | SH_KEEPKINGONTHEEDGE | SH_AREKINGSNEAR | SH_KEYLINE;
    SetMask(b, mask);
    const uint32_t params = b.m_nHeurParams;

    const TRelaxationCounts n = CountRemainingRelaxations(b, false);
    // A: #1+, then the time-dependent step (to #2+), then the end of the
    // cycle; D; E; K3; U (the extended edge takes the edge's place); W; X4;
    // then Y empties the mask.
    EXPECT_EQ(n.m_ullSteps, 9u);
    EXPECT_EQ(n.m_ullTimedSteps, 1u);
    // The timed step is left out of the passes that are certain: 9 - 1 = 8, and with the first and
    // the last pass that makes 10.
    EXPECT_EQ(ExpectedPassCount(n, mask, true), 10) << "pass 1, eight more with heuristics, pass 2";

    EXPECT_EQ(b.m_nHeuristics, mask);
    EXPECT_EQ(b.m_nHeurParams, params);
    EXPECT_EQ(b.m_byOneColorPlay, 1);
    EXPECT_EQ(c.m_chFFMLevel, 3);
    // Every call takes a slot, so without restoring it the real run would begin with its counter
    // already advanced.
    EXPECT_EQ(c.m_byRelaxationSlot, 0);
    EXPECT_TRUE(c.m_bKeepKingOnEdgeStrict);
    EXPECT_FALSE(problem.m_bSafeMode) << "row D's safe mode is put back";
    EXPECT_EQ(problem.m_aRelaxationStepTicks[2], 0u) << "the time stamps are put back";
    EXPECT_EQ(problem.m_aRelaxationStepTicks[3], 77u);

    // The same walk on the restored state. A three times, D, E, K3 and U make seven; W then takes
    // away the extended edge, the last of the two edge heuristics, and the count ends there.
    const TRelaxationCounts edge = CountRemainingRelaxations(b, true);
    EXPECT_EQ(edge.m_ullSteps, 7u) << "stops once neither edge heuristic is left";
    Detach(b);
}

// ------------------------------------------------------------ list operations

TEST(RemoveListedMoves, KeepsOrderAndTellsPromotionsApart) {
    TestPosition pos("4k3/1P6/8/8/8/8/8/4K3 w", 5);
    std::vector<TMove> all = LegalMoves(pos.Board());
    const auto find = [&](const char* text) {
        for (const TMove& m : all)
            if (MoveText(m) == text) return m;
        // Reports the missing move without stopping, so the lambda still has to return something;
        // the empty move serves only that purpose.
        ADD_FAILURE() << text;
        return TMove{};
    };
    const uint8_t count = uint8_t(all.size());
    EXPECT_EQ(RemoveListedMoves(pos.Board(), count, all.data(), {}), count) << "an empty list removes nothing";

    // Works on a copy, because the function edits the array in place and the untouched list is
    // needed to build the expected order.
    std::vector<TMove> moves = all;
    const TMove queen = find("b7b8q");
    const uint8_t left = RemoveListedMoves(pos.Board(), count, moves.data(), {queen});
    // Fatal, because the loop below uses the count to index both lists. Exactly one move may go,
    // although the pawn on b7 has four promotions between the same two squares.
    ASSERT_EQ(left, count - 1);
    std::vector<TMove> expected;
    for (const TMove& m : all)
        if (MoveText(m) != "b7b8q") expected.push_back(m);
    for (uint8_t i = 0; i < left; ++i) EXPECT_EQ(MoveText(moves[i]), MoveText(expected[i]));
    // Searches only the first `left` entries. What lies behind them is no longer part of the list.
    EXPECT_NE(std::find_if(moves.begin(), moves.begin() + left, [](const TMove& m) { return MoveText(m) == "b7b8n"; }),
              moves.begin() + left)
        << "the knight promotion is another move";
}

TEST(DontLetFigureUnblockList, DropAndReduce) {
    TestPosition pos("q3k3/8/8/8/8/8/8/R3Kbn1 w", 5);
    TSearchContext& c = Ctx(pos.Board());
    c.m_byDLFUCount = 3;
    c.m_aDLFUSquares[0] = 56, c.m_aDLFUSquares[1] = 5, c.m_aDLFUSquares[2] = 6;  // a8 queen, f1 bishop, g1 knight
    EXPECT_FALSE(DropMarkedDontLetFigureUnblockSquares(pos.Board())) << "nothing marked";
    // Bishop square 5 is in the list, square 40 is not. The unlisted mark is passed over without
    // harm to the count: 3 - 1 = 2, with the old 3 kept as the previous count and the marks used
    // up.
    c.m_byDLFUDropFirstCount = 2, c.m_aDLFUDropFirstSquares[0] = 5, c.m_aDLFUDropFirstSquares[1] = 40;
    EXPECT_TRUE(DropMarkedDontLetFigureUnblockSquares(pos.Board()));
    EXPECT_EQ(c.m_byDLFUCount, 2);
    EXPECT_EQ(c.m_byDLFUPrevCount, 3);
    EXPECT_EQ(c.m_byDLFUDropFirstCount, 0);

    // Starts from the queen and the knight that the drop left, and keeps the queen alone.
    EXPECT_TRUE(ReduceDontLetFigureUnblockToHeavyFigures(pos.Board()));
    EXPECT_EQ(c.m_byDLFUCount, 1);
    EXPECT_EQ(c.m_aDLFUSquares[0], 56);
    EXPECT_EQ(c.m_aDLFUSquares[1], 0) << "the rest of the list is emptied";
    // The two arrays are emptied with different values, 0 in the context and 0xFF on the board. In
    // the context 0 is also the index of a1, so only the count tells which entries are valid
    // there.
    EXPECT_EQ(pos.Board().m_aDLFUBoardSquares[1], 0xFF);
    // A list of one square cannot be reduced further. The false result lets a caller tell that
    // nothing changed.
    EXPECT_FALSE(ReduceDontLetFigureUnblockToHeavyFigures(pos.Board())) << "one square is left";
}

// ------------------------------------------------------------ the passes

// Mate in two by zugzwang (Kg3, Kg1, Ra1#). Play restricted to one colour of
// squares keeps the rook off a1, so a pass under SH_ONECOLORPLAYPOSSIBLE
// misses the mate; a later pass must find it.
constexpr const char* kZugzwangFen = "8/8/8/8/7K/8/R7/7k w";

// At namespace scope because the position hook is a plain function pointer. A set fits, since a
// pass counts many positions but only its occurrence matters.
std::set<std::pair<int, int>> g_Passes;  // (pass, relaxation letter index) of the positions counted
// The exact proof of a key (searched on a register of its own) is no pass.
void NotePass(const TChessboard& b) {
    // The context is tested before it is used, because the hook receives whatever board is being
    // counted. A register override marks the separate proof search, whose positions would
    // otherwise look like another pass.
    if (b.m_pSearchContext != nullptr && b.m_pSearchContext->m_pRegisterOverride == nullptr)
        g_Passes.insert({b.m_byPass, b.m_pSearchContext->m_bySubPassLetterIndex});
}

struct PassRun {
    std::vector<std::string> keys;
    std::set<std::pair<int, int>> passes;
    // Written by the solver through the pointer in the arguments, so the struct has to exist
    // before the call and stay in place during it.
    bool pass2Skipped = false;
    // The mask on the board after the solve, to show whether the solver put back what relaxation
    // took away.
    uint32_t maskAfter = 0;
};

// One complete solve of the zugzwang position with the two switches that decide which passes may
// follow the first: relaxation for the passes under a weakened mask, pass2 for the last one
// without heuristics.
PassRun SolveWith(uint32_t mask, bool relax, bool pass2) {
    FakeProblem problem;  // the nodes count positions only for a problem
    TestPosition pos(kZugzwangFen, 3);
    TChessboard& b = pos.Board();
    problem.Attach(b);
    Ctx(b).m_bLetRelaxHeuristics = relax;
    Ctx(b).m_bRunPass2 = pass2;
    // The bit and the mode belong together. Row E of the relaxation clears both, so a solve has to
    // start with both set.
    b.m_byOneColorPlay = mask & SH_ONECOLORPLAYPOSSIBLE ? 1 : 0;
    SetMask(b, mask);
    PassRun run;
    TMoveList keys;
    TSolveArgs args;
    args.m_pbPass2Skipped = &run.pass2Skipped;
    g_Passes.clear();
    // Installed just around the solve and removed right after it, so that positions counted by
    // later tests do not end up in the set.
    g_pfnPositionCountedHook.store(&NotePass);
    // Three half-moves are a mate in two: White, Black, White.
    SolveSingleThread(b, 3, keys, args);
    g_pfnPositionCountedHook.store(nullptr);
    for (const TMove& m : keys.m_vMoves) run.keys.push_back(MoveText(m));
    run.passes = g_Passes;
    run.maskAfter = b.m_nHeuristics;
    Detach(b);
    return run;
}

TEST(SolvePasses, AMateMissedUnderHeuristicsIsFoundByALaterPass) {
    const std::vector<std::string> plain = SolveWith(0, true, true).keys;
    // Fatal, because the cases below compare their keys with this list and would be meaningless if
    // the plain solve were wrong.
    ASSERT_EQ(plain, std::vector<std::string>{"h4g3"});

    // With relaxation and pass 2 both off, only the pass under the full mask can run. The mate has
    // to be missed here, or the later cases would not show that a later pass found it.
    const PassRun only = SolveWith(SH_ONECOLORPLAYPOSSIBLE, false, false);
    EXPECT_TRUE(only.keys.empty()) << "the fixture: the heuristic hides the mate";
    EXPECT_TRUE(only.pass2Skipped);

    // The mask has a single bit, so the first relaxation step already empties it. No weakened pass
    // comes between, and the key has to come from pass 2.
    const PassRun toPass2 = SolveWith(SH_ONECOLORPLAYPOSSIBLE, true, true);
    EXPECT_EQ(toPass2.keys, plain);
    EXPECT_TRUE(toPass2.passes.count({2, 0})) << "the last pass runs without heuristics";
    EXPECT_EQ(toPass2.maskAfter, uint32_t(SH_ONECOLORPLAYPOSSIBLE)) << "the problem's mask comes back";

    // The total is shared by the whole process and other solves may have raised it, so only the
    // difference is compared.
    const int64_t proofsBefore = g_KeyProofTotals.m_llProofs.load();
    // The second bit makes the difference to the case above: E gives up the one-colour play,
    // SH_AREKINGSNEAR stays, and a pass under that remaining mask can already find the key.
    const PassRun inPass1b = SolveWith(SH_ONECOLORPLAYPOSSIBLE | SH_AREKINGSNEAR, true, true);
    EXPECT_EQ(inPass1b.keys, plain);
    EXPECT_EQ(g_KeyProofTotals.m_llProofs.load(), proofsBefore + 1) << "the key of a pass under heuristics is proven";
    EXPECT_TRUE(inPass1b.passes.count({1, 2})) << "pass 1b found it";
    EXPECT_FALSE(inPass1b.passes.count({2, 0})) << "one solution: no pass after the key";

    // Relaxation is allowed but has nothing to offer, since its one step empties the mask, and the
    // pass without heuristics is forbidden. The empty key list is therefore unproven, and the flag
    // has to say so.
    const PassRun noPass2 = SolveWith(SH_ONECOLORPLAYPOSSIBLE, true, false);
    EXPECT_TRUE(noPass2.keys.empty());
    EXPECT_TRUE(noPass2.pass2Skipped) << "the result tells that pass 2 was left out";
}

// Solves `count` seeded random positions (White mates within `plies` or
// not), each under the next of `masks`, asking for all solutions, and
// compares the keys with the brute-force oracle. With a problem its
// register is attached, emptied before each position. Returns the mates.
int CompareKeysWithOracle(uint32_t seed, uint16_t plies, const std::vector<uint32_t>& masks, int count,
                          FakeProblem* problem) {
    std::mt19937 rng(seed);
    int checked = 0, mates = 0;
    // A draw may yield no usable position, so the loop allows 40 draws for each one wanted, for
    // example 16000 for 400. The bound keeps it from running on without end, and the check after
    // the loop fails if it was reached too early.
    for (int n = 0; n < 40 * count && checked < count; ++n) {
        TestPosition pos;
        if (!pos.Randomize(rng, 3, plies)) continue;
        TChessboard& b = pos.Board();
        // The reference is computed before the mask is set and a register attached, so neither can
        // influence it.
        std::vector<std::string> oracle = OracleKeys(b, plies);
        std::sort(oracle.begin(), oracle.end());
        mates += !oracle.empty();
        if (problem != nullptr) {
            // One register serves all positions of the run. Emptying it means that the entries
            // found during a solve come from that solve's own passes, which is what the comparison
            // is about.
            problem->m_pRegister->Clear(0, false);
            problem->Attach(b);
            b.m_shPliesTotal = 11;  // a search of more than 9 half-moves stores
        }
        // Indexed by the positions checked, not by the draws, so rejected draws do not disturb the
        // rotation: three masks over 400 positions get 134, 133 and 133.
        const uint32_t mask = masks[checked % masks.size()];
        SetMask(b, mask);
        b.m_byOneColorPlay = mask & SH_ONECOLORPLAYPOSSIBLE ? 1 : 0;
        TMoveList keys;
        TSolveArgs args;
        // The oracle lists every key, so the solver must not stop at the first one; otherwise a
        // position with two keys would count as a difference.
        args.m_bySolveMode = 2;
        SolveSingleThread(b, plies, keys, args);
        Detach(b);
        std::vector<std::string> found;
        for (const TMove& m : keys.m_vMoves) found.push_back(MoveText(m));
        // Both lists are sorted, because the order in which keys are found is not part of the
        // comparison.
        std::sort(found.begin(), found.end());
        // The position and the mask are printed on failure, since together with the number of
        // half-moves they are what is needed to repeat one case by hand.
        EXPECT_EQ(found, oracle) << pos.Fen() << " mask " << std::hex << mask;
        ++checked;
    }
    EXPECT_EQ(checked, count);
    return mates;
}

// Brute-force differential: with pass 2 allowed, every heuristic mask ends
// with exactly the keys of the oracle.
TEST(SolvePasses, HeuristicsNeverChangeTheKeys) {
    // The fixed seed gives the same sequence of random numbers in each run, so a failure can be
    // repeated. The three masks are used in turn.
    const int mates = CompareKeysWithOracle(
        2501, 3,
        {SH_ONECOLORPLAYPOSSIBLE | SH_KEYLINE,
         SH_SWEEPINGWHITEROOK | SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED | SH_DONTRECEDEBLACKKING,
         SH_DONTLOSEANYFIGURES | SH_SAVEQUEENROOK | SH_AREKINGSNEAR | SH_3MOVESTOMATE},
        400, nullptr);
    // Without some mates in the sample, the comparison could pass on empty lists alone and would
    // prove nothing about lost keys.
    EXPECT_GT(mates, 5);
}

// The same with the problem's register and searches deep enough to store:
// what a pass under heuristics leaves in the register never takes a key
// away from a later pass.
TEST(SolvePasses, RegisterEntriesOfHeuristicPassesKeepTheKeys) {
    FakeProblem problem;
    // Has to come before the comparison, which clears the problem's register before each position.
    problem.EnableRegister();
    // Five half-moves are a mate in three. The two masks alternate, so each is used for 150 of the
    // 300 positions.
    const int mates = CompareKeysWithOracle(
        2502, 5,
        {SH_ONECOLORPLAYPOSSIBLE | SH_AREKINGSNEAR,
         SH_SWEEPINGWHITEROOK | SH_ASSERTBLACKKINGSURROUNDED | SH_DONTRECEDEBLACKKING | SH_DONTLOSEANYFIGURES},
        300, &problem);
    EXPECT_GT(mates, 10);
}

}  // namespace
