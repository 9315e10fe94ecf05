// The line, attacked-piece, king-zone and material questions the black-reply
// ordering asks.
#include <gtest/gtest.h>

#include "engine/ordering/reply_ordering_king_zone.h"
#include "engine/ordering/reply_ordering_lines.h"
#include "engine/run/search_context.h"
#include "engine/support/board_cases.h"
#include "engine/support/test_boards.h"

namespace {

// The rank is only the path of the search; the pin itself runs along another line. From the asked
// square the search follows the rank towards the king's file, and the first man it meets must be a
// pinned black one. From a6, with the king on e8, it passes b6 and meets the knight on c6, which
// the bishop on a4 holds through b5 and d7. A white knight on b6 is met first and gives none.
TEST(ReplyOrderingLines, PinnedBlackPieceOnRankTowardKing) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        const char* pinned;  // "" = 0
    } cases[] = {
        {"a knight pinned on the king's diagonal", "4k3/8/2n5/8/B7/8/8/K7 w", "a6", "c6"},
        {"the same knight unpinned", "4k3/8/2n5/8/8/8/8/K7 w", "a6", ""},
        {"the square on the king's file", "4k3/8/8/8/8/8/8/K3R3 w", "e4", ""},
        {"a rank line does not count", "r1n1k3/8/8/8/8/8/8/K7 w", "a8", ""},
        {"the first piece is white", "4k3/8/1Nn5/8/B7/8/8/K7 w", "a6", ""},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // None is 0 here, which is also the index of a1, while the uncovered-figure search further
        // down answers NO_SQUARE. The two markers must not be swapped in the expectations.
        EXPECT_EQ(FindPinnedBlackPieceOnRankTowardKing(t.board, Sq(c.square)), *c.pinned ? Sq(c.pinned) : 0) << c.name;
    }
}

// White men do not stop a line but black men do: the rook on a1 looks past c1 and finds the bishop
// on e1 beside the king on f2, while a black knight on b1 shuts that line. Near is wider than
// adjacent, since the man on d3 counts with the king on f3.
TEST(ReplyOrderingLines, BlackPieceHitsNearBlackKing) {
    const SquareCase cases[] = {
        {"the rook passes the knight and hits the bishop", "8/8/8/8/8/8/5k2/r1N1B2K b", "a1", true},
        {"a white piece far from the black king", "k7/8/8/8/8/8/8/r1N4K b", "a1", false},
        {"a black piece ends the walk", "8/8/8/8/8/8/5k2/rn2B2K b", "a1", false},
        {"a pawn's capture square", "8/8/8/8/4p3/3N1k2/8/7K b", "e4", true},
        {"a knight's jump", "8/8/8/8/8/3B1k2/8/2n4K b", "c1", true},
        {"a queen along a diagonal", "8/8/8/8/8/3N1k2/8/1q5K b", "b1", true},
        {"the king itself never", "8/8/8/8/8/4Nk2/8/7K b", "f3", false},
    };
    ExpectEachSquare(cases,
                     [](TChessboard& b, uint8_t s) { return DoesBlackPieceAttackWhitePieceNearBlackKing(b, s); });
}

// Empty squares and white pawns are no targets, while a knight may count a black rook it guards. A
// rook looks through a white pawn or the white king to the knight on e2, but a black pawn on c2
// ends its line without counting as a target.
TEST(ReplyOrderingLines, BlackPieceUsableTarget) {
    const SquareCase cases[] = {
        {"a knight whose jump squares are empty", "k7/5r2/8/8/8/8/8/K6n b", "h1", false},
        {"a knight jumping onto its own rook", "k6n/5r2/8/8/8/8/8/K7 b", "h8", true},
        {"a knight that reaches only a white pawn", "k6n/5P2/8/8/8/8/8/K7 b", "h8", false},
        {"a rook passing a white pawn onto a knight", "k7/8/8/8/8/8/r1P1N2K/8 b", "a2", true},
        {"a rook stopped by a black piece", "k7/8/8/8/8/8/r1p1N2K/8 b", "a2", false},
        {"a rook passing the white king", "k7/8/8/8/8/8/r1K1N3/8 w", "a2", true},
    };
    ExpectEachSquare(cases, [](TChessboard& b, uint8_t s) { return HasBlackPieceUsableTarget(b, s); });
}

