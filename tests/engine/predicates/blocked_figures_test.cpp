// Blocked and held black figures, the white guard test of a square and the
// ways on along a figure's lines: one table per routine family.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/predicates/blocked_figures.h"
#include "engine/run/search_context.h"
#include "engine/support/predicate_test_util.h"

namespace {

// The argument order is kept in the list and matters later, because SameList compares entry by
// entry.
TSmallSquareList ListOf(std::initializer_list<const char*> squares) {
    TSmallSquareList l{};
    for (const char* s : squares) l.AddUnique(Sq(s));
    return l;
}
// Equality is by order as well as content: d4, b2 differs from b2, d4. Entries past the count are
// ignored, so leftovers from a shortened list do no harm. The count doubles as the byte length,
// which holds as long as a square takes one byte.
bool SameList(const TSmallSquareList& a, const TSmallSquareList& b) {
    return a.m_byCount == b.m_byCount && std::memcmp(a.m_aSquares, b.m_aSquares, a.m_byCount) == 0;
}

struct BlockedCase {
    const char* name;
    const char* fen;
    const char* square;
    // The rows fill these three flags by position, and swapping two of them still compiles. The
    // first two are passed straight to the predicate.
    bool kingBlocks, checkHeld, expected;
};

TEST(BlockedFigures, IsBlackFigureBlocked) {
    // Neighbouring rows mostly change one thing. In the first two, c7 has b8, c8, d8, b7, b6, c6
    // and d6 filled by black men and d7 by the king, so clearing kingBlocks alone turns the
    // answer. In the a2 rows the bishop has just b1, held by its own man, and b3, so the fate of
    // the b3 pawn decides.
    const BlockedCase cases[] = {
        {"queen among its men and the king", "1rbn4/1pqk4/1ppp4/8/8/8/8/7K w", "c7", true, false, true},
        {"the king does not block without the flag", "1rbn4/1pqk4/1ppp4/8/8/8/8/7K w", "c7", false, false, false},
        {"bishop next to a pawn defended by a pawn", "4k3/8/8/8/8/1P6/b1P5/1n2K3 b", "a2", true, false, true},
        {"the same pawn a black pawn can take", "4k3/8/8/8/2p5/1P6/b1P5/1n2K3 b", "a2", true, false, false},
        // The white pawn on b3 judged by who guards and who takes it.
        {"three black men take the pawn, whatever defends it", "4k3/8/8/n7/3n4/1P6/b1P5/1n2K3 b", "a2", true, false,
         false},
        {"no white man guards the pawn", "4k3/8/8/8/8/1P6/b7/1n2K3 b", "a2", true, false, false},
        {"two white men guard the pawn", "4k3/8/8/8/8/1P5R/b2N4/1n2K3 b", "a2", true, false, true},
        {"its one guard is attacked by Black", "4k3/8/8/8/8/1P6/b2N4/1n2K3 b", "a2", true, false, false},
        {"its one guard is not attacked", "4k3/8/8/8/8/1P6/b2N4/1b2K3 b", "a2", true, false, true},
        {"knight walled in: the held flag plays no part", "n3k3/2p5/1p6/8/8/8/8/4K3 b", "a8", true, true, true},
        {"knight with the king as a wall, flag clear", "n7/1pk5/8/8/8/8/8/4K3 b", "a8", false, false, false},
        {"rook with an open neighbour", "rn5k/8/8/8/8/8/8/7K b", "a8", true, false, false},
        {"a pawn is no figure", "4k3/p7/8/8/8/8/8/4K3 b", "a7", true, false, false},
    };
    for (const BlockedCase& c : cases) {
        // A fresh board per row keeps one position from affecting the next.
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return IsBlackFigureBlocked(t.board, Sq(c.square), c.kingBlocks, c.checkHeld); }),
                  c.expected)
            << c.name;
    }
}

