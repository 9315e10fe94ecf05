// Position predicates the deep path scores with: one table per routine,
// each checking that the record comes back unchanged.
#include <gtest/gtest.h>

#include <initializer_list>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/analysis/deep_path_predicates.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// ---------------------------------------------------------------- lines at the black king

TEST(DeepPathPredicates, EmptySquaresOnBlackKingLine) {
    // The count covers the empty squares on the line through the king and the given square, on
    // both sides of that square, without the square itself.
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        int expected;
    };
    // From c3 the walk towards h8 finds d4, e5, f6 and g7 and the walk away finds b2 before the
    // king on a1, which makes 5. From b7 it is c6 and d5 towards e4 and a8 on the other side, 3 in
    // all; a pawn on d5 leaves only c6 and a8, so 2.
    const Case cases[] = {
        {"both walks stop at pieces", "7k/8/8/8/8/8/8/K7 w", "c3", 5},
        {"the walk away stops at the top edge", "7K/8/8/8/4k3/8/8/8 w", "b7", 3},
        {"a piece next to the square", "7K/8/8/3P4/4k3/8/8/8 w", "b7", 2},
        {"the king's own square", "7K/8/8/8/4k3/8/8/8 w", "e4", 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CountEmptySquaresOnBlackKingLine(t.board, Sq(c.square)); }, c.name),
                  c.expected)
            << c.name;
    }
}

// The start must share a file or rank with the black king; the first step ends on one of his
// diagonals and the second runs diagonally to the target.
TEST(DeepPathPredicates, TwoStepRouteViaKingDiagonal) {
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        bool expected;
    };
    // In the first row the way is e5-h5, where h5 lies on the diagonal e8-f7-g6-h5, and then
    // h5-g4-f3. A pawn on g5 cuts the first step and a pawn on g4 the second. The white pawn on e7
    // keeps the queen from already checking along the file.
    const Case cases[] = {
        {"across the king's file, then down the diagonal", "4k3/4P3/8/4Q3/8/8/8/K7 w", "e5", "f3", true},
        {"the crossing square's way is blocked", "4k3/4P3/8/4Q1P1/8/8/8/K7 w", "e5", "f3", false},
        {"the diagonal to the target is blocked", "4k3/4P3/8/4Q3/6P1/8/8/K7 w", "e5", "f3", false},
        {"on the king's rank, across its file", "8/8/8/8/Q1P1k3/8/8/K7 w", "a4", "c6", true},
        {"neither the king's file nor its rank", "4k3/8/8/3Q4/8/8/8/K7 w", "d5", "f3", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return HasTwoStepRouteViaKingDiagonal(t.board, Sq(c.from), Sq(c.to)); }, c.name),
                  c.expected)
            << c.name;
    }
}

// ---------------------------------------------------------------- earlier positions of the line