TEST(ReplyOrderingLines, RateListedPieceStakes) {
    // The rook on d3 attacks the queen on d1, not the rook on h1.
    TestBoard t("k7/8/8/8/8/3r4/8/K2Q3R w");
    const struct {
        const char* name;
        // n tells how many entries are listed. The unused second slot holds 0, which would
        // otherwise read as the square a1.
        uint8_t squares[2], flags[2], n;
        int8_t expected;
    } cases[] = {
        {"a safe rook and a threatened queen", {Sq("h1"), Sq("d1")}, {0, 0}, 2, -1},
        {"a safe rook alone", {Sq("h1"), 0}, {0, 0}, 1, 3},
        {"a threatened queen alone", {Sq("d1"), 0}, {0, 0}, 1, -4},
        {"an empty square is skipped", {Sq("e4"), 0}, {0, 0}, 1, 0},
        {"flagged: no pawn takes there, no queen", {Sq("h1"), 0}, {1, 0}, 1, 0},
    };
    // The entries add up: the rook on h1, which nothing attacks, gives 3 and the queen on d1,
    // which the rook on d3 attacks, gives -4, so both together give -1. An empty square adds 0.
    for (const auto& c : cases) EXPECT_EQ(RateListedPieceStakes(t.board, c.n, c.squares, c.flags, 0), c.expected) << c.name;
    // Without rooks and queens on the board a minor piece counts 3.
    TestBoard minors("k7/8/8/8/8/8/8/K2N4 w");
    const uint8_t knight[1] = {Sq("d1")}, zero[1] = {0};
    EXPECT_EQ(RateListedPieceStakes(minors.board, 1, knight, zero, 0), 3);
    // Only the last argument differs from the call above, and raising it from 0 to 1 takes one
    // point off the same knight.
    EXPECT_EQ(RateListedPieceStakes(minors.board, 1, knight, zero, 1), 2);
    // One listed square each: flagged black men, and White in check.
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        uint8_t flag;
        int8_t expected;
    } single[] = {
        {"flagged, a white pawn takes it", "k7/8/8/4n3/3P4/8/8/K2R4 w", "e5", 1, 2},
        {"a flagged queen a white knight attacks", "k7/8/8/4q3/8/5N2/8/7K w", "e5", 1, 5},
        {"a flagged queen only White's queen attacks", "k7/8/8/4q3/8/8/8/4Q2K w", "e5", 1, 0},
        {"in check, beside the king where no black man reaches", "k7/8/8/8/8/8/6N1/r6K w", "g2", 0, 2},
        {"in check, beside the king where a rook reaches", "k7/8/8/8/8/8/r5N1/r6K w", "g2", 0, 0},
        {"in check, away from the king", "k7/8/8/8/8/2N5/8/r6K w", "c3", 0, 0},
    };
    // With White in check a listed man counts only beside the king and out of Black's reach: the
    // knight on g2 gives 2, drops to 0 once a rook on a2 looks along the second rank, and gives 0
    // on c3.
    for (const auto& c : single) {
        TestBoard b(c.fen);
        const uint8_t square[1] = {Sq(c.square)}, flag[1] = {c.flag};
        EXPECT_EQ(RateListedPieceStakes(b.board, 1, square, flag, 0), c.expected) << c.name;
    }
}