// Two predicates are asked about the same square: whether the piece itself has a legal step, and
// whether a neighbour's move could give it room.
TEST(BlockedFigures, StepsAndNeighbours) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        // The two answers are independent: the rook on h2 can step in both of its rows, yet is
        // freed just in the one with a knight on g2.
        bool step, freed;
    };
    // The pinned pawn stands on c4 between its king on a4 and the rook on h4, so c4-c3 would open
    // the rank. In the last row c3 is filled and the capture on d3 is the pawn's one move, so a
    // capture counts as a step.
    const Case cases[] = {
        {"rook on the h-file: nothing beyond the edge frees it", "4k3/8/8/8/8/8/7r/K6n b", "h2", true, false},
        {"a neighbour with room beyond frees it", "4k3/8/8/8/8/8/6nr/K6n b", "h2", true, true},
        {"pinned pawn cannot step", "8/8/8/8/k1p4R/8/8/4K3 b", "c4", false, false},
        {"pawn with a capture only", "4k3/8/8/8/2p5/2PN4/8/4K3 b", "c4", true, false},
    };
    for (const Case& c : cases) {
        // Both calls share this board, so the second expectation relies on the first call leaving
        // the position as it was.
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackPieceStepLegally(t.board, Sq(c.square)); }), c.step) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackFigureBeFreedByNeighbour(t.board, Sq(c.square)); }), c.freed)
            << c.name;
    }
}

TEST(BlockedFigures, SquareCoveredByListedFigure) {
    TestBoard t("4k3/8/8/8/3N4/8/1b6/4K3 w");
    // Taken by reference, so that the squares written below land in the context the predicate
    // reads through the board.
    TSearchContext& c = *t.board.m_pSearchContext;
    // The count must match the entries filled in below; a larger one would bring in slots this
    // test never set.
    c.m_byDLFUCount = 2;
    c.m_aDLFUSquares[0] = Sq("d4");  // a white knight: the colour is not looked at
    c.m_aDLFUSquares[1] = Sq("b2");
    EXPECT_TRUE(IsSquareCoveredByListedFigure(t.board, Sq("e6")));
    EXPECT_TRUE(IsSquareCoveredByListedFigure(t.board, Sq("c3"))) << "diagonal step of the bishop";
    // The bishop on b2 is next to b3 too, but orthogonally, so the knight alone accounts for this
    // answer.
    EXPECT_TRUE(IsSquareCoveredByListedFigure(t.board, Sq("b3"))) << "a knight jump from d4";
    EXPECT_FALSE(IsSquareCoveredByListedFigure(t.board, Sq("a2"))) << "orthogonal step of a bishop";
    // The bishop on b2 shares the diagonal with d4, two steps off with c3 empty, and that does not
    // make d4 covered either.
    EXPECT_FALSE(IsSquareCoveredByListedFigure(t.board, Sq("d4"))) << "its own square is skipped";
}

TEST(BlockedFigures, CanWhitePieceOnSquareMove) {
    // A blocked black bishop is the only taker of the pawn above the white
    // bishop: the white bishop must stay.
    TestBoard held("4k3/8/p1p5/1b6/p1p5/2B5/8/4K3 w");
    // The bishop on b5 has its own pawns on a6, c6, a4 and c4. The white bishop on c3 stops c4-c3;
    // once it left, that pawn could advance and open the diagonal.
    EXPECT_FALSE(Unchanged(held.board, [&] { return CanWhitePieceOnSquareMove(held.board, F("c3"), R("c3")); }));
    // The same bishop and pawn without a shut-in black bishop: nothing ties the white piece to c3.
    TestBoard free("4k3/8/8/8/2p5/2B5/8/4K3 w");
    EXPECT_TRUE(Unchanged(free.board, [&] { return CanWhitePieceOnSquareMove(free.board, F("c3"), R("c3")); }));
    TestBoard king("4k3/8/8/8/8/8/8/4K3 w");
    EXPECT_TRUE(CanWhitePieceOnSquareMove(king.board, F("e1"), R("e1")));
    // The five squares around e1 hold White's own men, so the king has no move.
    TestBoard boxed("4k3/8/8/8/8/8/3PPP2/3BKB2 w");
    EXPECT_FALSE(CanWhitePieceOnSquareMove(boxed.board, F("e1"), R("e1")));
}

