// Moves onto a square, pawn walks, the kept-blocked square list and White's
// safe checks: the edge cases, one table per routine.
#include <gtest/gtest.h>

#include <string>

#include "engine/predicates/black_guards.h"
#include "engine/predicates/blocked_figure_list.h"
#include "engine/predicates/king_zone_reach.h"
#include "engine/predicates/moves_to_square.h"
#include "engine/predicates/reach_lists.h"
#include "engine/predicates/safe_white_checks.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/predicates/white_promotion_paths.h"
#include "engine/support/predicate_test_util.h"

namespace {

// The expected text lists the moves in the form MovesAsText writes them, sorted and separated by
// single spaces, so a row does not depend on the order of generation. An empty string means that
// no move may be listed.
struct ListCase {
    const char* name;
    const char* fen;
    const char* square;
    const char* expected;  // sorted move texts
};

TEST(MovesToSquare, BlackMovesAndCaptures) {
    // This generator respects checks but not pins: Re6 is listed for a6 although leaving the
    // e-file exposes the king to Re1. A caller that needs legal moves must still test them. In
    // single check a piece other than the king may only go where it stops the check, as h2-e2 does
    // between e8 and e1.
    const ListCase moves[] = {
        {"double check: only the king's step", "4k3/8/8/1B6/8/8/8/K3R3 b", "f8", "e8-f8"},
        {"double check: nothing else", "4k3/8/1r6/1B6/8/8/8/K3R3 b", "d6", ""},
        {"a pawn taking onto the first rank: four promotions", "4k3/8/8/8/8/8/1p6/R3K3 b", "a1",
         "b2-a1B b2-a1N b2-a1Q b2-a1R"},
        {"a push onto the first rank: four promotions", "4k3/8/8/8/8/8/1p6/4K3 b", "b1", "b2-b1B b2-b1N b2-b1Q b2-b1R"},
        {"a pinned rook is listed (no pin test)", "4k3/8/4r3/8/8/8/8/K3R3 b", "a6", "e6-a6"},
        {"single check: a block between king and checker", "4k3/8/8/8/8/8/7r/1K2R3 b", "e2", "h2-e2"},
        {"single check: elsewhere only the king", "4k3/8/8/8/8/8/7r/1K2R3 b", "f8", "e8-f8"},
        {"the double step over an empty square", "4k3/3p4/8/8/8/8/8/K7 b", "d5", "d7-d5"},
        {"en passant onto the crossed square", "4k3/8/8/8/3pPp2/8/8/K7 b - e3", "e3", "d4-e3 f4-e3"},
    };
    for (const ListCase& c : moves) {
        TestBoard t(c.fen);
        TMove out[64];
        const uint8_t n = Unchanged(t.board, [&] { return GenerateBlackMovesToSquare(t.board, Sq(c.square), out); });
        EXPECT_EQ(MovesAsText(out, n), c.expected) << c.name;
    }
    // Unlike the generator above, the capture list does test pins: Re6 may take on e1, along the
    // pinning file, but not on a6. A capture that promotes appears once, as a knight, so the count
    // is one per capturing pawn and not four. In double check even taking a checker fails, because
    // the other one still attacks the king.
    const ListCase captures[] = {
        {"double check: not even of a checker", "4k3/8/1r6/1B6/8/8/8/K3R3 b", "b5", ""},
        {"a pawn taking onto the first rank: once, as a knight", "4k3/8/8/8/8/8/1p6/R3K3 b", "a1", "b2-a1N"},
        {"a pinned rook may not leave the file", "4k3/8/N3r3/8/8/8/8/4R2K b", "a6", ""},
        {"a pinned rook takes along the file", "4k3/8/4r3/8/8/8/8/4R2K b", "e1", "e6-e1"},
        {"in check only the checker", "4k2r/8/8/8/8/8/8/K3R2N b", "h1", ""},
    };
    for (const ListCase& c : captures) {
        TestBoard t(c.fen);
        TMove out[64];
        const uint8_t n = Unchanged(t.board, [&] { return ListBlackCapturesOfSquare(t.board, Sq(c.square), out); });
        EXPECT_EQ(MovesAsText(out, n), c.expected) << c.name;
    }
}

TEST(MovesToSquare, WhiteMoves) {
    // In the en-passant row with the rank pin, e5xd6 removes both the e5 and the d5 pawn from the
    // fifth rank, so the rook on h5 would attack the king on a5. In the last row d1 is empty and
    // next to the king, but the rook on a1 attacks through c1 once the king has left it, so the
    // attack test must not let the king shield the square behind itself.
    const ListCase cases[] = {
        {"double check: the king's step to an unattacked square", "K3r3/8/8/3b4/8/8/8/7k w", "a7", "a8-a7"},
        {"double check: no block", "K3r3/8/8/3b4/8/7k/8/2R5 w", "c8", ""},
        {"single check by a rook on the first rank: the blocks", "8/8/8/8/8/8/2N2P2/K5rk w", "e1", "c2-e1"},
        {"single check: a target elsewhere gets no block", "8/8/8/8/8/8/2N2P2/K5rk w", "e3", ""},
        {"the checker's square: every capture", "8/8/8/8/8/8/4N3/K5rk w", "g1", "e2-g1"},
        {"en passant along a rank pin is refused", "8/8/8/K2pP2r/8/8/8/7k w - d6", "d6", ""},
        {"en passant without the pin", "8/8/8/3pP3/8/8/8/K6k w - d6", "d6", "e5-d6"},
        {"a pinned bishop moves along its diagonal", "7k/8/5b2/8/3B4/8/8/K7 w", "e5", "d4-e5"},
        {"a pinned knight never moves", "7k/6b1/8/8/3N4/8/8/K7 w", "f5", ""},
        {"a push to the last rank: four moves", "7k/1P6/8/8/8/8/8/K7 w", "b8", "b7-b8B b7-b8N b7-b8Q b7-b8R"},
        {"a square covered behind the king is not offered", "8/8/8/8/8/8/8/r1K4k w", "d1", ""},
    };
    for (const ListCase& c : cases) {
        TestBoard t(c.fen);
        TMove out[64];
        const uint8_t n = Unchanged(t.board, [&] { return GenerateWhiteMovesToSquare(t.board, Sq(c.square), out); });
        EXPECT_EQ(MovesAsText(out, n), c.expected) << c.name;
    }
}

TEST(PawnWalks, BlackPawnReachingASquare) {
    struct Case {
        const char* name;
        const char* fen;
        const char* pawn;
        const char* target;
        bool expected;
    };
    // A capture one rank down counts even when the square is empty, as with d5 to e4. Farther
    // changes of file need white men to take: d5xe4, e4xf3, then f3-f2 reaches f2, and without
    // those men the answer is false. Black men in front do not stop the walk, since they may move
    // away.
    const Case cases[] = {
        {"the pawn's own square does not count", "4k3/8/8/3p4/8/8/8/4K3 b", "d5", "d5", false},
        {"straight down", "4k3/8/8/3p4/8/8/8/4K3 b", "d5", "d2", true},
        {"through a black pawn in front", "4k3/8/8/3p4/3p4/8/8/4K3 b", "d5", "d2", true},
        {"a white man in front stops it", "4k3/8/8/3p4/3N4/8/8/4K3 b", "d5", "d2", false},
        {"a capture one rank down is always possible", "4k3/8/8/3p4/8/8/8/4K3 b", "d5", "e4", true},
        {"captures of white men to change file", "4k3/8/8/3p4/4N3/5B2/8/4K3 b", "d5", "f2", true},
        {"no white man to take: no change of file", "4k3/8/8/3p4/8/8/8/4K3 b", "d5", "f2", false},
        {"never upward", "4k3/8/8/3p4/8/8/8/4K3 b", "d5", "d6", false},
        // Capture squares of edge pawns do not wrap to the far file.
        {"an h-file pawn takes nothing on the a-file", "4k3/8/8/P6p/7N/8/8/4K3 b", "h5", "a4", false},
        {"an a-file pawn takes nothing on the h-file", "4k3/8/8/p7/N7/7B/8/4K3 b", "a5", "h2", false},
    };
    // The edge rows place white men where a wrapped capture would land. With squares numbered rank
    // by rank from a1 = 0, h5 is 39 and 39 - 7 = 32 is a5, which holds a white pawn; a walk
    // without a file check would take it and go on to a4. In the same way a5 is 32 and 32 - 9 = 23
    // is h3, where the bishop stands.
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackPawnReachSquare(t.board, F(c.target), R(c.target), Sq(c.pawn)); }),
                  c.expected)
            << c.name;
    }
}