// The pawn step empties d5, which opens the fifth rank from a5 to g5 or the diagonal from b3 to
// f7. A find needs a white slider that fits the line and is free to use it, and a target that is
// unprotected or worth more than the slider. On d4 the pawn attacks e3, so with the king there
// White has to answer the check first and nothing is reported.
TEST(ReplyOrderingLines, BlackFigureUncoveredByLastMove) {
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        const char* figure;  // "" = 255
    } cases[] = {
        {"an unprotected knight behind the pawn", "7k/8/8/R2p2n1/8/8/8/K7 b", "d5-d4", "g5"},
        {"the knight protected by a pawn", "7k/8/7p/R2p2n1/8/8/8/K7 b", "d5-d4", ""},
        {"a queen behind is worth more than the rook", "7k/8/7p/R2p2q1/8/8/8/K7 b", "d5-d4", "g5"},
        {"a bishop does not fit a rank", "7k/8/8/B2p2n1/8/8/8/K7 b", "d5-d4", ""},
        {"along a diagonal: Bb3 behind d5 onto Nf7", "7k/5n2/8/3p4/8/1B6/8/K7 b", "d5-d4", "f7"},
        {"the uncovering move checks White", "7k/8/8/R2p2n1/8/4K3/8/8 b", "d5-d4", ""},
        {"the rook pinned on its file by Ra8", "r6k/8/8/R2p2n1/8/8/8/K7 b", "d5-d4", ""},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TChessboard* after = Play(t.board, c.move);
        // The next line dereferences the result, so this has to be an ASSERT, which leaves the
        // test at once, and not an EXPECT, which would carry on with a null pointer.
        ASSERT_NE(after, nullptr) << c.name;
        EXPECT_EQ(FindBlackFigureUncoveredByLastMove(*after), *c.figure ? Sq(c.figure) : NO_SQUARE) << c.name;
    }
}

TEST(ReplyOrderingLines, WhiteFirstRankPieceBeyondKingReach) {
    // Bd3-f1+ : c1 shares the first rank with f1, the white king is far.
    TestBoard t("k7/8/8/8/8/3b3K/8/8 b");
    TChessboard* after = Play(t.board, "Bd3-f1");
    ASSERT_NE(after, nullptr);
    // No white man stands on the first rank here, so an empty c1 is enough for a yes, whatever the
    // name suggests.
    EXPECT_TRUE(IsWhiteFirstRankPieceBeyondKingReach(*after, Sq("c2")));
    EXPECT_FALSE(IsWhiteFirstRankPieceBeyondKingReach(*after, Sq("c3")));  // not on ranks 1 and 2
    EXPECT_FALSE(IsWhiteFirstRankPieceBeyondKingReach(*after, NO_SQUARE));
    TestBoard quiet("k7/8/8/8/8/3b3K/8/8 w");
    EXPECT_FALSE(IsWhiteFirstRankPieceBeyondKingReach(quiet.board, Sq("c2")));  // White not in check
    EXPECT_FALSE(CanBlackKnightReachSquareNearWhiteKing(quiet.board, Sq("c2")));
}

// In the formula the rank is the king's, counted from 0. For a2 with the king on e4, m is 4 and
// the rank 3, so 4 + max(4, 4) = 8. For f1 with the king on e2, m is 1 and the rank 1, so 1 +
// max(1, 6) = 7. The square e5 lies three ranks above e2 on the same file, hence 3 * 12 = 36.
TEST(ReplyOrderingKingZone, BlackKingApproachScore) {
    const struct {
        const char* fen;
        const char* square;
        uint8_t expected;
    } cases[] = {
        {"8/4k3/8/8/8/8/8/K7 w", "d6", 0},    // king on the 7th rank, one file aside
        {"8/8/8/8/8/8/4k3/K7 w", "e5", 36},   // 12 per rank above the king
        {"8/8/8/8/4k3/8/8/K7 w", "e4", 255},  // the king's own square
        {"8/8/8/8/4k3/8/8/K7 w", "e2", 0},    // the king's file below it
        {"8/8/8/8/4k3/8/8/K7 w", "a2", 8},    // m + max(m, 7 - rank)
        {"8/8/8/8/8/8/4k3/K7 w", "f1", 7},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        const uint8_t s = Sq(c.square);
        // A square index is eight times the rank plus the file, both from 0: e4 is 28, which
        // splits into file 4 and rank 3.
        EXPECT_EQ(BlackKingApproachScore(t.board, int8_t(s & 7), int8_t(s >> 3)), c.expected) << c.fen << " " << c.square;
    }
}