// The answer is true when Black can use the square despite White's guards. The mover's own square
// is passed along so that its defence is not counted: the queen on d4 is the sole defender of e5
// and the answer is false, while a knight on c6 makes it true.
TEST(WhiteGuard, CheckWhiteGuardOfSquare) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        const char* own;
        bool expected;
        const char* guard;  // "" when nothing is recorded
        uint8_t single;
    };
    const Case cases[] = {
        {"unguarded", "4k3/8/8/8/8/8/8/4K3 b", "d5", "d8", true, "", 0},
        {"a white pawn guards, whatever Black retakes with", "3qk3/8/8/3r4/2P5/8/8/4K3 b", "d5", "d8", false, "c4", 0},
        {"a bishop guards and only the mover defends", "4k3/8/8/8/3q4/6B1/8/4K3 b", "e5", "d4", false, "", 1},
        {"a bishop guards and nothing defends", "4k3/8/8/8/8/6B1/8/4K3 b", "e5", "d4", false, "g3", 1},
        {"a bishop guards and another black man defends", "4k3/8/2n5/8/8/6B1/8/4K3 b", "e5", "a5", true, "", 1},
        {"two defenders", "3qk3/8/7R/1n6/8/8/8/4K3 b", "d6", "a6", true, "", 1},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TSmallSquareList guards{};
        // Neither 0 nor 1, the values in the table, so an output left unwritten fails in the rows
        // that compare it.
        uint8_t single = 7;
        const bool got = Unchanged(t.board, [&] {
            return CheckWhiteGuardOfSquare(t.board, F(c.square), R(c.square), F(c.own), R(c.own), single, guards);
        });
        EXPECT_EQ(got, c.expected) << c.name;
        // A row names at most one guard, so the expected list has one entry or none. An answer of
        // true must leave the list empty, as the rows with two defenders or no guard show.
        EXPECT_TRUE(SameList(guards, *c.guard ? ListOf({c.guard}) : TSmallSquareList{})) << c.name;
        // For a true answer without a recorded guard the single output is not compared; the
        // numbers in those rows have no effect on the test.
        if (*c.guard || !c.expected) {
            EXPECT_EQ(single, c.single) << c.name;
        }
    }
}

TEST(WhiteGuard, LeavingAlongRankOrFile) {
    // A knight on c1 in reach: any figure counts with the flag set; without
    // it the knight's square is judged by the guard test (the rook on c8
    // guards it and only the rook itself defends it).
    TestBoard t("2R5/8/4k3/8/8/8/p7/r1N4K b");
    // The list starts with an unrelated entry, so that restoring it can be told apart from
    // emptying it.
    TSmallSquareList guards = ListOf({"h8"});
    EXPECT_TRUE(Unchanged(t.board, [&] {
        return CanBlackPieceLeaveAlongRankOrFile(t.board, F("a1"), R("a1"), F("a1"), R("a1"), true, guards);
    }));
    EXPECT_TRUE(SameList(guards, ListOf({"h8"}))) << "the list is put back on true";
    // Same position and squares, just the flag differs: the knight on c1 no longer counts merely
    // for being a figure.
    EXPECT_FALSE(CanBlackPieceLeaveAlongRankOrFile(t.board, F("a1"), R("a1"), F("a1"), R("a1"), false, guards));
    // The rook on a1 has its own pawn on a2 and knight on b1, so both lines end at once. Even the
    // lenient flag finds nothing, and no guard is met that could be listed.
    TestBoard shut("4k3/8/8/8/8/8/p7/rn5K b");
    TSmallSquareList found{};
    EXPECT_FALSE(CanBlackPieceLeaveAlongRankOrFile(shut.board, F("a1"), R("a1"), F("a1"), R("a1"), true, found));
    EXPECT_EQ(found.m_byCount, 0);
}