TEST(ReachLists, NextBlackFigureAndKingZoneFigures) {
    TestBoard t("r3k3/1p6/8/3n4/8/8/8/4K2b b");
    // The value 255 serves both as the start and as the end mark. A loop over the figures passes
    // each result back in and must stop at 255, because passing that in again starts over from a1.
    EXPECT_EQ(FindNextBlackFigureSquare(t.board, 255), Sq("h1")) << "from a1 on";
    EXPECT_EQ(FindNextBlackFigureSquare(t.board, Sq("h1")), Sq("d5")) << "pawns and the king are skipped";
    EXPECT_EQ(FindNextBlackFigureSquare(t.board, Sq("d5")), Sq("a8"));
    EXPECT_EQ(FindNextBlackFigureSquare(t.board, Sq("a8")), 255) << "after the last figure";

    // The list already holds a1 when the call is made, and the expected 2 is the length of the
    // whole list afterwards, not the number of squares added: only f5 is new.
    TestBoard z("4k3/8/3P4/5N2/8/8/8/R3K3 w");
    TSmallSquareList list{};
    list.AddUnique(Sq("a1"));
    EXPECT_EQ(Unchanged(z.board, [&] { return ListWhiteFiguresReachingBlackKingZone(z.board, list); }), 2)
        << "appended to the list, a square already in it not twice, the pawn left out";
    EXPECT_TRUE(list.Contains(Sq("f5")));
    EXPECT_FALSE(list.Contains(Sq("d6")));
}

// The SH_DONTLETFIGUREUNBLOCK list: additions, refusals and origins.
TEST(KeptBlockedList, Additions) {
    TestBoard t("r3k3/n3p3/8/8/3P4/8/8/4K3 w");
    TChessboard& b = t.board;
    TSearchContext& c = *b.m_pSearchContext;
    // The return value is the index the square was stored at, and 255 stands for a refusal. After
    // a8 at 0 and e7 at 1, the loop fills indices 2 to 7 with squares 0 to 5, which makes the list
    // full at eight entries. A refused call leaves the stored entries and the count as they were.
    EXPECT_EQ(AddDontLetFigureUnblockSquare(b, Sq("a8")), 0);
    EXPECT_TRUE(b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) << "the first addition opens the list";
    EXPECT_EQ(AddDontLetFigureUnblockSquare(b, Sq("a8")), 255) << "a square already listed";
    EXPECT_EQ(AddDontLetFigureUnblockSquare(b, Sq("e7")), 1) << "at the root a pawn's square is accepted";
    for (uint8_t s = 0; s < 6; ++s) EXPECT_EQ(AddDontLetFigureUnblockSquare(b, s), s + 2);
    EXPECT_EQ(AddDontLetFigureUnblockSquare(b, Sq("a7")), 255) << "a ninth square";
    EXPECT_EQ(c.m_byDLFUCount, 8);
    EXPECT_EQ(c.m_aDLFUSquares[0], Sq("a8")) << "the stored squares stay";
    // The list is kept twice: the squares and the count in the search context, and a copy in the
    // board record, which can follow a figure as it moves. An addition has to write both at the
    // same index.
    EXPECT_EQ(b.m_aDLFUBoardSquares[1], Sq("e7"));
}

