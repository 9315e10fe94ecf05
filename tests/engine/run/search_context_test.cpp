// The search context: defaults and reset, the checked child slot, clones
// and the moves-log ownership.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/run/search_context.h"
#include "engine/support/test_boards.h"
#include "engine/bookkeeping/make_move.h"

// The true argument gives the board a context of its own, and that context points back at the
// board twice, as owner and as the root of the line. Tests that need other settings start from
// these values.
TEST(SearchContext, DefaultsAfterConstruction) {
    TChessboard board(true);
    TSearchContext& c = *board.m_pSearchContext;
    EXPECT_EQ(c.m_pOwnerBoard, &board);
    EXPECT_EQ(c.m_pLineRootBoard, &board);
    EXPECT_EQ(c.m_shAdditionalMovesPly, -1);
    EXPECT_TRUE(c.m_bMovesLogEnabled);
    EXPECT_TRUE(c.m_bHeuristicsFallback);
    EXPECT_TRUE(c.m_bApplyDLFUDynamically);
    EXPECT_EQ(c.m_byMaxThreadsPerSplit, 1);
    EXPECT_EQ(c.m_shWorkerId, 0);
    // 0xFF marks an entry without a move index. Checking entry 599 as well as entry 0 shows that
    // the fill reaches the highest half-move count that can still have a child slot.
    EXPECT_EQ(c.m_aPlyMoveIndex[0], 0xFF);
    EXPECT_EQ(c.m_aPlyMoveIndex2[599], 0xFF);
    EXPECT_EQ(c.m_apPlyMoves[10], nullptr);
    EXPECT_NE(c.m_pPlyStack, nullptr);
    EXPECT_EQ(board.m_shBoardFlags, BF_CONSTRUCTED);
    EXPECT_EQ(board.m_byPass, 1);
    EXPECT_EQ(board.m_byWhiteKingFile, 0xFF);
    EXPECT_EQ(board.m_aDLFUBoardSquares[7], 0xFF);
    // The board is passed rather than the context, so the call can also null the board's pointer.
    // The second call then starts from that null.
    FreeSearchContext(board);
    EXPECT_EQ(board.m_pSearchContext, nullptr);
    FreeSearchContext(board);  // twice is harmless
}

namespace {

// The node bookkeeping the search passes between a node and its caller:
// set to something else, then reset (and copied by a clone).
void SetNodeBookkeeping(TSearchContext& c) {
    // Each value here differs from the one a reset leaves, so a field that a reset or a clone
    // passes over shows up in the checks.
    c.m_bPromotedPieceCaptured = true;
    c.m_LastMateMove = TMove{8, 48, 0, 0};
    c.m_nMateMove = TMove{0, 56, 0, 0};
    c.m_bQuickerMateByRegister = true;
    c.m_shQuickerMateExtraMoves = 2;
    c.m_shQuickerMateSkippedMoves = 3;
    c.m_shQuickerMateRootPlies = 21;
    c.m_byTriangleQueenSquare = 27;
    c.m_bZugzwangTrianglePatternSet = true;
    c.m_bDLFUJustRelaxed = true;
    c.m_byDontLetKingMoveRuns = 1;
    // This flag starts out true, so false is the changed value here.
    c.m_bApplyDLFUDynamically = false;
}

// Mirrors SetNodeBookkeeping value by value. A field added there needs a line here for the clone
// test and one in the reset test.
void ExpectNodeBookkeepingSet(const TSearchContext& c) {
    EXPECT_TRUE(c.m_bPromotedPieceCaptured);
    EXPECT_EQ(c.m_LastMateMove.AsUInt32(), (TMove{8, 48, 0, 0}).AsUInt32());
    EXPECT_EQ(c.m_nMateMove.AsUInt32(), (TMove{0, 56, 0, 0}).AsUInt32());
    EXPECT_TRUE(c.m_bQuickerMateByRegister);
    EXPECT_EQ(c.m_shQuickerMateExtraMoves, 2);
    EXPECT_EQ(c.m_shQuickerMateSkippedMoves, 3);
    EXPECT_EQ(c.m_shQuickerMateRootPlies, 21);
    EXPECT_EQ(c.m_byTriangleQueenSquare, 27);
    EXPECT_TRUE(c.m_bZugzwangTrianglePatternSet);
    EXPECT_TRUE(c.m_bDLFUJustRelaxed);
    EXPECT_EQ(c.m_byDontLetKingMoveRuns, 1);
    EXPECT_FALSE(c.m_bApplyDLFUDynamically);
}

}  // namespace

