// The SH_DONTLETFIGUREUNBLOCK list of a position and the tests on its
// listed figures: one table or fixture per routine.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/predicates/blocked_figure_list.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/predicate_test_util.h"
#include "engine/heuristics/special_heuristics.h"

namespace {

// The same installation is tried in pass 2, where it must leave no trace, and then in pass 1,
// where it must take effect.
TEST(BlockedFigureList, SetInstallsTheListButNotInLaterPasses) {
    TestBoard t("rn2k3/p7/8/8/8/8/8/4K3 b");
    t.board.m_byPass = 2;
    // The snapshot is taken after the pass number is set, so that change does not show up as a
    // difference.
    const TChessboard before = t.board;
    ListFigures(t.board, {"a8"});
    // This compares the bytes of the board object alone. The search context is reached through a
    // pointer, so its count needs the separate check that follows.
    EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0);
    EXPECT_EQ(t.board.m_pSearchContext->m_byDLFUCount, 0);

    t.board.m_byPass = 1;
    ListFigures(t.board, {"a8", "b8"});
    EXPECT_TRUE(t.board.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK);
    // The index is the position in the order given: a8 is 0 and b8 is 1. A square that is not
    // listed gives NO_SQUARE.
    EXPECT_EQ(FindDontLetFigureUnblockIndex(t.board, Sq("b8")), 1);
    EXPECT_EQ(FindDontLetFigureUnblockIndex(t.board, Sq("c8")), NO_SQUARE);
    // The stored parameters have to agree with a fresh computation once the list is installed, or
    // they would describe the board before it.
    EXPECT_EQ(t.board.m_nHeurParams, ComputeHeurParams(t.board));
    EXPECT_EQ(t.board.m_pSearchContext->m_byDLFUMinorCount, 1) << "the knight on b8";
}

TEST(BlockedFigureList, PredefinedSquaresAreMergedOnce) {
    TestBoard t("rnbqkbnr/pppppppp/8/8/8/8/8/4K3 b");
    TSearchContext& c = *t.board.m_pSearchContext;
    c.m_PredefinedDLFUSquares.AddUnique(Sq("a8"));
    c.m_PredefinedDLFUSquares.AddUnique(Sq("h8"));
    ListFigures(t.board, {"a8"});
    // One square given and two predefined make two entries, not three, since a8 is in both groups.
    EXPECT_EQ(c.m_byDLFUCount, 2);
    EXPECT_EQ(t.board.m_aDLFUBoardSquares[1], Sq("h8"));
    // All eight slots are scanned, not just the two in use, so a stray a8 in an unused slot would
    // fail as well.
    EXPECT_EQ(std::count(t.board.m_aDLFUBoardSquares, t.board.m_aDLFUBoardSquares + 8, Sq("a8")), 1);
    EXPECT_EQ(c.m_aDLFUOriginSquares[1], Sq("h8")) << "at the root the origin is the square";

    // A second installation replaces the first one. The eight squares fill every slot, so h8,
    // which was in slot 1 a moment ago, must be gone.
    ListFigures(t.board, {"a8", "b8", "c8", "d8", "f8", "g8", "a7", "b7"});
    EXPECT_EQ(c.m_byDLFUCount, 8) << "a full list takes no predefined square";
    EXPECT_EQ(FindDontLetFigureUnblockIndex(t.board, Sq("h8")), NO_SQUARE);
}