TEST(KeptBlockedList, PawnSquaresAndOriginsBelowTheRoot) {
    struct Case {
        const char* name;
        const char* line;
        const char* first;
        const char* second;
        uint8_t firstIndex, secondIndex;
        const char* origin;  // of the second square
    };
    // Below the root the entry that opened the list decides about pawns. After e7-e5 the pawn on
    // e5 is refused if the knight on a7 was listed first, but accepted as the first entry, and
    // then the knight may still join it. At the root, in the test above, a pawn was accepted after
    // a rook.
    const Case cases[] = {
        {"opened on a knight: a pawn's square is refused", "Ke1-d1 e7-e5", "a7", "e5", 0, 255, nullptr},
        {"opened on a pawn: both are accepted", "Ke1-d1 e7-e5", "e5", "a7", 0, 1, "a7"},
        {"a pawn that came from e7 by e7-e5, e5xd4", "Ke1-d2 e7-e5 Kd2-e2 e5-d4", "d4", "a8", 0, 1, "a8"},
    };
    for (const Case& c : cases) {
        TestBoard t("r3k3/n3p3/8/8/3P4/8/8/4K3 w");
        TChessboard* p = PlayLineText(t.board, c.line);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(AddDontLetFigureUnblockSquare(*p, Sq(c.first)), c.firstIndex) << c.name;
        EXPECT_EQ(AddDontLetFigureUnblockSquare(*p, Sq(c.second)), c.secondIndex) << c.name;
        if (c.origin) {
            EXPECT_EQ(t.board.m_pSearchContext->m_aDLFUOriginSquares[1], Sq(c.origin)) << c.name;
        }
    }
    TestBoard t("r3k3/n3p3/8/8/3P4/8/8/4K3 w");
    // Here the pawn itself is the first entry, so index 0 holds its origin. Going back over the
    // moves played, it came to d4 from e5 and to e5 from e7, and e7 is the square stored.
    TChessboard* p = PlayLineText(t.board, "Ke1-d2 e7-e5 Kd2-e2 e5-d4");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(AddDontLetFigureUnblockSquare(*p, Sq("d4")), 0);
    EXPECT_EQ(t.board.m_pSearchContext->m_aDLFUOriginSquares[0], Sq("e7")) << "traced back along the line";
    const uint32_t before = p->m_nHeurParams;
    // Flipping every bit plants a value that must not survive. The check below asks only that the
    // word was written again, not which value it received.
    p->m_nHeurParams = ~before;
    EXPECT_EQ(AddDontLetFigureUnblockSquareUpdatingParams(*p, Sq("a8")), 1);
    EXPECT_NE(p->m_nHeurParams, ~before) << "the parameter word is recomputed";
}

TEST(KeptBlockedList, DoesMoveUnblockListedFigure) {
    struct Case {
        const char* name;
        const char* fen;
        const char* listed;
        const char* from;
        const char* to;
        uint8_t expected;
    };
    // In these rows 2 means that a neighbour leaves and the next square in that direction is
    // empty, 1 that it leaves but the next square is held or off the board, and 0 that nothing is
    // freed. After b8-c6 the rook on a8 could go on to c8, which gives 2; a bishop on c8 makes it
    // 1. A bishop that already has two free diagonals gives 0, whichever neighbour moves.
    const Case cases[] = {
        {"a neighbour on the rook's rank leaves, beyond empty", "rn2k3/p7/8/8/8/8/8/4K3 b", "a8", "b8", "c6", 2},
        {"beyond held by a black man", "rnb1k3/p7/8/8/8/8/8/4K3 b", "a8", "b8", "c6", 1},
        {"beyond off the board", "nr2k3/1p6/8/8/8/8/8/4K3 b", "b8", "a8", "c7", 1},
        {"a bishop with two free diagonals is never freed", "4k3/8/8/3b4/2p5/8/8/4K3 b", "d5", "c4", "c3", 0},
        {"exactly two free diagonals are enough", "4k3/8/8/3b4/2p1p3/8/8/4K3 b", "d5", "c4", "c3", 0},
        {"one free diagonal: the neighbour leaving frees it", "4k3/8/2p5/3b4/2p1p3/8/8/4K3 b", "d5", "c4", "c3", 2},
        {"from a jump square of a hemmed-in knight", "n3k3/2p5/1p6/8/8/8/8/4K3 b", "a8", "c7", "c6", 2},
        {"the listed figure itself moves", "rn2k3/p7/8/8/8/8/8/4K3 b", "a8", "a8", "a8", 0},
        {"a move far away", "rn2k3/p7/8/8/8/8/8/4K3 b", "a8", "e8", "d7", 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        ASSERT_EQ(AddDontLetFigureUnblockSquare(t.board, Sq(c.listed)), 0) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesMoveUnblockListedFigure(t.board, Sq(c.from), Sq(c.to)); }),
                  c.expected)
            << c.name;
    }
}