TEST(DeepPathPredicates, WhiteRookShuttleAndLastBlackFigure) {
    // Both routines read the history of the line, so the rows play real moves instead of setting
    // up the final position.
    struct Case {
        const char* name;
        const char* fen;
        std::initializer_list<const char*> line;
        int shuttle;           // (first to << 8) | second to
        const char* lastFigure;  // "none" for 0xFF
    };
    // The shuttle packs two target squares into one number: Ra1-a5 and Ra5-a1 give 32 << 8 | 0 =
    // 8192, and Ra1-d1 and Rd1-a1 give 3 << 8 | 0 = 768. Zero means no shuttle, including when
    // only two half-moves were played. The search for the last black figure passes over king
    // moves, so Kh8-g8 still leaves a5, but a figure captured since then is not reported.
    const Case cases[] = {
        {"back and forth along a file", "7k/8/8/8/8/8/8/R3K3 w", {"Ra1-a5", "Kh8-g8", "Ra5-a1", "Kg8-h8"}, 32 << 8 | 0, "none"},
        {"back and forth along a rank", "7k/8/8/8/8/8/8/R5K1 w", {"Ra1-d1", "Kh8-g8", "Rd1-a1", "Kg8-h8"}, 3 << 8 | 0, "none"},
        {"the second move goes elsewhere", "7k/8/8/8/8/8/8/R3K3 w", {"Ra1-a5", "Kh8-g8", "Ra5-b5", "Kg8-h8"}, 0, "none"},
        {"too few earlier positions", "7k/8/8/8/8/8/8/R3K3 w", {"Ra1-a5", "Kh8-g8"}, 0, "none"},
        {"the black rook moved last", "r6k/8/8/8/8/8/8/7K w", {"Kh1-g1", "Ra8-a5"}, 0, "a5"},
        {"a king move in between", "r6k/8/8/8/8/8/8/7K w", {"Kh1-g1", "Ra8-a5", "Kg1-f1", "Kh8-g8"}, 0, "a5"},
        {"the figure was taken since", "r6k/8/8/8/8/8/8/R6K w", {"Kh1-g1", "Ra8-a5", "Ra1:a5", "Kh8-g8"}, 0, "none"},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 15);
        TChessboard* b = PlayLine(t.board, c.line);
        // A move of the row that cannot be played must stop the test here, as the pointer is
        // dereferenced below.
        ASSERT_NE(b, nullptr) << c.name;
        EXPECT_EQ(Unchanged(*b, [&] { return FindWhiteRookShuttle(*b); }, c.name), c.shuttle) << c.name;
        const uint8_t last = Unchanged(*b, [&] { return FindLastMovedBlackFigureSquare(*b); }, c.name);
        // The word none has to be caught before Sq, which would turn its first two letters into a
        // meaningless square.
        EXPECT_EQ(last, std::string(c.lastFigure) == "none" ? NO_SQUARE : Sq(c.lastFigure)) << c.name;
    }
    // Without any move played there is no earlier position to compare with, even though a black
    // rook is on the board.
    TestBoard root("r6k/8/8/8/8/8/8/7K w");
    EXPECT_EQ(FindLastMovedBlackFigureSquare(root.board), NO_SQUARE) << "the search root has no move of its own";
}

// ---------------------------------------------------------------- pawns and shut-in figures

TEST(DeepPathPredicates, BlockedPawnsAndPawnBelow) {
    // Files and ranks count from 0 here, so file 3 is the d-file and rank 4 the fifth rank.
    struct Case {
        const char* name;
        const char* fen;
        int file, rank;
        bool blocked;
        int pawnBelow;
        bool between;
    };
    // In the first row the walk starts at d6, rank 5, and meets the pawn on d5, rank 4, at once.
    // With a knight on d4 and a pawn on d2 it returns 1 and reports a piece between. No pawn gives
    // 0, which cannot be mistaken for a pawn since none ever stands on the first rank. For the
    // blocked test a white pawn on c4 is enough for false, as it could take d5 and free the way.
    const Case cases[] = {
        {"a pawn blocked by a pawn", "7k/8/8/3p4/3P4/8/8/K7 w", 3, 5, true, 4, false},
        {"a white piece could take it", "7k/8/8/3p4/2PP4/8/8/K7 w", 3, 5, false, 4, false},
        {"a free pawn", "7k/8/8/3p4/8/8/8/K7 w", 3, 7, false, 4, false},
        {"a knight on the way down", "7k/8/8/8/3N4/8/3p4/K7 w", 3, 6, false, 1, true},
        {"no pawn below", "7k/8/8/8/3N4/8/8/K7 w", 3, 6, false, 0, true},
        {"a white pawn counts too", "7k/8/8/8/8/8/3P4/K7 w", 3, 6, false, 1, false},
        {"a file off the board", "7k/8/8/3p4/3P4/8/8/K7 w", -1, 5, false, 0, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return HasBlockedBlackPawnOnFile(t.board, c.file); }, c.name), c.blocked)
            << c.name;
        // The row with file -1 is for the blocked test alone; the walk down the file is not asked
        // about a file off the board.
        if (c.file < 0) continue;
        // The flag starts out true, so the rows that expect false also show that the routine
        // writes it.
        bool between = true;
        EXPECT_EQ(Unchanged(t.board, [&] { return FindPawnBelowOnFile(t.board, c.file, c.rank, &between); }, c.name),
                  c.pawnBelow)
            << c.name;
        EXPECT_EQ(between, c.between) << c.name;
    }
}