TEST(BlockedFigureList, OriginsFollowTheLine) {
    TestBoard t("4k3/8/8/3p4/8/8/4P3/4K3 w");
    // Play hands back the board after the move, and each later move starts from that result. The
    // root board stays as it was and is needed again below, and the assertions stop the test
    // before a null pointer is used.
    TChessboard* p = Play(t.board, "e2-e4");
    ASSERT_NE(p, nullptr);
    p = Play(*p, "Ke8-e7");
    ASSERT_NE(p, nullptr);
    p = Play(*p, "e4:d5");
    ASSERT_NE(p, nullptr);
    TSearchContext& c = *p->m_pSearchContext;
    // The flag is set by hand while d5 holds a white pawn, so recomputing it for a black pawn
    // would clear it and be noticed.
    c.m_bDLFUListHasPawn = true;
    c.m_PredefinedDLFUSquares.AddUnique(Sq("d5"));
    RebuildDontLetFigureUnblockList(*p);
    EXPECT_EQ(c.m_byDLFUCount, 1);
    // The man on d5 came from e4 and before that from e2, so the origin goes back through both
    // moves.
    EXPECT_EQ(c.m_aDLFUOriginSquares[0], Sq("e2"));
    EXPECT_FALSE(c.m_bDLFUListAtRoot);
    EXPECT_EQ(c.m_shDLFUListPly, int16_t(p->m_shPliesLeft));
    EXPECT_TRUE(c.m_bDLFUListHasPawn) << "a rebuild away from the root leaves the pawn flag";
    c.m_bDLFUListHasPawn = false;
    // The boards of the line share one context, so this rebuild overwrites what the deeper one
    // stored. It must run second, because the last check looks for the e2 origin left by the
    // first.
    RebuildDontLetFigureUnblockList(t.board);
    EXPECT_TRUE(c.m_bDLFUListAtRoot);
    EXPECT_TRUE(c.m_bDLFUListHasPawn) << "at the root d5 holds a black pawn";
    EXPECT_EQ(c.m_aDLFUOriginSquares[0], Sq("e2")) << "origins are not recomputed at the root";
}

TEST(BlockedFigureList, UnlistedFiguresOneRookByTheKing) {
    struct Case {
        const char* fen;
        bool expected;
    };
    // Only a8 is listed, so the king is always left over. In the second row the f8 rook beside e8
    // is the one extra man; in the last row the bishop on a1 makes a second and spoils the answer.
    const Case cases[] = {
        {"n3k3/8/8/8/8/8/8/4K3 b", false},      // every figure listed: the counts differ by one
        {"n3kr2/8/8/8/8/8/8/4K3 b", true},      // one rook next to the king
        {"n3k2r/8/8/8/8/8/8/4K3 b", false},     // the rook too far
        {"n3kb2/8/8/8/8/8/8/4K3 b", false},     // not a rook
        {"n3kr2/8/8/8/8/8/8/b3K3 b", false},    // two unlisted figures
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        ListFigures(t.board, {"a8"});
        EXPECT_EQ(AreUnlistedBlackFiguresOneRookByKing(t.board), c.expected) << c.fen;
    }
}

TEST(ListedFigures, LastMoveAndHits) {
    TestBoard t("r3k3/8/8/8/8/8/8/4K3 b");
    ListFigures(t.board, {"a8"});
    TChessboard* p = Play(t.board, "Ra8-a5");
    ASSERT_NE(p, nullptr);
    p->m_aDLFUBoardSquares[0] = Sq("a5");  // the copy follows its figure
    EXPECT_TRUE(IsLastMoveToListedSquare(*p));
    // The rook now on a5 reaches h5 along the empty fifth rank, while b6 lies on neither of its
    // lines.
    EXPECT_TRUE(IsSquareHitFromListedSquare(*p, Sq("h5")));
    EXPECT_FALSE(IsSquareHitFromListedSquare(*p, Sq("b6")));
    EXPECT_FALSE(IsSquareHitFromListedSquare(*p, Sq("a5"))) << "its own square";
    // Only the heuristic's bit is cleared and the copied squares stay, which separates the tests
    // that ask the mask from the one that reads the copy.
    p->m_nHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
    EXPECT_FALSE(IsLastMoveToListedSquare(*p));
    EXPECT_TRUE(IsSquareHitFromListedSquare(*p, Sq("h5"))) << "answers from the copy whatever the mask";
    EXPECT_FALSE(CanBlackPawnPushUnblockListedFigure(*p));

    // A listed man pinned to its king hits nothing off the pin line.
    TestBoard pinned("4k3/4n3/8/8/8/8/8/4RK2 b");
    // The knight on e7 shields e8 from the rook on e1. The jump to d5 would leave the e-file, so
    // it does not count as a hit.
    ListFigures(pinned.board, {"e7"});
    EXPECT_FALSE(IsSquareHitFromListedSquare(pinned.board, Sq("d5")));
}

struct LeaveCase {
    const char* name;
    const char* fen;
    std::vector<const char*> listed;
    bool perBoard;
    // The first is the slot of the figure asked about, the second the slot whose square is its
    // other target. Slot 5 of a two-entry list is empty and gives false.
    uint8_t i, j;
    bool expected;
};