// Per-board mode: the figure is followed to its square on this record.
TEST(KeptBlockedList, DoesMoveUnblockFollowedFigure) {
    struct Case {
        const char* name;
        const char* fen;
        const char* listed;
        const char* now;  // the record's copy of the entry
        bool perBoard;
        const char* from;
        const char* to;
        uint8_t expected;
    };
    // For a moved figure, distance from the listed square decides, counted in king steps. With c8
    // listed and the bishop now on b7, the pawn on c6 is two steps from c8: c6-c5 makes it three
    // and counts, while c6-b6 stays at two and does not. A man on d5 is already three steps away
    // and is left alone. For an unmoved bishop, per-board mode also looks two squares along the
    // diagonal, provided the square between is empty and stays so.
    const Case cases[] = {
        {"moved bishop: the man in front leaves outward", "4k3/1b6/2p5/8/8/8/8/4K3 b", "c8", "b7", true, "c6", "c5", 2},
        {"moved bishop: the man steps aside, no farther", "4k3/1b6/2p5/8/8/8/8/4K3 b", "c8", "b7", true, "c6", "b6", 0},
        {"moved bishop: three steps from the listed square", "4k3/1b6/8/3p4/8/8/8/4K3 b", "c8", "b7", true, "d5", "d4",
         0},
        {"moved rook: the man beside it leaves outward", "4k3/8/rp6/p7/8/8/8/4K3 b", "a8", "a6", true, "b6", "b5", 2},
        {"moved rook: the line to the man not clear", "4k3/8/rpp5/p7/8/8/8/4K3 b", "a8", "a6", true, "c6", "c5", 0},
        {"the same move with the list's squares", "4k3/1b6/2p5/8/8/8/8/4K3 b", "c8", "c8", false, "c6", "c5", 0},
        {"unmoved bishop two squares away, midway empty", "b3k3/8/2p5/8/8/8/8/4K3 b", "a8", "a8", true, "c6", "c5", 2},
        {"unmoved bishop: the move goes to the midway square", "b3k3/8/2p5/8/8/8/8/4K3 b", "a8", "a8", true, "c6", "b7", 0},
        {"unmoved bishop: not on its diagonal", "b3k3/8/1p6/8/8/8/8/4K3 b", "a8", "a8", true, "b6", "b5", 0},
        {"unmoved bishop two squares away without per-board mode", "b3k3/8/2p5/8/8/8/8/4K3 b", "a8", "a8", false, "c6",
         "c5", 0},
        {"a followed entry cleared is skipped", "b3k3/8/2p5/8/8/8/8/4K3 b", "a8", nullptr, true, "c6", "c5", 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        ASSERT_EQ(AddDontLetFigureUnblockSquare(t.board, Sq(c.listed)), 0) << c.name;
        // The addition above fills the board's copy with the listed square, so the overrides have
        // to come after it. Writing 255 clears the copy while the entry in the search context
        // remains, and the routine has to skip such an entry.
        t.board.m_aDLFUBoardSquares[0] = c.now ? Sq(c.now) : 255;
        t.board.m_pSearchContext->m_bDLFUPerBoard = c.perBoard;
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesMoveUnblockListedFigure(t.board, Sq(c.from), Sq(c.to)); }),
                  c.expected)
            << c.name;
    }
}