// Two white pieces of the line's kind on the ray from the black king, other
// pieces in between or not.
TEST(DeepPathPredicates, WhiteBatteryOnRay) {
    // The direction is a step from the black king: from h8 the pair -1, -1 goes g7, f6 and on to
    // a1, and -1, 0 runs along the eighth rank.
    const struct {
        const char* name;
        const char* fen;
        int dx, dy;
        bool expected;
    } cases[] = {
        {"bishop and queen on the diagonal", "7k/8/8/8/8/8/1B6/Q6K w", -1, -1, true},
        {"a black knight between does not stop it", "7k/8/5n2/8/8/8/1B6/Q6K w", -1, -1, true},
        {"one piece only", "7k/8/8/8/8/8/1B6/7K w", -1, -1, false},
        {"a rook does not count on a diagonal", "7k/8/8/8/8/8/1R6/Q6K w", -1, -1, false},
        {"rook and queen on the rank", "R1Q4k/8/8/8/8/8/8/7K w", -1, 0, true},
        {"a bishop does not count on a rank", "B1Q4k/8/8/8/8/8/8/7K w", -1, 0, false},
        {"the other direction is empty", "7k/8/8/8/8/8/1B6/Q6K w", 0, -1, false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return HasWhiteBatteryOnRay(t.board, c.dx, c.dy); }, c.name), c.expected)
            << c.name;
    }
}

TEST(DeepPathPredicates, EntombedBlackFigure) {
    // The answer is a number and not a flag: 0 for a figure that is not shut in, while 1 and 2
    // tell two kinds of entombment apart.
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        int expected;
    };
    // The rook on h8 has g8 and h7 as its ways out. The king on f8 defends the bishop on g8, and
    // the bishop defends h7, whose pawn is stopped by h6. With the king on a8 only the rook itself
    // still covers g8, and that is not enough. Without the pawn on h6, or with a white bishop on
    // g6 attacking h7, the wall can give way and the result is 0. The bishop on c1, on the same
    // rank as the white king, gives 2.
    const Case cases[] = {
        {"a cornered rook, every neighbour held and defended", "5kbr/5p1p/7P/8/8/8/8/K7 w", "h8", 1},
        {"one neighbour left undefended", "k5br/5p1p/7P/8/8/8/8/K7 w", "h8", 0},
        {"the pawn beside it can still move", "5kbr/5p1p/8/8/8/8/8/K7 w", "h8", 0},
        {"a white piece can take the pawn beside it", "5kbr/5p1p/6BP/8/8/8/8/K7 w", "h8", 0},
        {"a bishop on the edge between pawns", "1r5k/8/8/6p1/7b/6P1/8/K7 w", "h4", 1},
        {"the same bishop with no black rook or queen", "7k/8/8/6p1/7b/6P1/8/K7 w", "h4", 0},
        {"a bishop off the edge", "1r5k/8/5p2/6b1/5P1P/8/8/K7 w", "g5", 0},
        {"a bishop shut in on the white king's rank", "1r5k/8/8/8/8/8/1P1Pp3/2b3K1 w", "c1", 2},
        {"a knight is never shut in", "1r5k/8/8/6p1/7n/6P1/8/K7 w", "h4", 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return IsBlackFigureEntombed(t.board, Sq(c.square)); }, c.name), c.expected)
            << c.name;
    }
}

// ---------------------------------------------------------------- a move in another position

TEST(DeepPathPredicates, WhiteMovePlayableInPosition) {
    // The move comes from elsewhere and may not fit the position at all, so the rows go from a
    // missing piece through blocked lines to moves that expose the king.
    const MoveCase cases[] = {
        {"an ordinary rook move", "7k/8/8/8/8/8/8/R3K3 w", "Ra1-a5", true},
        {"onto its own piece", "7k/8/8/8/P7/8/8/R3K3 w", "Ra1-a4", false},
        {"nothing on the from square", "7k/8/8/8/8/8/8/R3K3 w", "Rb1-b5", false},
        {"the line is blocked", "7k/8/8/8/8/8/P7/R3K3 w", "Ra1-a5", false},
        {"the king into an attacked square", "3r3k/8/8/8/8/8/8/4K3 w", "Ke1-d2", false},
        {"the king to a free square", "3r3k/8/8/8/8/8/8/4K3 w", "Ke1-f2", true},
        {"a pinned bishop leaves the line", "4r2k/8/8/8/8/8/4B3/4K3 w", "Be2-d3", false},
        {"a pinned rook stays on the line", "4r2k/8/8/8/8/8/4R3/4K3 w", "Re2-e5", true},
        {"a knight aligned with the king but not pinned", "7k/8/8/8/8/8/4N3/4K3 w", "Ne2-c3", true},
    };
    // A pin shows only when there is an attacker behind the piece: Be2-d3 uncovers e1 to the rook
    // on e8, Re2-e5 stays on the file, and Ne2-c3 is fine because nothing stands on the e-file
    // beyond it.
    ExpectTable(cases, [](TChessboard& b, const MoveCase& c) { return IsWhiteMovePlayableInPosition(b, ParsedMove(c.move)); });
}

