// Position tests of the white-move analysis's score chain and candidate
// evaluation: one table per routine, each checking that the record comes
// back unchanged.
#include <gtest/gtest.h>

#include <vector>

#include "engine/predicates/pin_lines.h"
#include "engine/analysis/white_analysis_primitives.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// The side to move is Black in every row: the count is taken after each black reply, and the
// largest one is returned. In the first row the king on a8 has only b8, since the white king on b6
// covers a7 and b7; from b8 it can then go to a8 or c8, hence 2. The last row is stalemate, so
// there is no reply to count from and the result is 0.
TEST(WhiteAnalysisPrimitives, MaxBlackKingFlightsAfterReplies) {
    struct Case {
        const char* name;
        const char* fen;
        int expected;
    };
    const Case cases[] = {
        {"the one reply leaves two flights", "k7/8/1K6/8/8/8/8/8 b", 2},
        {"the best of several replies", "8/8/8/3k4/8/8/8/K7 b", 8},
        {"no legal reply", "k7/2Q5/1K6/8/8/8/8/8 b", 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return MaxBlackKingFlightsAfterReplies(t.board); }, c.name), c.expected)
            << c.name;
    }
}

// The result is the pinned piece's square, with 0 meaning that nothing is pinned.
TEST(WhiteAnalysisPrimitives, FindBlackPiecePinnedBy) {
    struct Case {
        const char* name;
        const char* fen;
        const char* pinner;
        const char* expected;  // null: 0
    };
    // A pin here needs exactly one black piece between the pinner and the king, and that piece
    // must be neither a pawn nor able to strike back along the line. On the diagonal b2-h8 a rook
    // on e5 is therefore reported, while a bishop on e5 is not, as it could take on b2.
    const Case cases[] = {
        {"a rook pins a knight on the file", "4k3/8/4n3/8/8/8/8/K3R3 w", "e1", "e6"},
        {"a pinned pawn does not count", "4k3/8/4p3/8/8/8/8/K3R3 w", "e1", nullptr},
        {"a bishop pins a rook on the diagonal", "7k/8/8/4r3/8/8/1B6/K7 w", "b2", "e5"},
        {"a bishop against a bishop is no pin", "7k/8/8/4b3/8/8/1B6/K7 w", "b2", nullptr},
        {"two pieces between", "4k3/4n3/4n3/8/8/8/8/K3R3 w", "e1", nullptr},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        const int expected = c.expected ? Sq(c.expected) : 0;
        EXPECT_EQ(Unchanged(t.board, [&] { return FindBlackPiecePinnedBy(t.board, Sq(c.pinner)); }, c.name), expected)
            << c.name;
    }
}