// One table drives three predicates with different signatures; kind selects the call, and any
// letter but q or b goes to the rook.
TEST(HeldFigures, Table) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        char kind;  // q, b, r
        bool held;
        // Signed, so that -1 can mark rows whose output is not compared.
        int out;  // -1 not checked
    };
    // In the first bishop row b7 is open, but from there a6 is hit by the pawn on b5 while c6 and
    // c8 hold black men, so the bishop is held. In the next row c6 is open two steps away and that
    // is enough to get out.
    const Case cases[] = {
        {"queen takes a defended rook on a free line", "q3k3/1p6/8/8/8/8/R7/1K6 b", "a8", 'q', false, -1},
        {"queen pinned on a diagonal walks only that line", "7k/6q1/8/4B3/3P4/8/8/K7 b", "g7", 'q', true, -1},
        {"the same queen unpinned gets out", "7k/6q1/8/8/3PB3/8/8/K7 b", "g7", 'q', false, -1},
        {"bishop: one open square next to it, no way on", "b1n4k/8/2p5/1P6/8/8/8/7K b", "a8", 'b', true, 2},
        {"bishop: an open square two steps away", "b6k/8/P7/3p4/8/8/8/7K b", "a8", 'b', false, -1},
        {"rook with no open square and no figure in reach", "rn5k/p7/8/8/8/8/8/7K b", "a8", 'r', true, 1},
        {"rook that can take a knight on its file", "rn5k/8/8/8/8/8/8/N6K b", "a8", 'r', false, -1},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TSmallSquareList visited{}, guards = ListOf({"h1"});
        // A copy taken before the call, since the predicate may add to guards while it walks.
        const TSmallSquareList before = guards;
        uint8_t out = 0;
        bool held;
        switch (c.kind) {
        case 'q': held = Unchanged(t.board, [&] { return IsListedBlackQueenHeld(t.board, F(c.square), R(c.square), visited, guards); }); break;
        case 'b': held = Unchanged(t.board, [&] { return IsListedBlackBishopHeld(t.board, F(c.square), R(c.square), out, guards, true); }); break;
        default: held = Unchanged(t.board, [&] { return IsListedBlackRookHeld(t.board, F(c.square), R(c.square), out, guards); }); break;
        }
        EXPECT_EQ(held, c.held) << c.name;
        if (c.out >= 0) {
            EXPECT_EQ(out, c.out) << c.name;
        }
        // The queen's start square must be in visited whatever the answer. The guards are compared
        // just when she gets out; after a held answer their content is left open here.
        if (c.kind == 'q') {
            EXPECT_TRUE(visited.Contains(Sq(c.square))) << c.name;
            if (!held) {
                EXPECT_TRUE(SameList(guards, before)) << c.name << ": the queen test puts the guards back";
            }
        }
    }
}

TEST(HeldFigures, KnightFlightHelpers) {
    // From a8 a knight reaches b6 and c7, so these two squares decide the three checks that
    // follow.
    TestBoard t("n3k3/2p5/1p6/8/8/8/8/4K3 b");
    EXPECT_TRUE(AreKnightSquaresAllBlack(t.board, F("a8"), R("a8"), false));
    TestBoard king("n7/2k5/1p6/8/8/8/8/4K3 b");
    EXPECT_FALSE(AreKnightSquaresAllBlack(king.board, F("a8"), R("a8"), false));
    // Same board as the line before: c7 holds the king, which counts as a wall just with the flag
    // set.
    EXPECT_TRUE(AreKnightSquaresAllBlack(king.board, F("a8"), R("a8"), true));
    TestBoard flights("7k/8/8/8/8/8/8/RR5K w");
    // The black king stands on h8, yet the question is put for a8: a7, b7 and b8 lie on the files
    // of the two rooks, so there is no flight. From h8 itself g8, g7 and h7 are out of their
    // reach.
    EXPECT_FALSE(Unchanged(flights.board, [&] { return HasBlackKingFlightFromSquare(flights.board, F("a8"), R("a8")); }));
    EXPECT_TRUE(HasBlackKingFlightFromSquare(flights.board, F("h8"), R("h8")));
    EXPECT_TRUE(Unchanged(flights.board, [&] { return HasWhiteKingFlightSquare(flights.board); }));
}