// The argument of ResetPositionData decides only about the two board pointers in this test: true
// keeps them, false clears them.
TEST(SearchContext, ResetKeepsOrClearsTheBoards) {
    TChessboard board(true);
    TSearchContext& c = *board.m_pSearchContext;
    c.m_byQuickerMateNesting = 3;
    c.m_shAdditionalMovesPly = 7;
    // The doubtful reason is not part of the reset, so -5 has to come through it unchanged.
    c.m_nDoubtfulReason = -5;
    c.m_aPlyMoveIndex[4] = 2;
    SetNodeBookkeeping(c);
    c.ResetPositionData(true);
    EXPECT_EQ(c.m_byQuickerMateNesting, 0);
    EXPECT_EQ(c.m_shAdditionalMovesPly, -1);
    EXPECT_EQ(c.m_aPlyMoveIndex[4], 0xFF);
    EXPECT_FALSE(c.m_bPromotedPieceCaptured);
    EXPECT_EQ(c.m_LastMateMove.AsUInt32(), 0u);
    EXPECT_EQ(c.m_nMateMove.AsUInt32(), 0u);
    EXPECT_FALSE(c.m_bQuickerMateByRegister);
    EXPECT_EQ(c.m_shQuickerMateExtraMoves, 0);
    EXPECT_EQ(c.m_shQuickerMateSkippedMoves, 0);
    EXPECT_EQ(c.m_shQuickerMateRootPlies, 0);
    EXPECT_EQ(c.m_byTriangleQueenSquare, 0xFF) << "no queen square: negative as a signed byte";
    EXPECT_FALSE(c.m_bZugzwangTrianglePatternSet);
    EXPECT_FALSE(c.m_bDLFUJustRelaxed);
    EXPECT_EQ(c.m_byDontLetKingMoveRuns, 0);
    EXPECT_TRUE(c.m_bApplyDLFUDynamically);
    EXPECT_EQ(c.m_nDoubtfulReason, -5);
    EXPECT_EQ(c.m_pOwnerBoard, &board);
    // The board still holds its context after this call, so FreeSearchContext below works on a
    // context whose owner pointer is already null.
    c.ResetPositionData(false);
    EXPECT_EQ(c.m_pOwnerBoard, nullptr);
    EXPECT_EQ(c.m_pLineRootBoard, nullptr);
    FreeSearchContext(board);
}

// No child slot for a position without half-moves left or beyond the 600
// slots: the make-move is then simply not made.
TEST(SearchContext, ChildSlotIsChecked) {
    TestBoard t("4k3/8/8/8/8/8/8/4K3 w", 1);
    const struct {
        uint16_t pliesLeft;
        // The slot index is the parent's own half-move count, so 599 is the last valid one and 600
        // is one past the end. 65535 is what a uint16_t count becomes when 0 is decremented. A
        // count of 0 is refused although slot 0 exists, because the child would have no half-move
        // to use up.
        bool ok;
    } cases[] = {{0, false}, {1, true}, {598, true}, {599, true}, {600, false}, {65535, false}};
    for (const auto& c : cases) {
        t.board.m_shPliesLeft = c.pliesLeft;
        TChessboard* child = PrepareChild(t.board);
        EXPECT_EQ(child != nullptr, c.ok) << c.pliesLeft;
        if (child) {
            EXPECT_EQ(child, &t.board.m_pSearchContext->m_pPlyStack[c.pliesLeft]);
            EXPECT_EQ(child->m_pParent, &t.board);
            EXPECT_EQ(std::memcmp(child->m_aBoard, t.board.m_aBoard, 64), 0);
        }
    }
    // A count of 5 is within range, so the refusal comes from the board itself, which was built
    // without the true argument.
    TChessboard lone;
    lone.m_shPliesLeft = 5;
    EXPECT_EQ(PrepareChild(lone), nullptr);

    // A whole line from 599 half-moves down to 0 stays inside the stack.
    t.board.m_shPliesLeft = 599;
    TChessboard* p = &t.board;
    int made = 0;
    // Each made move lowers the count by one, so the line uses slots 599, 598 and so on down to 1.
    // The board with 0 left gets no child, which ends the loop after 599 moves.
    while (TChessboard* c = PrepareChild(*p)) {
        if (p->IsWhiteToMove()) MakeNullMove(*c);
        else {
            // Black's pass is written as a king move from its square to the same square. With both
            // sides passing, the position stays the same and only the half-move count can end the
            // line.
            TMove pass{p->BlackKingSquare(), p->BlackKingSquare(), 0, 0};
            MakeBlackMove(*c, pass, true);
        }
        p = c;
        ++made;
    }
    EXPECT_EQ(made, 599);
    EXPECT_EQ(p->m_shPliesLeft, 0);
}