// Two routines share this table because both depend on the same list; the field test picks the one
// a row calls.
TEST(WhiteAnalysisPrimitives, ListedFigureTests) {
    struct Case {
        const char* name;
        const char* fen;
        bool listed;  // e5 on the SH_DONTLETFIGUREUNBLOCK list
        char test;    // N near a listed square (asked for `square`), R listed but a rook by the king
        // Stays null in the R rows, which take no square.
        const char* square;
        bool expected;
    };
    // The black rook on g7 touches the king on h8 and is the one figure left off the list, so this
    // position serves the N rows and the positive R row alike.
    const char* knight = "7k/6r1/8/4n3/8/8/8/K7 w";
    // Near means at most one king step from e5: d4 and e5 itself pass, c3 does not. The R rows
    // show that the rook beside the king is required, not just tolerated: with the knight on e5 as
    // the only figure the answer is false.
    const Case cases[] = {
        {"a king step from the listed square", knight, true, 'N', "d4", true},
        {"the listed square itself", knight, true, 'N', "e5", true},
        {"two steps away", knight, true, 'N', "c3", false},
        {"no list, no heuristic", knight, false, 'N', "d4", false},
        {"listed knight and a rook beside the king", knight, true, 'R', nullptr, true},
        {"the rook away from the king", "7k/8/8/4n3/8/8/r7/K7 w", true, 'R', nullptr, false},
        {"a bishop beside the king", "7k/6b1/8/4n3/8/8/8/K7 w", true, 'R', nullptr, false},
        {"only the listed figure", "7k/8/8/4n3/8/8/8/K7 w", true, 'R', nullptr, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        if (c.listed) ListFigures(t.board, {"e5"});
        const bool got = Unchanged(t.board, [&] {
            // Sq is reached only in the N branch, so the null square of an R row is never
            // converted.
            return c.test == 'N' ? IsNearDLFUSquare(t.board, Sq(c.square)) : AreBlackFiguresListedExceptRookByKing(t.board);
        }, c.name);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(WhiteAnalysisPrimitives, IsLastWhiteCaptureSafeNearKing) {
    // The capturing piece must land close to the black king and not be lost there. On f6 it is two
    // steps from h8; a pawn or king on g7 may take back, but with a bishop on d4 guarding f6 the
    // king on g7 cannot.
    const MoveCase cases[] = {
        {"an unanswered capture two steps from the king", "7k/8/5p2/8/8/8/8/K4R2 w", "Rf1:f6", true},
        {"a pawn takes back", "7k/6p1/5p2/8/8/8/8/K4R2 w", "Rf1:f6", false},
        {"the king takes back", "8/6k1/5p2/8/8/8/8/K4R2 w", "Rf1:f6", false},
        {"the piece is guarded against the king", "8/6k1/5p2/8/3B4/8/8/K4R2 w", "Rf1:f6", true},
        {"far from the king", "7k/8/8/8/8/1p6/8/KR6 w", "Rb1:b3", false},
        {"no capture", "7k/8/8/8/8/8/8/K4R2 w", "Rf1-f6", false},
    };
    // The routine judges the last move, so each row's move has to be played before the call.
    ExpectTableAfterMove(cases, [](TChessboard& b) { return IsLastWhiteCaptureSafeNearKing(b); });
}

TEST(WhiteAnalysisPrimitives, FileAndPawnTests) {
    struct Case {
        const char* name;
        const char* fen;
        char test;  // F file below empty and unguarded, I isolated white pawn below,
                    // A black pawn above, P pawn path attacked by Black
        const char* square;
        bool expected;
    };
    // Squares are counted from the given one, which is itself left out. For F on e5 the bishop
    // standing there does no harm, but a rook on e1, or one on d1 guarding e1, does. For P the
    // knight on d5 hits e7: that spoils the path from e5, yet not from e7, where it only attacks
    // the starting square.
    const Case cases[] = {
        {"the file below is empty and free", "7k/8/8/4B3/8/8/8/K7 w", 'F', "e5", true},
        {"a piece below", "7k/8/8/4B3/8/8/8/K3R3 w", 'F', "e5", false},
        {"White guards a square below", "7k/8/8/4B3/8/8/8/K2R4 w", 'F', "e5", false},
        {"a lone white pawn below", "7k/8/8/8/4P3/8/8/K7 w", 'I', "e5", true},
        {"a white pawn beside it", "7k/8/8/8/3PP3/8/8/K7 w", 'I', "e5", false},
        {"a black piece beside the square", "7k/8/8/3p4/4P3/8/8/K7 w", 'I', "e5", false},
        {"no pawn below", "7k/8/8/8/4N3/8/8/K7 w", 'I', "e5", false},
        {"a black pawn on the seventh rank", "7k/4p3/8/8/8/8/8/K7 w", 'A', "e3", true},
        {"the black pawn is below", "7k/8/8/8/8/8/4p3/K7 w", 'A', "e3", false},
        {"a knight covers the path", "7k/8/8/3n4/8/8/8/K7 w", 'P', "e5", true},
        {"a free path", "7k/8/8/8/8/8/8/K7 w", 'P', "e5", false},
        {"from the seventh rank there is no path", "7k/8/8/3n4/8/8/8/K7 w", 'P', "e7", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        const uint8_t s = Sq(c.square);
        const bool got = Unchanged(t.board, [&] {
            switch (c.test) {
            case 'F': return IsFileBelowEmptyAndUnguarded(t.board, s);
            case 'I': return IsIsolatedWhitePawnBelow(t.board, FileOf(s), RankOf(s));
            case 'A': return HasBlackPawnAboveOnFile(t.board, FileOf(s), RankOf(s));
            // Takes the P rows, and would also take any mistyped test letter without complaint.
            default: return IsPawnPathAttackedByBlack(t.board, FileOf(s), RankOf(s));
            }
        }, c.name);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(WhiteAnalysisPrimitives, HasWhiteHeavyPieceBehindOnLine) {
    // The piece must stand on a line next to the king's, with a clear way forward and a rook
    // behind it. With the king on e8, the d-file counts and the c-file does not; a pawn on d7
    // blocks the way to d8. The last row turns the same pattern onto the ranks, with the king on
    // h5 and the pieces on the fourth.
    const SquareCase cases[] = {
        {"a rook behind the bishop on the file", "4k3/8/8/8/3B4/8/8/K2R4 w", "d4", true},
        {"a knight behind is no heavy piece", "4k3/8/8/8/3B4/8/8/K2N4 w", "d4", false},
        {"the way to the king's rank is blocked", "4k3/3p4/8/8/3B4/8/8/K2R4 w", "d4", false},
        {"two files from the king", "4k3/8/8/8/2B5/8/8/K1R5 w", "c4", false},
        {"a rook behind on the rank", "8/8/8/7k/R2B4/8/8/K7 w", "d4", true},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) {
        return HasWhiteHeavyPieceBehindOnLine(b, FileOf(Sq(c.square)), RankOf(Sq(c.square)));
    });
}

TEST(WhiteAnalysisPrimitives, IsBishopsVersusRookPawnsEnding) {
    // Bishops on c2 and d1 both run on light squares; moving the second to e1 puts it on a dark
    // one and breaks the pattern. Each false row changes one detail of the first.
    const NamedCase cases[] = {
        {"two bishops of one colour against a-pawns", "7k/p7/p7/8/8/8/2B5/K2B4 w", true},
        {"bishops of both colours", "7k/p7/p7/8/8/8/2B5/K3B3 w", false},
        {"a pawn off the rook file", "7k/p7/1p6/8/8/8/2B5/K2B4 w", false},
        {"a white knight too", "7k/p7/p7/8/8/8/2B5/KN1B4 w", false},
        {"a single bishop", "7k/p7/p7/8/8/8/2B5/K7 w", false},
        {"a black figure", "6nk/p7/p7/8/8/8/2B5/K2B4 w", false},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return IsBishopsVersusRookPawnsEnding(b); });
}

// The routine reads the last two moves, White's and the reply to it, so it runs on the board
// reached after both.
TEST(WhiteAnalysisPrimitives, TestReplyUnderDontLetFigureUnblock) {
    struct Case {
        const char* name;
        const char* fen;
        bool listed;
        const char* white;
        const char* black;
        bool expected;
    };
    // In the first row the knight leaves d4, and the black pawn on d5 stands directly in front of
    // that square. The last two rows add a black rook: on g8 it is covered by the king on h7, so
    // the answer is false, while on b8 the rook on b1 can take it for nothing and the answer stays
    // true.
    const Case cases[] = {
        {"a black pawn in front of the square left", "7k/8/8/3p4/3N4/8/8/K7 w", true, "Nd4-f3", "Kh8-g8", true},
        {"without the heuristic", "7k/8/8/3p4/3N4/8/8/K7 w", false, "Nd4-f3", "Kh8-g8", false},
        {"no pawn in front", "7k/8/8/8/3N4/8/8/K7 w", true, "Nd4-f3", "Kh8-g8", false},
        {"the white move captured", "7k/8/8/3p4/3N4/8/4p3/K7 w", true, "Nd4:e2", "Kh8-g8", false},
        {"the reply lands on the white move's square", "7k/8/6p1/3p4/3N4/8/8/K7 w", true, "Nd4-f5", "g6:f5", false},
        {"a black figure White cannot occupy safely", "6rk/8/8/3p4/3N4/8/8/K7 w", true, "Nd4-f3", "Kh8-h7", false},
        {"a black figure White can take safely", "1r5k/8/8/3p4/3N4/8/8/KR6 w", true, "Nd4-f3", "Kh8-h7", true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        // An empty list still switches the heuristic on, which is what separates these rows from
        // the one without it.
        if (c.listed) ListFigures(t.board, {});
        TChessboard* r = PlayLine(t.board, {c.white, c.black});
        // A line that cannot be played gives null; the assertion then leaves the whole test before
        // r is dereferenced, so later rows do not run.
        ASSERT_NE(r, nullptr) << c.name;
        EXPECT_EQ(Unchanged(*r, [&] { return TestReplyUnderDontLetFigureUnblock(*r); }, c.name), c.expected) << c.name;
    }
}

TEST(WhiteAnalysisPrimitives, ListBlackPiecesNextToBlackKing) {
    struct Case {
        const char* name;
        const char* fen;
        // Compared element by element, so the order in which the routine adds squares matters as
        // well as the set.
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"pieces and pawns beside the king, not further", "8/6pk/6n1/3r4/8/8/8/K7 w", {Sq("g6"), Sq("g7")}},
        {"a king in the corner", "kb6/pp6/8/8/8/8/8/K7 w", {Sq("a7"), Sq("b7"), Sq("b8")}},
        {"white pieces do not count", "7k/6P1/8/8/8/8/8/K7 w", {}},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        TSmallSquareList list{};
        // No row expects a1, so the test fails if the routine appends to the list instead of
        // clearing it first.
        list.AddUnique(Sq("a1"));  // stale content goes
        // The real output is list; the 0 merely gives the lambda a value to return, as the other
        // lambdas have.
        Unchanged(t.board, [&] { ListBlackPiecesNextToBlackKing(t.board, list); return 0; }, c.name);
        // Only the first m_byCount entries are compared; whatever lies beyond them in the array is
        // ignored.
        EXPECT_EQ(std::vector<uint8_t>(list.m_aSquares, list.m_aSquares + list.m_byCount), c.expected) << c.name;
    }
}

}  // namespace