TEST(KeptBlockedList, KnightDropAndBlockingTests) {
    TestBoard t("n3k2n/8/8/8/8/8/8/n3K3 b");
    // The king on e8 is three king steps from h8, four from a8 and seven from a1. The entry e1 is
    // seven steps away too but holds the white king, so the routine must compare knights only. The
    // entries after the removed one move up, so a8 goes from index 2 to index 1.
    uint8_t list[4] = {Sq("h8"), Sq("a1"), Sq("a8"), Sq("e1")};
    uint8_t count = 4;
    RemoveFarthestKnightFromSquareList(t.board, list, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(list[0], Sq("h8"));
    EXPECT_EQ(list[1], Sq("a8")) << "the knight on a1 is the farthest from e8";

    TestBoard v("4k3/8/8/8/3rn3/3q4/8/4K3 b");
    // The mask is indexed by square and marks the men to be compared. A neighbour counts when it
    // is worth at least as much as the man asked about: the queen on d3 for the rook on d4, the
    // rook for the knight on e4. The queen has both of them beside it, and neither is worth
    // enough.
    bool mask[64] = {};
    mask[Sq("d4")] = mask[Sq("e4")] = mask[Sq("d3")] = true;
    EXPECT_TRUE(HasMarkedNeighbourOfEqualValue(v.board, Sq("d4"), mask)) << "the queen steps onto the rook's square";
    EXPECT_FALSE(HasMarkedNeighbourOfEqualValue(v.board, Sq("d3"), mask)) << "nothing worth a queen";
    EXPECT_TRUE(HasMarkedNeighbourOfEqualValue(v.board, Sq("e4"), mask)) << "a rook beside the knight";

    // From a8 a knight can jump only to b6 and c7, and a black pawn holds b6 in all three boards,
    // so c7 decides. Being empty is not enough: the rook on c1 covers it up the file, and the king
    // on e8 is two files away and cannot defend it.
    TestBoard k("n3k3/2p5/1p6/8/8/8/8/4K3 b");
    EXPECT_TRUE(HasBlackKnightNoTenableJump(k.board, F("a8"), R("a8"))) << "both jump squares held by black men";
    TestBoard free("n3k3/8/1p6/8/8/8/8/4K3 b");
    EXPECT_FALSE(HasBlackKnightNoTenableJump(free.board, F("a8"), R("a8"))) << "c7 is free and unattacked";
    TestBoard guarded("n3k3/8/1p6/8/8/8/8/2R1K3 b");
    EXPECT_TRUE(HasBlackKnightNoTenableJump(guarded.board, F("a8"), R("a8"))) << "c7 covered by the rook, no black man defends it";
}

// White's safe checks: the candidates played, the checker Black cannot take.
TEST(SafeWhiteChecks, SafeChecksListed) {
    // The square field stays empty here because the routine looks at the whole board. In the first
    // row Qg7 is a check the king simply takes; Ne6 covers g7 and so adds that move, but not g8.
    // In the last row the king steps that open the diagonal from a1 to h8 all count, and b2-c3 is
    // missing since the king would still stand on the line.
    const ListCase cases[] = {
        {"a queen next to the king uncovered is taken", "7k/8/8/8/8/8/8/K5Q1 w", "", "g1-d4 g1-h1 g1-h2"},
        {"the same queen covered by a knight", "7k/8/4N3/8/8/8/8/K5Q1 w", "", "g1-d4 g1-g7 g1-h1 g1-h2"},
        {"a double step Black takes en passant", "8/8/8/4k3/4p3/1N6/3P4/K7 w", "", ""},
        {"the same double step with no pawn beside it", "8/8/8/4k3/8/1N6/3P4/K7 w", "", "d2-d4"},
        {"a discovered check by a king step off the line", "7k/8/8/8/8/8/1K6/Q7 w", "",
         "a1-a8 a1-h1 b2-a2 b2-a3 b2-b1 b2-b3 b2-c1 b2-c2"},
    };
    for (const ListCase& c : cases) {
        TestBoard t(c.fen);
        TMove out[256];
        const uint8_t n = Unchanged(t.board, [&] { return ListSafeWhiteChecks(t.board, out); });
        EXPECT_EQ(MovesAsText(out, n), c.expected) << c.name;
    }
}

TEST(SafeWhiteChecks, RepetitionsAndTheSideToMove) {
    struct Case {
        const char* name;
        const char* line;  // played from the root
        const char* piece;
        bool expected;
    };
    // The rook's only check is Ra1-a8 (the h-file is shut by the pawn).
    const char* fen = "7k/8/8/8/8/8/7P/R1K5 w";
    // In the second row the four moves restore the starting position, so another Ra1-a8 would give
    // the position after the first half-move again, four half-moves later. In the third row the
    // rook's trip went to a2, so Ra1-a8 is new. With Black to move, the question is what White
    // could do after a pass, and a side in check has no pass.
    const Case cases[] = {
        {"the first check", "", "a1", true},
        {"a check recreating the position four half-moves back", "Ra1-a8 Kh8-h7 Ra8-a1 Kh7-h8", "a1", false},
        {"two half-moves back is no repetition", "Ra1-a2 Kh8-g8 Ra2-a1 Kg8-h8", "a1", true},
        {"Black to move: after a black pass, no repetition test", "Ra1-a8 Kh8-h7 Ra8-a1", "a1", true},
        {"Black to move in check cannot pass", "Ra1-a8", "a8", false},
    };
    for (const Case& c : cases) {
        TestBoard t(fen);
        TChessboard* p = PlayLineText(t.board, c.line);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(Unchanged(*p, [&] { return HasSafeNonRepeatingCheckOfWhitePiece(*p, Sq(c.piece)); }), c.expected)
            << c.name;
        // The rook is the one white piece that can give check in these positions, so the search
        // over all pieces must agree with the search for the rook.
        EXPECT_EQ(Unchanged(*p, [&] { return HasSafeNonRepeatingWhiteCheck(*p); }), c.expected) << c.name;
    }
}

// With the black king on e8 and a rook in its corner, the earlier position
// repeats only with the same black castling rights.
TEST(SafeWhiteChecks, RepetitionComparesBlackCastlingRights) {
    struct Case {
        const char* name;
        const char* fen;
        bool expected;
    };
    // After these four half-moves the men stand as at the start, and Ra1-a8 would check as it did
    // the first time. With a rook on h8 Black could still castle in the earlier position, but
    // Ke8-e7 has given that up, so the two positions differ although every man stands on the same
    // square.
    const char* line = "Ra1-a8 Ke8-e7 Ra8-a1 Ke7-e8";
    const Case cases[] = {
        {"no rook in the corner: the king's trip repeats", "4k3/8/8/8/8/8/7P/R1K5 w", false},
        {"the king's trip cost the h8 right: no repetition", "4k2r/8/8/8/8/8/7P/R1K5 w", true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard* p = PlayLineText(t.board, line);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(Unchanged(*p, [&] { return HasSafeNonRepeatingCheckOfWhitePiece(*p, Sq("a1")); }), c.expected)
            << c.name;
        EXPECT_EQ(Unchanged(*p, [&] { return HasSafeNonRepeatingWhiteCheck(*p); }), c.expected) << c.name;
    }
}

// Any white move, not only checks: the piece must survive on its square
// and the position must be new to the line (the uncapturable twin skips
// that test).
TEST(SafeWhiteMoves, SafetyRepetitionAndTheSideToMove) {
    struct Case {
        const char* name;
        const char* fen;
        const char* line;   // played from the root
        const char* piece;  // "" for every white piece
        bool safe;          // HasSafeNonRepeatingWhiteMove
        bool uncapturable;  // HasWhiteMoveWithUncapturablePiece (rows for every piece)
    };
    // In the boxed position the queen on b3 takes every step from the king on a1, and the knight's
    // two jumps are covered as well: f2 by the rook on f8, g3 by the queen along the third rank.
    // In the pawn rows e2-e3 always meets the queen, so everything rests on e2-e4, which fails
    // only when a pawn on d4 can take en passant.
    const Case cases[] = {
        {"a free rook", "7k/8/8/8/8/8/P7/R1K5 w", "", "a1", true, true},
        {"boxed king, both knight jumps covered", "5r1k/8/8/8/8/1q6/8/K6N w", "", "", false, false},
        {"the boxed king itself has no move", "5r1k/8/8/8/8/1q6/8/K6N w", "", "a1", false, false},
        {"the double step beside a black pawn is taken en passant", "7k/8/8/8/3p4/1q6/4P3/K7 w", "", "", false, false},
        {"without that pawn the double step is safe", "7k/8/8/8/8/1q6/4P3/K7 w", "", "e2", true, true},
        {"the rook's only move recreates the position four half-moves back", "7k/8/8/8/8/8/P7/R1K5 w",
         "Ra1-b1 Kh8-g8 Rb1-a1 Kg8-h8", "a1", false, true},
        {"Black to move: the uncapturable check after a pass", "7k/8/8/8/8/8/7P/R1K5 b", "", "", true, true},
        {"Black to move: the piece's moves after a pass", "7k/8/8/8/8/8/7P/R1K5 b", "", "h2", true, true},
        {"Black to move in check cannot pass", "R6k/8/8/8/8/8/7P/2K5 b", "", "h2", false, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard* p = PlayLineText(t.board, c.line);
        ASSERT_NE(p, nullptr) << c.name;
        // An empty piece field becomes NO_SQUARE, which asks about every white piece. Rows that
        // name a piece are compared with the one-piece routine instead of the uncapturable twin,
        // which takes no square.
        const uint8_t square = *c.piece ? Sq(c.piece) : NO_SQUARE;
        EXPECT_EQ(Unchanged(*p, [&] { return HasSafeNonRepeatingWhiteMove(*p, square, 0); }), c.safe) << c.name;
        if (*c.piece) {
            EXPECT_EQ(HasSafeNonRepeatingMoveOfWhitePiece(*p, square), c.safe) << c.name;
        } else {
            EXPECT_EQ(Unchanged(*p, [&] { return HasWhiteMoveWithUncapturablePiece(*p); }), c.uncapturable) << c.name;
        }
    }
}

TEST(SafeWhiteChecks, UncapturableCheckCounts) {
    TestBoard t("7k/8/8/8/8/8/8/K5Q1 w");
    // The three checks are the ones listed for this position in the table above: g1-d4, g1-h1 and
    // g1-h2. The counts by board and by piece agree because the queen is the only checker, and the
    // list of figures holds one entry however many checks that figure has.
    EXPECT_EQ(Unchanged(t.board, [&] { return CountWhiteChecksWithUncapturableChecker(t.board); }), 3);
    EXPECT_TRUE(HasUncapturableCheckOfWhitePiece(t.board, Sq("g1")));
    EXPECT_EQ(CountSafeChecksOfWhitePiece(t.board, Sq("g1")), 3);
    TSmallSquareList list{};
    EXPECT_EQ(ListWhiteFiguresWithUncapturableCheck(t.board, list), 1);
    EXPECT_TRUE(list.Contains(Sq("g1")));
    TestBoard none("7k/8/8/8/8/8/6q1/K5R1 w");
    EXPECT_FALSE(HasUncapturableCheckOfWhitePiece(none.board, Sq("g1"))) << "the queen takes the rook on h1";
}

}  // namespace

namespace {

TEST(WhitePromotionPaths, PathsAndSafePromotions) {
    struct PathCase {
        const char* name;
        const char* fen;
        const char* pawn;
        const char* lifted;
        bool expected;
    };
    // Pieces on the file do not close the path, but black pawns do, either on the file or beside
    // it: the pawn on f6 attacks e5, which the e3 pawn has to cross. Lifting e6 removes the
    // blocker from the test alone; the board must come back as it was. The rows that lift a1 do so
    // because that square has no bearing on the path.
    const PathCase paths[] = {
        {"a pawn on the 7th rank: nothing to walk", "k7/4P3/8/8/8/8/8/K7 w", "e7", "a1", true},
        {"a free file", "k7/8/8/8/8/4P3/8/K7 w", "e3", "a1", true},
        {"a man on the file", "k7/8/4n3/8/8/4P3/8/K7 w", "e3", "a1", true},
        {"a black pawn on the file", "k7/8/4p3/8/8/4P3/8/K7 w", "e3", "a1", false},
        {"the same pawn lifted", "k7/8/4p3/8/8/4P3/8/K7 w", "e3", "e6", true},
        {"a black pawn beside the path", "k7/8/5p2/8/8/4P3/8/K7 w", "e3", "a1", false},
    };
    for (const PathCase& c : paths) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return IsWhitePawnPathFreeWithPieceLifted(t.board, Sq(c.pawn), Sq(c.lifted)); }),
                  c.expected)
            << c.name;
    }
    struct PromotionCase {
        const char* name;
        const char* fen;
        const char* move;  // from and to, "g7h8"
        bool safe, lineCheck;
    };
    // A line check needs a safe promotion first and then an open line to the king. On e8 the new
    // piece reaches the king on a8 along the rank, but with a knight on c8 it is still safe and no
    // longer a check. In the last row Re8 pins the pawn to the king on e1, so e7xd8 would leave
    // the file and open it.
    const PromotionCase promotions[] = {
        {"a bishop behind the pawn takes the new piece", "7r/6P1/8/4b3/8/8/8/K1k5 w", "g7h8", false, false},
        {"nothing takes it", "7r/6P1/8/8/8/8/8/K1k5 w", "g7h8", true, false},
        {"a check along the rank", "k7/4P3/8/8/8/8/8/K7 w", "e7e8", true, true},
        // a5 lies on no line of e8 (the walk e8-f7-g6-h5 would run on to a5).
        {"the new piece on no line of the king", "8/4P3/8/k7/8/8/8/7K w", "e7e8", true, false},
        {"a man between the new piece and the king", "k1n5/4P3/8/8/8/8/8/K7 w", "e7e8", true, false},
        {"the king next to it, uncovered", "3k4/4P3/8/8/8/8/8/K7 w", "e7e8", false, false},
        {"in check, not taking the checker", "k7/4P3/8/8/8/8/8/K3r3 w", "e7e8", false, false},
        {"pinned on the file: the capture may not leave it", "k2nr3/4P3/8/8/8/8/8/4K3 w", "e7d8", false, false},
    };
    for (const PromotionCase& c : promotions) {
        TestBoard t(c.fen);
        const std::string m = c.move;
        // The routines take files and ranks counted from 0, so "g7h8" becomes 6, 6, 7, 7.
        const uint8_t ff = uint8_t(m[0] - 'a'), fr = uint8_t(m[1] - '1'), tf = uint8_t(m[2] - 'a'), tr = uint8_t(m[3] - '1');
        EXPECT_EQ(Unchanged(t.board, [&] { return IsWhitePromotionSafe(t.board, ff, fr, tf, tr); }), c.safe) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return IsWhitePromotionLineCheckSafe(t.board, ff, fr, tf, tr); }), c.lineCheck)
            << c.name;
    }
    TestBoard seventh("k7/P1P4P/8/8/8/8/6P1/K7 w");
    EXPECT_EQ(CountWhitePawnsOnSeventhRank(seventh.board), 3);
}