// The black bishop walks its diagonals (its own square the reference, so
// the squares next to it do not count): a white piece worth taking ends the
// test, three squares each guarded by a single white man let it get on, and
// on a false answer the guards the walk met stay in the list.
TEST(BlackLinePieceTests, CheckBlackDiagonalPieceLines) {
    struct Case {
        const char* name;
        const char* fen;
        const char* bishop;
        bool anyFigure, expected;
        // The expected list in full, in order. Single rook guards do not show up in it, whereas a
        // guarding pawn does.
        TSmallSquareList guardsAfter;
    };
    // In the second row the walk from a8 passes b7, then finds c6, d5 and e4 guarded by the rooks
    // on c1, d1 and e1: three squares, so true. With a black pawn on e4 it stops after two, so
    // false.
    const Case cases[] = {
        {"a white queen to take behind two guarded squares", "b6k/8/8/8/4Q3/8/7K/8 w", "a8", false, true, ListOf({})},
        {"three squares guarded by one rook each", "b6k/8/8/8/8/5p2/7K/2RRR3 w", "a8", false, true, ListOf({})},
        {"only two such squares before its own pawn", "b6k/8/8/8/4p3/8/7K/2RR4 w", "a8", false, false, ListOf({})},
        {"a knight held by a pawn: not a figure to take", "b6k/8/8/3N4/4P3/8/7K/2R5 w", "a8", false, false,
         ListOf({"e4"})},
        {"the same knight when any figure will do", "b6k/8/8/3N4/4P3/8/7K/2R5 w", "a8", true, true, ListOf({})},
        {"walled in by its own pawn", "b6k/1p6/8/8/8/8/7K/8 w", "a8", true, false, ListOf({})},
        // A pawn guards c6; rooks guard b5, a4 and g6 singly.
        {"the third single guard on the other diagonal: the list comes back", "4b2k/8/8/3P4/8/8/8/RR2K1R1 w", "e8",
         false, true, ListOf({})},
        {"two single guards: the pawn's guard stays listed", "4b2k/8/6p1/3P4/8/8/8/RR2K3 w", "e8", false, false,
         ListOf({"d5"})},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        // Starting empty makes the later comparison show exactly what the walk left behind.
        TSmallSquareList guards{};
        const uint8_t f = FileOf(Sq(c.bishop)), r = RankOf(Sq(c.bishop));
        // The start square is passed twice, as the place the walk begins and as the reference that
        // rules out its neighbours.
        EXPECT_EQ(Unchanged(t.board, [&] { return CheckBlackDiagonalPieceLines(t.board, f, r, f, r, c.anyFigure, guards); }),
                  c.expected)
            << c.name;
        EXPECT_TRUE(SameList(guards, c.guardsAfter)) << c.name;
    }
}

// The black rook on a8 with its pawn on a7: the neighbour b8 decides. Out is
// 1 whenever the answer is true.
TEST(BlackLinePieceTests, IsBlackRookBoxedIn) {
    struct Case {
        const char* name;
        const char* fen;
        bool kingBlocks, retest, expected;
    };
    // The third and fourth rows share a position in which the bishop on e5 hits b8 through d6 and
    // c7. Without the retest an open b8 is enough to let the rook out; with it the guard counts.
    // The last row drops the bishop and the retest agrees that the rook is free.
    const Case cases[] = {
        {"its own king on b8, and the king blocks", "rk6/p7/8/8/8/8/8/K7 w", true, false, true},
        {"its own king on b8 that does not block", "rk6/p7/8/8/8/8/8/K7 w", false, false, false},
        {"b8 open, no retest", "r1n4k/p7/8/4B3/8/8/8/K7 w", true, false, false},
        {"b8 open but guarded for good: the retest holds it", "r1n4k/p7/8/4B3/8/8/8/K7 w", true, true, true},
        {"b8 open and free: the retest lets it out", "r1n4k/p7/8/8/8/8/8/K7 w", true, true, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TSmallSquareList guards{};
        uint8_t out = 7;
        // File 0 and rank 7 are a8, counted from zero.
        EXPECT_EQ(Unchanged(t.board, [&] { return IsBlackRookBoxedIn(t.board, 0, 7, out, guards, c.kingBlocks, c.retest); }),
                  c.expected)
            << c.name;
        // The output is compared for a true answer alone, and the 7 it starts with would expose a
        // call that never wrote it.
        if (c.expected) {
            EXPECT_EQ(out, 1) << c.name;
        }
    }
}

}  // namespace