TEST(SearchContext, CappedCopyOnlyCutsBelowTheBoardsOwnDepth) {
    // A capped copy sits in the board's child slot and its children in the
    // slots below its cap: a cap at or above the board's own half-moves
    // would make the copy its own parent (a line walk then never ends) or
    // overwrite the line above it.
    TestBoard t("4k3/8/8/8/8/8/8/R3K3 w", 7);
    TChessboard parent;
    const struct {
        uint16_t left, cap;
        bool made;
    } cases[] = {{7, 5, true}, {7, 6, true}, {7, 7, false}, {5, 5, false}, {4, 5, false}, {6, 1, true}, {1, 0, true}};
    for (const auto& c : cases) {
        t.board.m_shPliesLeft = c.left;
        for (TChessboard* given : {static_cast<TChessboard*>(nullptr), &parent}) {
            TChessboard* copy = given ? PrepareCappedCopy(t.board, c.cap, given) : PrepareCappedCopy(t.board, c.cap);
            EXPECT_EQ(copy != nullptr, c.made) << c.left << " left, cap " << c.cap;
            if (copy == nullptr) continue;
            EXPECT_EQ(copy, &t.board.m_pSearchContext->m_pPlyStack[c.left]);
            EXPECT_EQ(copy->m_shPliesLeft, c.cap);
            // Without a given parent the copy takes the board's own parent, so it stands beside
            // the board in the line and not below it.
            EXPECT_EQ(copy->m_pParent, given ? given : t.board.m_pParent);
            EXPECT_NE(copy->m_pParent, copy);
        }
    }
}

TEST(SearchContext, CloneCopiesStackAndDoesNotOwnTheLog) {
    TChessboard board(true);
    TSearchContext& c = *board.m_pSearchContext;
    FILE* log = std::tmpfile();
    ASSERT_NE(log, nullptr);
    c.m_pMovesLog = log;
    c.m_bOwnsMovesLog = true;
    c.m_shWorkerId = 7;
    // A mark in one slot shows that the stack's contents are copied, not just a new stack
    // allocated.
    c.m_pPlyStack[3].m_shPliesLeft = 2;
    SetNodeBookkeeping(c);
    TChessboard newOwner;
    TSearchContext* clone = c.Clone(&newOwner);
    ExpectNodeBookkeepingSet(*clone);
    EXPECT_EQ(clone->m_pOwnerBoard, &newOwner);
    EXPECT_EQ(clone->m_pLineRootBoard, &newOwner);
    EXPECT_EQ(clone->m_shWorkerId, 7);
    EXPECT_EQ(clone->m_pMovesLog, log);
    EXPECT_FALSE(clone->m_bOwnsMovesLog);
    EXPECT_EQ(clone->m_pPlyStack[3].m_shPliesLeft, 2);
    // The copied boards must be pointed at the clone. Copied as they are, they would still lead to
    // the source's context and its state.
    EXPECT_EQ(clone->m_pPlyStack[3].m_pSearchContext, clone);
    EXPECT_NE(clone->m_pPlyStack, c.m_pPlyStack);
    delete clone;  // must not close the source's file
    EXPECT_GE(std::fputs("still open\n", log), 0);
    FreeSearchContext(board);  // closes it: the source opened it
}

TEST(SearchContext, ReleaseHookAndSchedulers) {
    // Static, so that the lambda can record the released context without capturing anything.
    static TSearchContext* released = nullptr;
    ContextReleaseHook = [](TSearchContext* c, TSearchContext*) { released = c; };
    TChessboard board(true);
    TSearchContext* c = board.m_pSearchContext;
    // The two addresses are only marks to compare. Nothing on the way, FreeSearchContext included,
    // may dereference them.
    c->m_mapSchedulers[3] = reinterpret_cast<TScheduler*>(0x30);
    c->m_mapSchedulers[7] = reinterpret_cast<TScheduler*>(0x70);
    // The lookup gives the entry with the smallest key above the argument: 2 leads to key 3, 3
    // skips its own entry and leads to 7, and above 7 there is none.
    EXPECT_EQ(c->FindScheduler(2), reinterpret_cast<TScheduler*>(0x30));
    EXPECT_EQ(c->FindScheduler(3), reinterpret_cast<TScheduler*>(0x70));
    EXPECT_EQ(c->FindScheduler(7), nullptr);
    FreeSearchContext(board);
    EXPECT_EQ(released, c);
    // The hook is global and would otherwise run for the contexts of later tests.
    ContextReleaseHook = nullptr;
}

// Called directly on a record with no half-move left, the make-moves refuse
// instead of wrapping the half-move count past the ply stack.
TEST(SearchContext, MakeMovesRefuseWithoutAHalfMoveLeft) {
    TestBoard t("4k3/8/8/8/8/8/4P3/4K3 w", 1);
    TChessboard copy = t.board;
    // One more half-move would take this count from 0 to 65535, far past the stack.
    copy.m_shPliesLeft = 0;
    TMove m{Sq("e2"), Sq("e4"), 0, 0};
    EXPECT_EQ(MakeWhiteMove(copy, m), MOVE_REFUSED);
    EXPECT_FALSE(MakeNullMove(copy));
    TMove pass{Sq("e8"), Sq("e8"), 0, 0};
    EXPECT_EQ(MakeBlackMove(copy, pass, true), MOVE_REFUSED);
    EXPECT_EQ(copy.m_shPliesLeft, 0);
    // The upper end is checked too: 600 is the first count without a slot.
    copy.m_shPliesLeft = 600;
    EXPECT_EQ(MakeWhiteMove(copy, m), MOVE_REFUSED);
}