TEST(WhitePromotionPaths, PawnsPromotingInTimeAndAwayFromTheKing) {
    // A lone passed pawn, the black king too far to catch it: the plies
    // left decide (one half-move is short of the two moves an e6 pawn needs).
    struct InTimeCase {
        const char* name;
        const char* fen;
        uint16_t plies;
        bool expected;
    };
    // Half-moves of both sides are counted: e6-e7, a black reply and e7-e8 make three, so one is
    // too few. The refused rows with a white pawn and 9 half-moves have plenty of time, which
    // shows that the knight, the nearby king or the pawn on e7 is the reason.
    const InTimeCase inTime[] = {
        {"no white pawn", "k7/8/8/8/8/8/8/K7 w", 9, false},
        {"an e6 pawn with one half-move left", "k7/8/4P3/8/8/8/8/K7 w", 1, false},
        {"the same pawn with three", "k7/8/4P3/8/8/8/8/K7 w", 3, true},
        {"a black knight stops the race", "k7/8/4P3/8/8/8/8/K5n1 w", 9, false},
        {"the black king next to the path", "8/5k2/4P3/8/8/8/8/K7 w", 9, false},
        {"a black pawn on the file", "k7/4p3/4P3/8/8/8/8/K7 w", 9, false},
    };
    for (const InTimeCase& c : inTime) {
        TestBoard t(c.fen);
        t.board.m_shPliesLeft = c.plies;
        EXPECT_EQ(Unchanged(t.board, [&] { return HasWhitePawnPromotingInTime(t.board); }), c.expected) << c.name;
    }

    struct AwayCase {
        const char* name;
        const char* fen;
        bool expected;
        uint8_t flag;  // 7 = left as it was
    };
    // The starting value 7 is neither 0 nor 1, so an untouched flag can be recognised. The flag
    // has to be read together with the result: 1 comes back both when no pawn promotes and when
    // the promoting pawn is near the king. With pawns on e7 and h7 and the king on c8 the near one
    // does not end the search, and the h-pawn, five files away, sets the flag to 0.
    const AwayCase away[] = {
        {"no white pawn: the flag untouched", "7k/8/8/8/8/8/8/K7 w", false, 7},
        {"no pawn promotes: the king stands in front", "1k6/8/P7/8/8/8/8/K7 w", false, 1},
        {"a lone pawn outside the king's square promotes", "7k/8/P7/8/8/8/8/K7 w", true, 0},
        {"more than two files off the king", "7k/P7/8/8/8/8/8/K7 w", true, 0},
        {"two files off on the king's rank and the 7th", "8/5P1k/8/8/8/8/8/K7 w", true, 0},
        {"below the king, two files off: near", "2k5/4P3/8/8/8/8/8/K7 w", true, 1},
        {"a near pawn, then one away", "2k5/4P2P/8/8/8/8/8/K7 w", true, 0},
        {"taking a black man beside the pawn", "1r5k/P7/8/8/8/8/8/K7 w", true, 0},
        {"the square ahead guarded", "r6k/P7/8/8/8/8/8/K7 w", false, 1},
    };
    for (const AwayCase& c : away) {
        TestBoard t(c.fen);
        uint8_t flag = 7;
        EXPECT_EQ(Unchanged(t.board, [&] { return HasPromotingWhitePawn(t.board, &flag); }), c.expected) << c.name;
        EXPECT_EQ(flag, c.flag) << c.name;
        // The flag pointer may be left out, and the result must not depend on it.
        EXPECT_EQ(HasPromotingWhitePawn(t.board), c.expected) << c.name;
    }
}

}  // namespace