// The per-board rows turn on b7. From a8 toward h8 the rook can reach b8 but is stopped by its
// bishop on c8, so with the qualifier it also needs b7 to slip aside; without it the step to b8 is
// enough.
TEST(ListedFigures, CanListedFigureLeave) {
    // The first target is the last move's from-square: a1 on these boards.
    const LeaveCase cases[] = {
        {"a free slot", "r3k2n/p7/8/8/8/8/8/4K3 b", {"a8", "h8"}, false, 5, 1, false},
        {"blocked toward a1, free toward h8", "r3k2n/p7/8/8/8/8/8/4K3 b", {"a8", "h8"}, false, 0, 1, true},
        {"blocked both ways", "rn2k2n/p7/8/8/8/8/8/4K3 b", {"a8", "h8"}, false, 0, 1, false},
        {"per board: more than one step needed, slips aside on b7", "r1b1k2n/p7/8/8/8/8/8/4K3 b", {"a8", "h8"}, true, 0, 1, true},
        {"per board: b7 taken too", "r1b1k2n/pp6/8/8/8/8/8/4K3 b", {"a8", "h8"}, true, 0, 1, false},
        {"without the qualifier one step is enough", "r1b1k2n/pp6/8/8/8/8/8/4K3 b", {"a8", "h8"}, false, 0, 1, true},
        {"frozen knight", "4k3/8/8/4n3/8/8/8/4RK2 b", {"e5", "d3"}, false, 0, 1, false},
        {"the same knight free", "4k3/8/8/4n3/8/8/8/5K1R b", {"e5", "d3"}, false, 0, 1, true},
        {"the second target is the figure's own square", "r3k3/p7/8/8/8/8/8/4K3 b", {"a8"}, false, 0, 0, false},
    };
    for (const LeaveCase& c : cases) {
        TestBoard t(c.fen);
        uint8_t s[8], n = 0;
        for (const char* q : c.listed) s[n++] = Sq(q);
        SetDontLetFigureUnblockSquares(t.board, n, s);
        // The qualifier lives in the search context, not in the list, so it is set for each row
        // separately.
        t.board.m_pSearchContext->m_bDLFUPerBoard = c.perBoard;
        EXPECT_EQ(Unchanged(t.board, [&] { return CanListedFigureLeave(t.board, c.i, c.j); }), c.expected) << c.name;
    }
}

TEST(ListedFigures, CanListedFigureSlipAside) {
    struct Case {
        const char* name;
        const char* fen;
        const char* w;
        const char* b;
        uint8_t code;
        // The step has to lead from the first square to the second: a8 to b7 is 1, -1 and a8 to b6
        // is 1, -2. The table states it and nothing here derives it.
        int df, dr;
        bool expected;
    };
    // A bishop going from a8 to b7 could turn off there to a6 or c8, so it takes black men on both
    // to hold it. A rook going to b8 has only b7 to turn to, as the board ends above.
    const Case cases[] = {
        {"bishop: the cross diagonal is free", "b3k3/8/8/8/8/8/8/4K3 b", "a8", "b7", BLACK_BISHOP, 1, -1, true},
        {"bishop: both cross squares black", "b1n1k3/8/p7/8/8/8/8/4K3 b", "a8", "b7", BLACK_BISHOP, 1, -1, false},
        {"rook along the rank: the square below", "r3k3/8/8/8/8/8/8/4K3 b", "a8", "b8", BLACK_ROOK, 1, 0, true},
        {"rook along the rank: below taken", "r3k3/1p6/8/8/8/8/8/4K3 b", "a8", "b8", BLACK_ROOK, 1, 0, false},
        {"rook along the file: the side squares", "r3k3/8/8/8/8/8/8/4K3 b", "a8", "a7", BLACK_ROOK, 0, -1, true},
        {"queen: a neighbour two steps off", "q3k3/8/8/8/8/8/8/4K3 b", "a8", "b7", BLACK_QUEEN, 1, -1, true},
        {"a knight never slips", "n3k3/8/8/8/8/8/8/4K3 b", "a8", "b6", BLACK_KNIGHT, 1, -2, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(CanListedFigureSlipAside(t.board, Sq(c.w), Sq(c.b), c.code, int8_t(c.df), int8_t(c.dr)), c.expected)
            << c.name;
    }
}

}  // namespace