TEST(ReplyOrderingKingZone, BlackKingWalk) {
    const struct {
        const char* name;
        const char* fen;
        uint8_t steps;
        bool expected;
    } cases[] = {
        {"a free king in the middle", "8/8/8/4k3/8/8/8/K7 w", 1, true},
        {"every neighbour attacked", "k7/8/1Q6/8/8/8/8/K7 b", 1, false},
        {"every neighbour attacked, two steps", "k7/8/1Q6/8/8/8/8/K7 b", 2, false},
        // g8, g7 and h7 hold black men, yet g7 has room around it.
        {"neighbours holding black pieces still count", "6rk/6pp/8/8/8/8/8/K7 w", 1, true},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(CanBlackKingWalk(t.board, c.steps, int8_t(t.board.m_byBlackKingFile), int8_t(t.board.m_byBlackKingRank)),
                  c.expected)
            << c.name;
    }
}

// The square below each listed one is what gets measured. With the king on b3, c1 still counts
// although it is two ranks away, so near means more than adjacent.
TEST(ReplyOrderingKingZone, ListedSquaresNearBlackKing) {
    TestBoard t("8/8/8/8/8/1k6/8/K7 w");
    TSmallSquareList list{};
    for (const char* s : {"a3", "c2", "d5", "a1", "h2"}) list.AddUnique(Sq(s));
    // a3 counts through a2, c2 through c1; d5 is above a3, a1 has no square
    // below, h2's h1 is far.
    EXPECT_EQ(CountListedSquaresNearBlackKing(t.board, list), 2);
}

// The king on a1 has a2, b1 and b2 beside it. The rook on b3 covers b2 and b1, and only a second
// rook on a3 covers a2; the king's own reach is left out, so a lone king always has an uncovered
// neighbour here.
TEST(ReplyOrderingKingZone, SquareNextToWhiteKingUncovered) {
    const BoardCase cases[] = {
        {"a lone king: its own reach does not cover", "k7/8/8/8/8/8/8/K7 w", true},
        {"two rooks cover a2, b2 and b1", "k7/8/8/8/8/RR6/8/K7 w", false},
        {"one rook leaves a2", "k7/8/8/8/8/1R6/8/K7 w", true},
    };
    ExpectEachBoard(cases, [](TChessboard& b) { return HasSquareNextToWhiteKingUncoveredByWhite(b); });
}

// A knight can count as well as a heavy piece: it does when White has only pawns left. With a
// bishop still on the board the captured man itself has to be heavy, and a remaining rook makes
// the capture of a knight answer no.
TEST(ReplyOrderingKingZone, LastMoveTookWhiteHeavyPiece) {
    const MoveCase cases[] = {
        {"only pawns left, a knight taken", "k1r5/8/8/8/8/2N5/7P/K7 b", "Rc8:c3", true},
        {"a bishop left, a knight taken", "k1r5/8/8/8/8/2N5/7B/K7 b", "Rc8:c3", false},
        {"a bishop left, a queen taken", "k1r5/8/8/8/8/2Q5/7B/K7 b", "Rc8:c3", true},
        {"White keeps a rook", "k1r5/8/8/8/8/2N5/7R/K7 b", "Rc8:c3", false},
        {"nothing taken", "k1r5/8/8/8/8/8/7P/K7 b", "Rc8-c3", false},
    };
    ExpectEachAfterMove(cases, [](TChessboard& b) { return DidLastMoveTakeWhiteHeavyPiece(b); });
}