// One move of a black piece that leaves a square guarded: by the moved piece
// itself, a castling rook, a promoted pawn, or a line it uncovers.
// Some black piece other than the one on the square can come to cover it;
// frozen pieces are not asked, bar the pawns a pin leaves a useful move.
TEST(OtherBlackGuards, PiecesAskedAndTheirMoves) {
    struct Case {
        const char* name;
        const char* fen;
        const char* target;
        const char* excluded;  // nullptr: none
        bool guards;
        const char* moves;  // the collected moves, sorted
    };
    // The rook on h5 covers d4 from d5 down the file or from h4 along the rank, and the knight on
    // d5 covers g4 from e3 or f6. A pin does not freeze a pawn whose useful move stays on the
    // pinning line: e6-e5 stays on the file and covers d4, and d4xc3 takes the pinning bishop and
    // covers b2.
    const Case cases[] = {
        {"the piece on the square is never asked", "7k/8/8/8/3r4/8/8/K7 b", "d4", nullptr, false, ""},
        {"another rook steps to the square's rank", "7k/8/8/7r/3r4/8/8/K7 b", "d4", nullptr, true, "h5-d5 h5-h4"},
        {"a free knight jumps to where it covers the square", "3k4/8/8/3n4/8/8/8/7K b", "g4", nullptr, true,
         "d5-e3 d5-f6"},
        {"the same knight excluded", "3k4/8/8/3n4/8/8/8/7K b", "g4", "d5", false, ""},
        {"the same knight frozen by a rook on the king's file", "3k4/8/8/3n4/8/8/8/3R3K b", "g4", nullptr, false, ""},
        {"a pawn on the king's file pinned along it still pushes", "4k3/8/4p3/8/8/8/8/4R2K b", "d4", nullptr, true,
         "e6-e5"},
        {"a pawn below-left of the king takes the bishop that pins it", "8/8/8/4k3/3p4/2B5/8/7K b", "b2", nullptr,
         true, "d4-c3"},
        {"a pawn below-right of the king takes the bishop that pins it", "8/8/8/2k5/3p4/4B3/8/7K b", "f2", nullptr,
         true, "d4-e3"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TChessboard& b = t.board;
        const uint8_t f = F(c.target), r = R(c.target);
        // The yes-or-no routine has no parameter for an excluded piece, so rows with one check the
        // collected moves alone.
        if (!c.excluded) {
            EXPECT_EQ(Unchanged(b, [&] { return HasOtherBlackPieceToGuardSquare(b, f, r); }, c.name), c.guards) << c.name;
        }
        TMove moves[64];
        const uint8_t n = Unchanged(b, [&] {
            return CollectOtherBlackMovesToGuardSquare(b, f, r, moves, c.excluded ? Sq(c.excluded) : NO_SQUARE);
        }, c.name);
        EXPECT_EQ(MovesAsText(moves, n), c.moves) << c.name;
    }
}

TEST(BlackGuardMove, PieceMovesToGuardSquare) {
    struct Case {
        const char* name;
        const char* fen;
        const char* line;
        const char* piece;
        const char* target;
        bool expected;
    };
    // Castling puts the rook on f8, from where it looks down to f4, but the right is lost once the
    // rook has moved, even if it returns to h8. A king two steps from e6 needs d7, e7 or f7, and a
    // rook on h7 covers all three. A pawn on c2 covers a1 from c1 as a new queen or rook, and
    // c2xb1 covers c1 from the side. A knight leaving d5 opens the file for Rd8 down to d2, unless
    // a bishop on e4 pins it to the king on b7.
    const Case cases[] = {
        {"short castling brings the rook to f8 over the f-file", "4k2r/8/8/8/8/8/8/4K3 w", "", "e8", "f4", true},
        {"the rook went h8-h7-h8: no castling", "4k2r/8/8/8/8/8/8/4K3 w", "Ke1-d1 Rh8-h7 Kd1-e1 Rh7-h8", "e8", "f4",
         false},
        {"king two steps away, a free common neighbour", "4k3/8/8/8/8/8/8/K7 b", "", "e8", "e6", true},
        {"king two steps away, every common neighbour covered", "4k3/7R/8/8/8/8/8/K7 b", "", "e8", "e6", false},
        {"the promoted pawn guards along the first rank", "4k3/8/8/8/8/8/2p5/4K3 b", "", "c2", "a1", true},
        {"the promotion square itself is not counted", "4k3/8/8/8/8/8/2p5/4K3 b", "", "c2", "c1", false},
        {"a capture-promotion beside it guards it", "4k3/8/8/8/8/8/2p5/1N2K3 b", "", "c2", "c1", true},
        {"rook takes the one white man between", "4k3/8/8/3r4/8/3N4/8/K7 b", "", "d5", "d2", true},
        {"rook with a black man between", "4k3/8/8/3r4/8/3n4/8/K7 b", "", "d5", "d2", false},
        {"knight leaves the file for the rook behind", "3rk3/8/8/3n4/8/8/8/K7 b", "", "d5", "d2", true},
        {"knight with no rook behind", "4k3/8/8/3n4/8/8/8/K7 b", "", "d5", "d2", false},
        {"knight pinned on a diagonal cannot uncover", "3r4/1k6/8/3n4/4B3/8/8/K7 b", "", "d5", "d2", false},
        {"bishop steps off the file for the rook behind", "3rk3/8/8/3b4/8/8/8/K7 b", "", "d5", "d2", true},
        {"bishop steps off the rank for the rook behind", "4k3/8/8/r2b4/8/8/8/K7 b", "", "d5", "g5", true},
        {"the double step from the start rank guards", "4k3/3p4/8/8/8/8/8/K7 b", "", "d7", "e4", true},
        {"a pawn off its start rank has no double step", "4k3/8/3p4/8/8/8/8/K7 b", "", "d6", "e3", false},
        {"free bishop reaches the square", "4k3/4b3/8/8/8/8/8/K7 b", "", "e7", "c5", true},
        {"bishop pinned on the file", "4k3/4b3/8/8/8/8/8/K3R3 b", "", "e7", "c5", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        // An empty line leaves the root position to be tested. Rows with moves need the real path,
        // because the loss of the castling right shows in the moves played and not in where the
        // men stand.
        TChessboard* p = PlayLineText(t.board, c.line);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(Unchanged(*p, [&] { return CanBlackPieceMoveToGuardSquare(*p, Sq(c.piece), Sq(c.target)); }),
                  c.expected)
            << c.name;
    }
}