// ---------------------------------------------------------------- two rooks against a minor piece

TEST(DeepPathPredicates, TwoRooksVersusMinorEnding) {
    // The cut values are lines counted from 0 and name the line the king is held on, not the one
    // the rook stands on.
    struct Case {
        const char* name;
        const char* fen;
        bool ending;
        int cutRank, cutFile;   // 255 none
        int reached;            // cut lines the minor piece reaches (when both cuts are edges)
    };
    // With the king on a8 the rook on c7 holds him on rank 7, the eighth, and the rook on b1 on
    // file 0, the a-file. The bishop on e5 reaches h8 and a1, one square on each line, which makes
    // 2; the bishop on h2 is stopped by its own rook on c7 and reaches none. The knight on c6
    // jumps to b8 and a5. A king on d8 has no cut file, hence 255, but its cut rank is still
    // found.
    const Case cases[] = {
        {"rooks cut both lines, bishop reaches neither", "k7/2R5/8/7n/8/8/7B/1R5K w", true, 7, 0, 0},
        {"the bishop reaches both cut lines", "k7/2R5/8/4B2n/8/8/7K/1R6 w", true, 7, 0, 2},
        {"a knight near both lines", "k7/2R5/2N5/7n/8/8/7K/1R6 w", true, 7, 0, 2},
        {"a knight far from both", "k7/2R5/8/7n/8/8/7K/1R5N w", true, 7, 0, 0},
        {"Black's knight on the king's rank", "k6n/2R5/8/8/8/8/7B/1R5K w", true, 7, 0, 0},
        {"White has a queen too", "k7/2R5/8/7n/8/8/7B/1R4QK w", false, 7, 0, 0},
        {"Black has a rook", "k7/2R5/8/7r/8/8/7B/1R5K w", false, 7, 0, 0},
        {"the king off the corner zone", "3k4/2R5/8/7n/8/8/7B/1R5K w", false, 7, 255, 0},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return IsTwoRooksVersusMinorEnding(t.board); }, c.name), c.ending) << c.name;
        uint8_t rook = NO_SQUARE;
        const uint8_t rank = Unchanged(t.board, [&] { return FindRookCutRank(t.board, &rook); }, c.name);
        const uint8_t file = Unchanged(t.board, [&] { return FindRookCutFile(t.board, &rook); }, c.name);
        EXPECT_EQ(rank, c.cutRank) << c.name;
        EXPECT_EQ(file, c.cutFile) << c.name;
        // The count needs two real lines, so it is left out for the king on d8, where the file is
        // 255.
        if (c.cutRank != 255 && c.cutFile != 255) {
            EXPECT_EQ(CountCutLinesReachedByMinorPiece(t.board, file, rank), c.reached) << c.name;
        }
    }
}

// ---------------------------------------------------------------- keeping the black king on the rim

TEST(DeepPathPredicates, KeepBlackKingOffInnerSquares) {
    // The flag adds a demand on the distance between the kings, and the depth allows for Black's
    // own move when he is to play.
    struct Case {
        const char* name;
        const char* fen;
        int depth;
        bool twoApart;
        bool expected;
    };
    // With the flag set, kings on a8 and e1 give false and kings on a8 and b6, two ranks apart,
    // give true. With Black to move, the queen on c7 takes a7, b7 and b8 from the king, so he
    // stays on the rim for want of a move. Without her he can step to b7 and the answer is false.
    const Case cases[] = {
        {"White to move, king on the rim", "k7/8/8/8/8/8/8/4K2Q w", 0, false, true},
        {"on the rim, but the kings stand apart", "k7/8/8/8/8/8/8/4K2Q w", 0, true, false},
        {"the kings two squares apart on the rim", "k7/8/1K6/8/8/8/8/7Q w", 0, true, true},
        {"Black without a move stays on the rim", "k7/2Q5/8/8/8/8/8/4K3 b", 1, false, true},
        {"a lone black king walks off the rim", "k7/8/8/8/8/8/8/4K3 b", 1, false, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanWhiteKeepBlackKingOffInnerSquares(t.board, c.depth, c.twoApart); },
                            c.name),
                  c.expected)
            << c.name;
    }
}

}  // namespace