// The first answer needs a single white queen or rook that Black can take. The second needs one
// white attacker on a figure beside the black king: the rook on a8 hits the knight on d8, and the
// king's own guard from e8 does not spoil it, but a bishop on c7 does, and so does a second white
// attacker on d1.
TEST(ReplyOrderingKingZone, LoneWhiteHeavyPieceAndFiguresBesideTheKing) {
    const struct {
        const char* name;
        const char* fen;
        bool loneTaken, besideTaken;
    } cases[] = {
        {"a queen and a rook: never", "k7/8/8/8/8/8/1q6/KQR5 w", false, false},
        {"a lone rook the black queen takes", "k7/8/8/8/8/8/8/K1R3q1 w", true, false},
        {"a lone queen out of reach", "k7/8/8/8/8/8/8/KQ6 w", false, false},
        {"a knight beside the king, one attacker", "R2nk3/8/8/8/8/8/8/K7 w", false, true},
        {"the knight defended by a bishop", "R2nk3/2b5/8/8/8/8/8/K7 w", false, false},
        {"the knight attacked twice", "R2nk3/8/8/8/8/8/8/K2R4 w", false, false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(CanBlackCaptureLoneWhiteHeavyPiece(t.board), c.loneTaken) << c.name;
        EXPECT_EQ(CanWhiteCaptureFigureBesideBlackKing(t.board), c.besideTaken) << c.name;
    }
}

// Black's one mobile piece is a rook or queen and the king has no flight.
TEST(ReplyOrderingKingZone, LoneMobileHeavyPieceWithTheKingBoxed) {
    // The white king on a6 covers a7 and b7 and the rook on b1 covers b8, so removing that rook
    // frees the king. The mobile pawn stands once below and once above the black rook, so a search
    // that stopped at the rook would miss one of them.
    const BoardCase cases[] = {
        {"a rook, the king shut in a8", "k7/8/K7/7r/8/8/8/1R6 b", true},
        {"a queen", "k7/8/K7/7q/8/8/8/1R6 b", true},
        {"a knight", "k7/8/K7/7n/8/8/8/1R6 b", false},
        {"a pawn that can move as well", "k7/8/K7/7r/8/7p/8/1R6 b", false},
        {"a pawn listed after the rook", "k7/8/K5p1/7r/8/8/8/1R6 b", false},
        {"the king with b8 free", "k7/8/K7/7r/8/8/8/8 b", false},
    };
    ExpectEachBoard(cases, [](TChessboard& b) { return IsLoneMobileBlackHeavyPieceWithKingBoxed(b); });
}

// The lines through the squares the last black move vacated: its
// from-square, and for an en-passant capture the taken pawn's square too.
// Bh3-f1+ each time; the square asked about is c2, so the first-rank square
// is c1, or a white-held neighbour of it when c1 holds a white piece.
TEST(ReplyOrderingLines, FirstRankSquareChoiceAndTheKingsLine) {
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } cases[] = {
        {"c1 empty, the king far and off its lines", "k7/8/8/1K6/8/7b/8/8 b", true},
        {"the king on the c-file with c1", "k7/8/8/8/2K5/7b/8/8 b", false},
        {"c1 held, no white neighbour", "k7/8/8/1K6/8/7b/8/2N5 b", false},
        {"c1 held, the right neighbour d1 taken", "k7/8/8/1K6/8/7b/8/2NR4 b", true},
        {"the left neighbour b1 comes first, on the king's file", "k7/8/8/1K6/8/7b/8/1BNR4 b", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TChessboard* after = Play(t.board, "Bh3-f1");
        ASSERT_NE(after, nullptr) << c.name;
        // The answer depends on White being in check. Without this guard the false cases could
        // pass for the wrong reason.
        ASSERT_GE(after->m_chWhiteChecker, 0) << c.name;
        EXPECT_EQ(IsWhiteFirstRankPieceBeyondKingReach(*after, Sq("c2")), c.expected) << c.name;
    }
}

TEST(ReplyOrderingLines, WhiteLinesThroughVacatedSquares) {
    // The bishop b1 would win the knight h7 through e4 once e4 is empty.
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        int count;
    } cases[] = {
        {"en passant empties e4 too", "k7/7n/8/8/3pP3/8/8/1B5K b - e3", "d4:e3", 1},
        {"a plain push leaves e4 occupied", "k7/7n/8/8/3pP3/8/8/1B5K b", "d4-d3", 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TChessboard* p = Play(t.board, c.move);
        ASSERT_NE(p, nullptr) << c.name;
        uint8_t pieces[16], attackers[16];
        const uint8_t n = ListWhiteLinesThroughVacatedSquares(*p, pieces, attackers);
        EXPECT_EQ(n, c.count) << c.name;
        // The two arrays are parallel, pieces[i] being the target of attackers[i]. They start
        // uninitialised, so entry 0 may be read only when a line was reported.
        if (n == 1) {
            EXPECT_EQ(pieces[0], Sq("h7")) << c.name;
            EXPECT_EQ(attackers[0], Sq("b1")) << c.name;
        }
    }
}

}  // namespace
