// Predicates of the white-move analysis: the white king's march route, the
// key figure's line, stalemate and promotion-square tests, the bishop's
// mobility, pawn races, capturable and en-prise pieces, pawn structure and
// the distance keys of the candidate scoring. Each table checks that the
// record comes back unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/analysis/analysis_node_predicates.h"
#include "engine/analysis/candidate_test_predicates.h"
#include "engine/analysis/pawn_analysis_predicates.h"
#include "board/geometry.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/predicate_test_util.h"
#include "engine/support/test_boards.h"

namespace {

// Puts the white-move analysis predicates through tables of small positions and compares their
// verdicts, codes and move lists with set expectations. A test builds a TestBoard from a FEN text,
// sets the heuristic bits or search-context fields the predicate reads where it needs them, makes
// the call and reports a mismatch under the case's name. Calls that may play trial moves mostly
// run through Unchanged, so a predicate that leaves the board altered is noticed as well. Squares
// travel as indices and are turned into text by this helper, which the last test groups, outside
// the unnamed namespace, use too.
std::string Name(uint8_t s) {
    // Predicates answer with an index above 63 when they find no square. Without this test 255
    // would print as "hP", since 255 & 7 is 7 and 255 >> 3 is 31, which is no readable square.
    if (s > 63) return "none";
    // The low three bits are the file and the bits above them the rank, both from zero: 12 gives
    // file 4 and rank 1, so "e2".
    return std::string{char('a' + (s & 7)), char('1' + (s >> 3))};
}

// The braces zero the list before squares are added, so SmallList({}) is a valid empty list, and
// several tests pass it to mean that nothing is listed.
TSmallSquareList SmallList(std::initializer_list<const char*> squares) {
    TSmallSquareList list{};
    for (const char* s : squares) list.AddUnique(Sq(s));
    return list;
}

// ---------------------------------------------------------------- king march route

struct RouteCase {
    const char* name;
    const char* fen;
    // The limit on the march comes from here: the same open board has a route with 19 and none
    // with 9.
    uint16_t plies;
    const char* first;  // first step, "none" for no route, "*" any neighbour
    int length;         // steps, 255 for no route
};

TEST(WhiteKingRoute, FirstStepAndLengthOr255) {
    // The length counts king steps up to the black king's own square: a1 to h8 is 7, c1 to a1 is
    // 2. Black rooks lengthen the way, to 8 with one on e4 and to 10 with one on a4. In the two
    // closed positions a1 has no usable neighbour: the rooks on b3 and c2 attack a2, b1 and b2, or
    // White's own men stand on those squares.
    const RouteCase cases[] = {
        {"open board, in reach", "7k/8/8/8/8/8/8/K7 w", 19, "b2", 7},
        {"open board, beyond the step limit", "7k/8/8/8/8/8/8/K7 w", 9, "none", 255},
        {"kings two files apart", "8/8/8/8/8/8/8/k1K5 w", 9, "*", 2},
        {"every neighbour attacked by Black", "7k/8/8/8/8/1r6/2r5/K7 w", 19, "none", 255},
        {"own pieces wall the king in", "7k/8/8/8/8/8/PP6/KR6 w", 19, "none", 255},
        {"a loose black rook is taken on the way", "7k/8/8/8/r7/8/8/K7 w", 21, "b2", 10},
        {"the rook's lines cost a step", "7k/8/8/8/4r3/8/8/K7 w", 21, "*", 8},
    };
    for (const RouteCase& c : cases) {
        TestBoard t(c.fen, c.plies);
        uint8_t out[2];
        Unchanged(t.board, [&] { return FindWhiteKingRoute(t.board, out); }, c.name);
        // With "*" the case fixes only that the first step is a neighbour of the king, not which
        // of several equal steps is chosen.
        if (std::string(c.first) == "*") EXPECT_EQ(KingDistance(out[0], t.board.WhiteKingSquare()), 1) << c.name;
        else EXPECT_EQ(Name(out[0]), c.first) << c.name;
        EXPECT_EQ(out[1], c.length) << c.name;
    }
}

// Playing on the dark squares with the black king kept strictly on the edge:
// the white king stays off the squares between its dark bishop and the black
// king's zone, where it would open a flight. Here its only dark step, b2, is
// such a square.
TEST(WhiteKingRoute, OffTheBishopsDiagonalUnderStrictEdgeKeeping) {
    // The first row has all the conditions for refusing b2, and each later row drops one of them:
    // the strict flag, the edge-keeping bit, the dark-square mode. Where b2 is allowed, one step
    // there and six more to h8 make 7.
    const struct {
        const char* name;
        uint8_t mode;
        bool strict;
        bool keepOnEdge;
        const char* first;
        int length;
    } cases[] = {
        {"dark squares, strict", 2, true, true, "none", 255},
        {"not strict", 2, false, true, "b2", 7},
        {"edge-keeping off", 2, true, false, "b2", 7},
        {"no one-colour play", 0, true, true, "*", 7},
    };
    for (const auto& c : cases) {
        TestBoard t("7k/8/8/8/1P6/K7/8/B7 w", 19);
        // This bit is set in each row, also with mode 0, so the last row shows that the mode
        // decides whether play is bound to one colour.
        t.board.m_nHeuristics |= SH_ONECOLORPLAYPOSSIBLE;
        if (c.keepOnEdge) t.board.m_nHeuristics |= SH_KEEPKINGONTHEEDGE;
        t.board.m_byOneColorPlay = c.mode;
        t.board.m_pSearchContext->m_bKeepKingOnEdgeStrict = c.strict;
        uint8_t out[2];
        Unchanged(t.board, [&] { return FindWhiteKingRoute(t.board, out); }, c.name);
        if (std::string(c.first) == "*") EXPECT_EQ(KingDistance(out[0], t.board.WhiteKingSquare()), 1) << c.name;
        else EXPECT_EQ(Name(out[0]), c.first) << c.name;
        EXPECT_EQ(out[1], c.length) << c.name;
    }
}

TEST(WhiteKingMarch, MeasureAndOpeningMove) {
    {
        TestBoard t("7k/8/8/8/8/1r6/2r5/K7 w", 19);
        // The rooks on b3 and c2 attack a2, b1 and b2, so the king in the corner has no first step
        // and the march has no square to report.
        EXPECT_EQ(Unchanged(t.board, [&] { return MeasureWhiteKingMarch(t.board); }), NO_SQUARE);
    }
    {
        TestBoard t("7k/8/8/8/8/8/8/K7 w", 19);
        const uint8_t step = Unchanged(t.board, [&] { return MeasureWhiteKingMarch(t.board); });
        // Several first steps may be equally good on the open board, so the check asks only for a
        // neighbour of a1.
        EXPECT_EQ(KingDistance(step, Sq("a1")), 1) << Name(step);
    }
    // An empty square or a piece without a legal move opens nothing and
    // leaves the out value alone.
    TestBoard t("7k/8/8/8/8/8/P7/K7 w", 19);
    // The 1 and 2 are marks: the two checks at the end of the test would show a write to the out
    // move on a failing path.
    TMove out{1, 2, 0, 0};
    EXPECT_FALSE(Unchanged(t.board, [&] { return FindWhiteMoveOpeningKingMarch(t.board, Sq("d4"), &out); }));
    TestBoard blocked("7k/8/8/8/8/p7/P7/K7 w", 19);
    // The a2 pawn cannot push to a3, which is occupied, and has nothing to take on b3, so there is
    // no move to try.
    EXPECT_FALSE(Unchanged(blocked.board, [&] { return FindWhiteMoveOpeningKingMarch(blocked.board, Sq("a2"), &out); }));
    EXPECT_EQ(out.m_byFrom, 1);
    EXPECT_EQ(out.m_byTo, 2);
}

TEST(WhiteKingRouteToPawn, FirstStepNextToTheTarget) {
    {
        TestBoard t("7k/8/8/8/3p4/8/8/K7 w");
        const uint8_t step = Unchanged(t.board, [&] { return RouteWhiteKingToSquare(t.board, Sq("a1"), Sq("d4"), nullptr); });
        EXPECT_EQ(KingDistance(step, Sq("a1")), 1) << Name(step);
        TSquareList forbidden{};
        forbidden.Clear();
        // The answer of the first call becomes the forbidden square of the second. The route must
        // then start with a different step that is still next to a1.
        forbidden.AddUnique(step);
        const uint8_t detour = RouteWhiteKingToSquare(t.board, Sq("a1"), Sq("d4"), &forbidden);
        EXPECT_EQ(KingDistance(detour, Sq("a1")), 1) << Name(detour);
        EXPECT_NE(detour, step);
    }
    TestBoard next("7k/8/8/8/8/p7/K7/8 w");
    // When the king already stands beside the target, the first step is the target square itself.
    EXPECT_EQ(Name(RouteWhiteKingToSquare(next.board, Sq("a2"), Sq("a3"), nullptr)), "a3") << "already next to it";
    TestBoard walled("7k/8/8/8/3p4/8/PP6/KR6 w");
    // Pawns on a2 and b2 and the rook on b1 fill the king's three neighbours, so no first step is
    // left even though Black attacks none of them.
    EXPECT_EQ(RouteWhiteKingToSquare(walled.board, Sq("a1"), Sq("d4"), nullptr), NO_SQUARE);
}

// The two squares span the box but are not answers themselves. For a1 and b2 that leaves a2 and
// b1; both are free on the open board, so the expected a2 also fixes which comes first. With the
// black rook on c2 holding the second rank the answer moves on to b1.
TEST(UnattackedSquareInBox, WidenedAlongASharedLine) {
    const struct {
        const char* fen;
        const char* a;
        const char* b;
        const char* expected;
    } cases[] = {
        {"7k/8/8/8/8/8/8/K7 w", "a1", "b2", "a2"},        // a1 and b2 left out
        {"7k/8/8/8/8/8/2r5/K7 w", "a1", "b2", "b1"},      // the rook holds rank 2
        {"7k/8/8/8/8/8/8/1K6 w", "b1", "b2", "a1"},       // a shared file widens to a to c
        {"7k/8/8/8/8/8/2r5/K7 w", "a1", "b1", "none"},    // rank 1 widens to ranks 1 and 2, all held
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Name(FindSquareUnattackedByBlackInBox(t.board, Sq(c.a), Sq(c.b))), c.expected) << c.fen << " " << c.a << c.b;
    }
}

// The result counts squares, with the start included, while the limit counts steps: a1 to h8 is 7
// steps and 8 squares, so limit 7 gives 8 and limit 6 gives 0, the answer for no route. The
// squares are stored in walking order from index 0.
TEST(KingRouteOverMap, LimitAndBlockedMap) {
    bool open[64];
    for (bool& s : open) s = true;
    uint8_t route[64];
    EXPECT_EQ(FindKingRouteOverMap(Sq("a1"), Sq("h8"), open, 7, route), 8);
    EXPECT_EQ(route[0], Sq("a1"));
    EXPECT_EQ(route[7], Sq("h8"));
    EXPECT_EQ(FindKingRouteOverMap(Sq("a1"), Sq("h8"), open, 6, route), 0) << "one step short";
    bool wall[64];
    // A king cannot step over a whole closed rank, so even the generous limit of 20 finds nothing.
    // RankOf counts from zero, which makes 3 the fourth rank.
    for (int s = 0; s < 64; ++s) wall[s] = RankOf(uint8_t(s)) != 3;  // the fourth rank closed
    EXPECT_EQ(FindKingRouteOverMap(Sq("a1"), Sq("h8"), wall, 20, route), 0);
}

// ---------------------------------------------------------------- key figure and listed pieces

TEST(KeyWhiteFigureLine, BlockerKindDecides) {
    // The black man between the rook and its king must be one that cannot move along the file. The
    // knight or bishop on e6 therefore gives the rook's square e1, while a black rook there could
    // take along the line and gives none. An empty line gives none as well.
    const struct {
        const char* name;
        const char* fen;
        const char* expected;
    } cases[] = {
        {"knight between king and rook", "4k3/8/4n3/8/8/8/8/K3R3 w", "e1"},
        {"bishop between king and rook", "4k3/8/4b3/8/8/8/8/K3R3 w", "e1"},
        {"black rook between", "4k3/8/4r3/8/8/8/8/K3R3 w", "none"},
        {"nothing between", "4k3/8/8/8/8/8/8/K3R3 w", "none"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        t.board.m_pSearchContext->m_byKeyWhiteFigureSquare = Sq("e1");
        t.board.m_pSearchContext->m_bKeyWhiteFigureIsRook = true;
        // The start values 0, which would read as a1, and 9 match no expected result of this
        // table, so the call has to write both bytes.
        uint8_t out[2] = {0, 9};
        FindKeyWhiteFigureLine(t.board, out);
        EXPECT_EQ(Name(out[0]), c.expected) << c.name;
        EXPECT_EQ(out[1], 0) << c.name;
    }
}

// The walk follows the key figure's kind; a line of the other kind gives
// nothing, and only off every line does the rook that the black king just
// stepped away from count (flag 1).
TEST(KeyWhiteFigureLine, LineKindAndTheRookLeftBehind) {
    // On a diagonal the roles change: a knight or rook between counts and a black bishop does not,
    // and the white pawn on g7 is passed over. The flag is 1 in one row, where the king has left
    // the rook's seventh rank by h7-h8. There a bishop check on g7 is possible, and it leaves h7
    // open to the king; without the bishop the answer is none.
    const struct {
        const char* name;
        const char* fen;
        const char* blackMove;  // played first, so that the position has a parent
        const char* key;
        bool rook;
        const char* expected;
        uint8_t flag;
    } cases[] = {
        {"diagonal, knight between", "7k/8/5n2/8/8/8/1B6/K7 w", nullptr, "b2", false, "b2", 0},
        {"diagonal, rook between", "7k/8/5r2/8/8/8/1B6/K7 w", nullptr, "b2", false, "b2", 0},
        {"diagonal, black bishop between", "7k/8/5b2/8/8/8/1B6/K7 w", nullptr, "b2", false, "none", 0},
        {"diagonal, white piece passed", "7k/6P1/5n2/8/8/8/1B6/K7 w", nullptr, "b2", false, "b2", 0},
        {"diagonal, rook sought", "7k/8/5n2/8/8/8/1R6/K7 w", nullptr, "b2", true, "none", 0},
        {"file, bishop sought", "4k3/8/4n3/8/8/8/8/K3B3 w", nullptr, "e1", false, "none", 0},
        {"rank, knight between", "8/8/8/8/8/8/8/R2nk2K w", nullptr, "a1", true, "a1", 0},
        {"rook left behind on the rank", "8/R6k/7B/8/8/8/8/K7 b", "h7-h8", "a7", true, "a7", 1},
        {"rook left behind, no check sends the king back", "8/R6k/8/8/8/8/8/K7 b", "h7-h8", "a7", true, "none", 0},
        {"rook left behind, now on a diagonal", "8/5KRk/8/8/8/8/8/8 b", "h7-h8", "g7", true, "none", 0},
        {"rook on the key square without a king move", "7k/R7/8/8/8/8/8/K7 w", nullptr, "a7", true, "none", 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 19);
        TChessboard* b = &t.board;
        // The context fields are set after this move and through b, so they belong to the position
        // the predicate is asked about, whether that is the root or the child.
        if (c.blackMove) b = Play(t.board, c.blackMove);
        // Play answers null when the move text cannot be played, so the pointer is checked before
        // its first use.
        ASSERT_NE(b, nullptr) << c.name;
        b->m_pSearchContext->m_byKeyWhiteFigureSquare = Sq(c.key);
        b->m_pSearchContext->m_bKeyWhiteFigureIsRook = c.rook;
        uint8_t out[2] = {0, 9};
        FindKeyWhiteFigureLine(*b, out);
        EXPECT_EQ(Name(out[0]), c.expected) << c.name;
        EXPECT_EQ(out[1], c.flag) << c.name;
    }
}

TEST(PawnEnding, ClassifiedByRunnerRoomAndRunningBlackPawn) {
    // The rows bear out three codes. 0 is the answer unless Black has a running pawn and the black
    // king has room. With both, 255 means that a white runner also gets through in the half-moves
    // left, and 1 that it does not: the h2 pawn gives 255 with 19 and 1 with 9. Black figures, or
    // too many or too strong white ones, also give 0. A queen on d7 leaves the king on h8 the
    // square g8 alone, which is not counted as room.
    const struct {
        const char* name;
        const char* fen;
        uint16_t plies;
        uint8_t expected;
    } cases[] = {
        {"no black pawn", "8/8/8/4k3/8/8/7P/7K w", 19, 0},
        {"a black figure", "8/8/8/4k3/8/p7/6nP/7K w", 19, 0},
        {"three white figures", "8/8/8/4k3/8/p7/7P/4NNBK w", 19, 0},
        {"two white figures, one a rook", "8/8/8/4k3/8/p7/7P/5NRK w", 19, 0},
        {"runner, room, running black pawn", "8/8/8/4k3/8/p7/7P/7K w", 19, 255},
        {"runner too far for the half-moves", "8/8/8/4k3/8/p7/7P/7K w", 9, 1},
        {"runner, no running black pawn", "8/8/8/p3k3/8/8/7P/7K w", 19, 0},
        {"queen: one free square is not room", "7k/3Q4/8/8/7p/p7/7P/7K w", 19, 0},
        {"queen: two free squares", "7k/8/3Q4/8/7p/p7/7P/7K w", 19, 1},
        {"no room, king on the edge", "7k/4N1pp/8/8/8/p7/8/7K w", 19, 0},
        {"runner, running black pawn, no room", "7k/4N1pp/8/8/8/p7/3P4/7K w", 19, 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, c.plies);
        t.board.m_shPliesLeft = c.plies;
        EXPECT_EQ(Unchanged(t.board, [&] { return ClassifyPawnEnding(t.board, NO_SQUARE); }, c.name), c.expected) << c.name;
    }
}

TEST(BishopBarrier, BlackPawnsOutOfTheQueensAndKingsWay) {
    // The later rows vary the first. The pawn must be high enough, e6 but not e3, unless the white
    // king stands below it on its file. It may not be on a file next to the queen's or the white
    // king's. Two pawns must not stand on neighbouring files: c6 and e6 pass, c6 and d6 do not. A
    // black knight that can move ends the pattern.
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } cases[] = {
        {"far pawn, high enough", "1k6/8/4p3/8/8/8/8/Q6K w", true},
        {"the same pawn too low", "1k6/8/8/8/8/4p3/8/Q6K w", false},
        {"low pawn with the white king below it", "1k6/8/8/8/8/4p3/4K3/Q7 w", true},
        {"next to the queen's file, however high", "1k6/4p3/8/8/8/8/8/3Q3K w", false},
        {"next to the white king's file", "1k6/8/4p3/8/8/8/8/Q4K2 w", false},
        {"pawns on neighbouring files", "1k6/8/2pp4/8/8/8/8/Q6K w", false},
        {"pawns two files apart", "1k6/8/2p1p3/8/8/8/8/Q6K w", true},
        {"a mobile black knight", "1k6/8/4p3/8/8/8/5n2/Q6K w", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 19);
        EXPECT_EQ(Unchanged(t.board, [&] { return IsBishopBarrierWin(t.board); }, c.name), c.expected) << c.name;
    }
}

TEST(RookAndPawnAgainstPawns, PatternRules) {
    // White needs a rook on the first rank that Black cannot take, with a pawn and no second
    // figure, against at least two low black pawns on files that do not touch. Rank three still
    // counts as low and rank four does not, so c4 leaves a2 alone. The pawn on f2 and the king on
    // f2 both attack g1, and either breaks the pattern.
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } cases[] = {
        {"rook on the first rank, two low pawns apart", "k7/8/8/8/4P3/8/p1p5/6RK w", true},
        {"a3 counts as low", "k7/8/8/8/4P3/p7/2p5/6RK w", true},
        {"one low pawn only", "k7/8/8/8/2p1P3/8/p7/6RK w", false},
        {"pawns on neighbouring files", "k7/8/8/8/4P3/8/pp6/6RK w", false},
        {"rook off the first rank", "k7/8/8/8/4P3/8/p1p3R1/7K w", false},
        {"pawn above the rook can take it", "k7/8/8/8/4P3/8/p1p2p2/6RK w", false},
        {"rook next to the black king", "8/8/8/8/4P3/8/p1p2k2/6RK w", false},
        {"a black figure", "k7/8/8/8/4P3/8/p1p1n3/6RK w", false},
        {"a second white figure", "k7/8/8/8/4P3/8/p1p5/5NRK w", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 19);
        EXPECT_EQ(Unchanged(t.board, [&] { return IsRookAndPawnAgainstPawnsPattern(t.board); }, c.name), c.expected)
            << c.name;
    }
}

// Taking the lone black figure must leave a won pawn ending (class 1).
TEST(LoneBlackFigure, SafeCaptureIntoAWonPawnEnding) {
    // Both halves of the rule are covered. The d3 pawn defends e2, so the capture fails at once.
    // With the black pawn on h5 in place of b4 the capture is possible, but no pawn runs
    // afterwards and the ending does not reach class 1.
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } cases[] = {
        {"rook takes the knight", "7K/8/8/4k3/1p6/8/4n3/4R3 w", true},
        {"the knight is defended", "7K/8/8/4k3/1p6/3p4/4n3/4R3 w", false},
        {"rook and knight against the knight", "7K/8/8/4k3/1p6/8/4n3/4R1N1 w", false},
        {"two black figures", "7K/8/8/4k3/1p6/8/4n2b/4R3 w", false},
        {"no running black pawn after the capture", "7K/8/8/4k2p/8/8/4n3/4R3 w", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 19);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanWhiteWinLoneBlackFigure(t.board); }, c.name), c.expected) << c.name;
    }
}

TEST(MostValuableListedPiece, QueenBeforeRookFirstOfEquals) {
    // The last two rows hold the same two rooks listed in opposite order. The first one listed is
    // expected each time, so a later piece of equal value must not replace the one already found;
    // a queen does replace a rook.
    const struct {
        const char* fen;
        std::initializer_list<const char*> listed;
        const char* expected;
    } cases[] = {
        {"4k3/8/8/8/2r1q3/8/8/K7 w", {"c4", "e4"}, "e4"},
        {"4k3/8/8/8/2r1r3/8/8/K7 w", {"e4", "c4"}, "e4"},
        {"4k3/8/8/8/2r1r3/8/8/K7 w", {"c4", "e4"}, "c4"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        t.board.m_nHeuristics |= SH_DONTLETFIGUREUNBLOCK;
        ListFigures(t.board, c.listed);
        EXPECT_EQ(Name(FindMostValuableDLFUPiece(t.board)), c.expected) << c.fen;
    }
}

TEST(AdvancingBlackPawn, NoneAboveTheThirdRank) {
    // The pawns stand on a6 and b5. Neither has come down to the third rank, so no square is
    // reported.
    TestBoard far("4k3/8/p7/1p6/8/8/8/K7 w");
    EXPECT_EQ(Unchanged(far.board, [&] { return FindAdvancingBlackPawn(far.board); }), NO_SQUARE);
}

// ---------------------------------------------------------------- candidate checks

TEST(CandidateCheckWithUncapturableChecker, OverTheSavedList) {
    // The king step from e4 to d4 checks by opening the e-file, so the checker is the rook on e1
    // and not the man that moved. For e2-e4 the check on f5 stands because the d3 pawn protects
    // e4, but a black pawn on d4 can take on e3 en passant, and the verdict turns to false.
    const struct {
        const char* name;
        const char* fen;
        std::vector<const char*> candidates;
        bool expected;
    } cases[] = {
        {"no candidates", "4k3/8/8/8/4K3/8/8/4R3 w", {}, false},
        {"a king step uncovers the rook", "4k3/8/8/8/4K3/8/8/4R3 w", {"Ke4-d4"}, true},
        {"a king step uncovers nothing", "4k3/8/8/8/4K3/8/8/8 w", {"Ke4-d4"}, false},
        {"a quiet move is no check", "4k3/8/8/8/4K3/8/8/4R3 w", {"Re1-a1"}, false},
        {"knight moves that give no check", "4k3/8/8/8/8/4N3/8/K7 w", {"Ne3-f5", "Ne3-d5"}, false},
        {"a knight check from f6", "4k3/8/8/7N/8/8/8/K7 w", {"Nh5-f6"}, true},
        {"a knight check a pawn takes", "4k3/6p1/8/7N/8/8/8/K7 w", {"Nh5-f6"}, false},
        {"a protected double step", "8/8/8/5k2/8/3P4/4P3/K7 w", {"e2-e4"}, true},
        {"a double step taken en passant", "8/8/8/5k2/3p4/3P4/4P3/K7 w", {"e2-e4"}, false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        std::vector<TMove> moves;
        for (const char* m : c.candidates) moves.push_back(ParsedMove(m));
        TSearchContext& ctx = *t.board.m_pSearchContext;
        // The context borrows the vector's storage and does not own it. With no candidates the
        // count is 0, so the pointer is not to be read.
        ctx.m_pAnalysisSavedMoves = moves.data();
        ctx.m_byAnalysisSavedMoveCount = uint8_t(moves.size());
        EXPECT_EQ(Unchanged(t.board, [&] { return HasCandidateCheckWithUncapturableChecker(t.board); }, c.name), c.expected)
            << c.name;
        // The vector dies at the end of this pass, so the borrowed pointer and its count are
        // cleared first and cannot outlive it.
        ctx.m_pAnalysisSavedMoves = nullptr;
        ctx.m_byAnalysisSavedMoveCount = 0;
    }
}

// ---------------------------------------------------------------- the black king's neighbourhood

TEST(BlackKingNeighbourhood, VulnerableFiguresAndEdgeDistances) {
    // A defended figure is vulnerable when the taker is worth less, such as a pawn against a
    // knight or a rook against a queen; a queen against a defended queen wins nothing. An
    // undefended figure needs just an attacker, and the knight on e3 bears on d5.
    const NamedCase vulnerable[] = {
        {"defended knight, a white pawn attacks", "4k3/8/4p3/3n4/4P3/8/8/K7 w", true},
        {"defended queen, only the white queen attacks", "4k3/8/4p3/3q4/8/8/8/K2Q4 w", false},
        {"defended queen, a white rook attacks", "4k3/8/4p3/3q4/8/8/8/K2R4 w", true},
        {"undefended rook a white knight reaches", "4k3/8/8/3r4/8/4N3/8/K7 w", true},
        {"undefended rook out of reach", "4k3/8/8/3r4/8/8/8/K7 w", false},
    };
    ExpectTable(vulnerable, [](TChessboard& b, const NamedCase&) { return HasVulnerableBlackFigure(b); });

    // The two tests differ in their threshold. With the king on e8, f8 is one file away and gives
    // 0 and 0, g8 two away gives 1 and 0, and h8 three away gives 1 and 1. On the h-file the
    // distance is counted in ranks. 255 means that the question does not apply, because the king
    // is in a corner or off the edge.
    const struct {
        const char* fen;
        const char* square;
        int away, far;
    } edges[] = {
        {"k7/8/8/8/8/8/8/K7 w", "e8", 255, 255},  // a corner: no edge
        {"4k3/8/8/8/8/8/8/K7 w", "g8", 1, 0},
        {"4k3/8/8/8/8/8/8/K7 w", "h8", 1, 1},
        {"4k3/8/8/8/8/8/8/K7 w", "f8", 0, 0},
        {"8/8/8/7k/8/8/8/K7 w", "h8", 1, 1},      // the h-file: ranks count
        {"8/8/8/3k4/8/8/8/K7 w", "d8", 255, 255}, // the middle
    };
    for (const auto& e : edges) {
        TestBoard t(e.fen);
        EXPECT_EQ(IsSquareAwayFromBlackKingAlongEdge(t.board, Sq(e.square)), e.away) << e.fen << " " << e.square;
        EXPECT_EQ(IsSquareFarFromBlackKingAlongEdge(t.board, Sq(e.square)), e.far) << e.fen << " " << e.square;
    }
}

TEST(BlackKingNeighbourhood, PiecesReachingTheKingZone) {
    // The question is whether the piece can get at the squares around e8. The knight on c5 already
    // attacks d7, the rook on f1 looks up the open f-file, and the bishop on a4 stands on the
    // diagonal to e8. The pawn on f6 attacks e7 and g7, yet pawns are not counted.
    const SquareCase cases[] = {
        {"knight two files and three ranks off", "4k3/8/8/2N5/8/8/8/K7 w", "c5", true},
        {"knight too far", "4k3/8/8/8/8/8/1N6/K7 w", "b2", false},
        {"rook up a free file next to the king", "4k3/8/8/8/8/8/8/K4R2 w", "f1", true},
        {"rook blocked on its file", "4k3/8/8/5p2/8/8/8/K4R2 w", "f1", false},
        {"rook off both lines", "4k3/8/8/8/8/8/8/K1R5 w", "c1", false},
        {"bishop far off the king's diagonals", "4k3/8/8/8/8/8/8/K5B1 w", "g1", false},
        {"bishop on the king's diagonal", "4k3/8/8/8/B7/8/8/K7 w", "a4", true},
        {"queen falls back on the diagonal", "4k3/8/8/8/Q7/8/8/K7 w", "a4", true},
        {"a pawn never", "4k3/8/5P2/8/8/8/8/K7 w", "f6", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return CanWhitePieceReachBlackKingZone(b, F(c.square), R(c.square)); });
    TestBoard none("4k3/8/8/8/8/8/8/K7 w");
    EXPECT_EQ(CountWhiteAttackersAroundBlackKing(none.board), 0);
    TestBoard rook("4k3/8/8/8/8/8/8/K4R2 w");  // f7 and f8 on the rook's file
    // The total is taken per square and not per piece, so a single rook gives 2.
    EXPECT_EQ(CountWhiteAttackersAroundBlackKing(rook.board), 2);
}

// ---------------------------------------------------------------- stalemate and promotion squares

TEST(BlackStalemate, MateIsNotStalemate) {
    // In the first row the queen on c7 and the king on b6 take a7, b7 and b8 from the king without
    // giving check. With the queen on b7 the same king is in check, and that makes it mate. A pawn
    // on h3 that can still go to h2 also ends the stalemate.
    const NamedCase cases[] = {
        {"king in the corner, no move", "k7/2Q5/1K6/8/8/8/8/8 b", true},
        {"mated", "k7/1Q6/1K6/8/8/8/8/8 b", false},
        {"a pinned bishop does not spoil it", "k7/1b6/2K5/3Q4/8/8/8/8 b", false},
        {"a free pawn move", "k7/2Q5/1K6/8/8/7p/8/8 b", false},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return IsBlackStalemated(b); });
}

TEST(PromotionSquare, CoveredByOneBlackPiece) {
    // True needs exactly one black attacker and no white guard besides the king. The rook on h8 is
    // a second guard, and the knight on e7 a second attacker of g8; either one changes the answer.
    const SquareCase cases[] = {
        {"white king guards, one black rook attacks", "r7/6PK/8/8/8/8/8/k7 w", "g8", true},
        {"a white rook guards too", "r6R/6PK/8/8/8/8/8/k7 w", "g8", false},
        {"two black pieces attack", "r7/4n1PK/8/8/8/8/8/k7 w", "g8", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return IsPromotionSquareCoveredByOneBlackPiece(b, Sq(c.square)); });
}

TEST(InterceptTwoBlackLines, OppositeLinesOnly) {
    // On d5 the rook cuts both lines in each row. Two rooks on a5 and h5 share one rank and so do
    // not count as two lines, while the rank from a5 and the diagonal from b3 do.
    const MoveCase cases[] = {
        {"between two rooks on a rank", "4k3/8/8/r6r/8/8/3R4/K7 w", "Rd2-d5", false},
        {"rook's rank and bishop's diagonal", "4k3/8/8/r7/8/1b6/3R4/K7 w", "Rd2-d5", true},
    };
    for (const MoveCase& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(DoesMoveInterceptTwoBlackLines(t.board, ParsedMove(c.move)), c.expected) << c.name;
    }
}

// ---------------------------------------------------------------- white bishop mobility

TEST(WhiteBishopMobility, TrappedAndBoxReach) {
    // The bishop on a1 has b2 as its one way out. The white pawn there cannot push because of the
    // black pawn on b3, so the bishop is shut in. From h1 the way over g2 is open.
    const SquareCase trapped[] = {
        {"behind a blocked pawn on b2", "4k3/8/8/8/8/1p6/1P6/B3K3 w", "a1", true},
        {"h1 with g2 free", "4k3/8/8/8/8/8/8/4K2B w", "h1", false},
    };
    ExpectTable(trapped, [](TChessboard& b, const SquareCase& c) { return IsWhiteBishopTrappedAfterCaptures(b, Sq(c.square)); });
    TestBoard inside("8/8/8/4k3/3B4/8/8/K7 w");
    // The bishop on d4 already stands beside the king on e5, so it is in the box before it makes a
    // move.
    EXPECT_TRUE(CanBishopReachBlackKingBox(inside.board, Sq("d4"), Sq("e5")));
}

// ---------------------------------------------------------------- white pawn races

TEST(WhitePawnRaces, KingInTheSquareAndBlackPawns) {
    // The g4 pawn needs four moves to g8 while the king on a8 is six steps away. The a4 pawn also
    // needs four, with the king on h8 seven steps from a8. A black pawn counts against it on its
    // own or a neighbouring file; c5 is two files from the a-file and is ignored.
    const struct {
        const char* name;
        const char* fen;
        const char* pawn;
        bool unstoppable;
    } cases[] = {
        {"king far away", "8/8/k7/8/8/8/6P1/K7 w", "g2", false},
        {"king outside the square", "k7/8/8/8/6P1/8/8/K7 w", "g4", true},
        {"black king on the pawn's file", "6k1/8/8/8/6P1/8/8/K7 w", "g4", false},
        {"black pawn on a neighbouring file above", "k7/7p/8/8/6P1/8/8/K7 w", "g4", false},
        {"a-file pawn looks at the b-file only", "7k/8/8/2p5/P7/8/8/K7 w", "a4", true},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 19);
        EXPECT_EQ(Unchanged(t.board, [&] { return IsWhitePassedPawnUnstoppable(t.board, F(c.pawn), R(c.pawn)); }, c.name),
                  c.unstoppable)
            << c.name;
    }
}

// After g3-g4: a black knight is the only figure that may be let through,
// and only when it cannot reach the square in front of the pawn in time.
TEST(WhitePawnRaces, RaceAfterTheMoveAndTheBlackBishop) {
    // The third and fourth rows differ only in the black knight on a2. A white knight on g5, in
    // front of the pawn, spoils the race while Black has a figure and does no harm without one.
    // The knight on e6 fails the race directly, since it reaches g5 in one jump.
    const struct {
        const char* name;
        const char* fen;
        bool won;
    } races[] = {
        {"no black figure, the king too far", "k7/8/8/8/6P1/8/8/K7 b", true},
        {"a knight a jump from the front square", "k7/8/4n3/8/6P1/8/8/K7 b", false},
        {"a knight, the front square held by White", "k7/8/8/6N1/6P1/8/n7/K7 b", false},
        {"the same square held without black figures", "k7/8/8/6N1/6P1/8/8/K7 b", true},
        {"a black queen", "k7/8/8/8/6P1/8/q7/K7 b", false},
        {"the king inside the square, no white queen", "7k/8/8/8/6P1/8/8/K7 b", false},
    };
    for (const auto& c : races) {
        TestBoard t(c.fen, 18);
        // The numbers count from zero: from rank 2 on file 6 to rank 3, which is g3-g4. The boards
        // show the position after that move, with Black to reply.
        EXPECT_EQ(Unchanged(t.board, [&] { return IsWhitePawnRaceWon(t.board, 2, 6, 3); }, c.name), c.won) << c.name;
    }
    // The bishop on a1 reaches g7 along the long diagonal, which lies on the g4 pawn's path, and a
    // white pawn on b2 closes that diagonal. For a pawn already on g7 the promotion square
    // decides: a2 bears on g8, while b2 bears on g7 and does not count.
    const struct {
        const char* name;
        const char* fen;
        const char* bishop;
        const char* pawn;
        bool stops;
    } bishops[] = {
        {"on the pawn's file above it", "k7/6b1/8/8/6P1/8/8/K7 w", "g7", "g4", true},
        {"reaches the pawn's path in time", "k7/8/8/8/6P1/8/8/b6K w", "a1", "g4", true},
        {"walled in by a white pawn", "k7/8/8/8/6P1/8/1P6/b6K w", "a1", "g4", false},
        {"seventh rank: on the promotion square's diagonal", "k7/6P1/8/8/8/8/b7/7K w", "a2", "g7", true},
        {"seventh rank: off that diagonal", "k7/6P1/8/8/8/8/1b6/7K w", "b2", "g7", false},
    };
    for (const auto& c : bishops) {
        TestBoard t(c.fen, 19);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackBishopStopPawn(t.board, Sq(c.bishop), F(c.pawn), R(c.pawn)); }, c.name),
                  c.stops)
            << c.name;
    }
}

// ---------------------------------------------------------------- capturable and en-prise pieces

TEST(CapturableBlackFigures, FlagsByTheCheapestTaker) {
    // Flag 1 goes with a taker worth less than the figure, such as a pawn against a rook or
    // knight, or a rook against a queen. Flag 0 marks the loose knight that only the dearer queen
    // attacks. A defended rook attacked by a knight is not listed at all.
    const struct {
        const char* name;
        const char* fen;
        const char* listed;  // "square:flag ..."
    } cases[] = {
        {"defended rook, white pawn attacks", "4k3/8/2p5/3r4/4P3/8/8/K7 w", "d5:1"},
        {"defended rook, white knight attacks", "4k3/8/2p5/3r4/8/4N3/8/K7 w", ""},
        {"defended queen, white rook attacks", "4k3/8/2p5/3q4/8/8/8/K2R4 w", "d5:1"},
        {"undefended knight, white queen attacks", "4k3/8/8/3n4/8/8/8/K2Q4 w", "d5:0"},
        {"undefended knight, white pawn attacks", "4k3/8/8/3n4/4P3/8/8/K7 w", "d5:1"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        uint8_t squares[16], flags[16];
        const uint8_t n = Unchanged(t.board, [&] { return ListCapturableBlackFigures(t.board, squares, flags); }, c.name);
        std::string text;
        // The two arrays run in step, so flags[i] belongs to squares[i]. Joining them into one
        // text lets a single comparison cover the count, the order and the flags; an empty text
        // means that nothing is listed.
        for (int i = 0; i < n; ++i) text += (text.empty() ? "" : " ") + Name(squares[i]) + ":" + std::to_string(flags[i]);
        EXPECT_EQ(text, c.listed) << c.name;
    }
}

TEST(WhitePiecesEnPrise, PawnAttackBeatsDefence) {
    // An attack by a pawn puts the figure en prise even when a rook defends it, since the exchange
    // still costs White the dearer piece. In the rook against rook row the rook on d1 takes back,
    // so nothing is lost and both searches answer none.
    const struct {
        const char* name;
        const char* fen;
        const char* enPrise;
        const char* winnable;
    } cases[] = {
        {"knight attacked by a pawn, defended", "4k3/8/4p3/3N4/8/8/8/K2R4 w", "d5", "d5"},
        {"rook attacked by a rook, recaptured", "3rk3/8/8/3R4/8/8/8/K2R4 w", "none", "none"},
        {"rook attacked by a pawn, defended", "4k3/8/4p3/3R4/8/8/8/K2R4 w", "d5", "d5"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Name(Unchanged(t.board, [&] { return FindWhitePieceEnPrise(t.board); }, c.name)), c.enPrise) << c.name;
        std::string blackToMove = c.fen;
        // The FEN texts of this table end with the side to move, so replacing the last letter
        // gives the same position with Black to move. The first search is asked with White to
        // move, the second with Black.
        blackToMove.back() = 'b';
        TestBoard b(blackToMove);
        EXPECT_EQ(Name(Unchanged(b.board, [&] { return FindWinnableWhitePiece(b.board); }, c.name)), c.winnable) << c.name;
    }
}

TEST(BlackRepliesPunished, StalemateFalseMateTrue) {
    // The first two rows leave Black no reply, so "every reply is punished" would hold for both;
    // the check tells the mate from the stalemate. In the third row the b2 pawn takes the knight
    // on c1, and one unpunished reply is enough for false.
    const NamedCase cases[] = {
        {"stalemate", "k7/2Q5/1K6/8/8/8/8/8 b", false},
        {"checkmate", "k7/1Q6/1K6/8/8/8/8/8 b", true},
        {"a reply takes a white knight", "k7/8/1K6/8/8/8/1p6/2N5 b", false},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return AreAllBlackRepliesPunished(b); });
}

TEST(BlackRepliesPunished, PawnCaseAfterPawnCapture) {
    // White's rook has just taken a black pawn far from the black king; each
    // king reply counts as punished only while a white pawn stands below it
    // on its file (no heavy piece can reach a file next to the king).
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } cases[] = {
        {"a white pawn below every reply", "7k/8/8/8/8/p7/6PP/R6K w", true},
        {"the h-file reply has no white pawn below", "7k/8/8/8/8/p7/6P1/R6K w", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // After the capture the king on h8 can go to g8, g7 or h7. The pawns on g2 and h2 stand
        // below all three squares. Without the h2 pawn the reply to h7 has none below it, and the
        // verdict falls.
        TChessboard* after = Play(t.board, "Ra1:a3");
        ASSERT_NE(after, nullptr) << c.name;
        const TChessboard before = *after;
        EXPECT_EQ(AreAllBlackRepliesPunished(*after), c.expected) << c.name;
        EXPECT_EQ(std::memcmp(before.m_aBoard, after->m_aBoard, 64), 0) << c.name;
    }
}

TEST(HeavyPieceMovesToFile, Table) {
    const struct {
        // A move is listed when it ends on the asked file, captures included. The queen on b1 gets
        // to the d-file along the rank on d1 and along the diagonal on d3. A rook already on the
        // file lists its moves along it. With the black king on that file or the next one nothing
        // is listed.
        const char* name;
        const char* fen;
        const char* file;  // a square on it
        const char* moves;
    } cases[] = {
        {"a rook along its rank", "k7/8/8/8/8/8/8/K6R w", "d1", "h1-d1"},
        {"a queen's rank and diagonal", "k7/8/8/8/8/8/8/KQ6 w", "d1", "b1-d1 b1-d3"},
        {"a rook already on the file", "k7/8/8/8/8/8/8/K2R4 w", "d1",
         "d1-d2 d1-d3 d1-d4 d1-d5 d1-d6 d1-d7 d1-d8"},
        {"blocked by a white man", "k7/8/8/8/8/8/8/K4N1R w", "d1", ""},
        {"a black man on the file is taken", "k7/8/8/8/8/8/8/K2n3R w", "d1", "h1-d1"},
        {"a black man before the file stops the rook", "k7/8/8/8/8/8/8/K3n2R w", "d1", ""},
        {"the black king on the next file", "3k4/8/8/8/8/8/8/K6R w", "c1", ""},
        {"the black king on the file", "2k5/8/8/8/8/8/8/K6R w", "c1", ""},
        {"no queen or rook", "k7/8/8/8/8/8/8/K6B w", "d1", ""},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // The function wants a file index, so the square's low three bits are passed: d1 is index
        // 3.
        TMove out[64];
        const uint8_t n = ListWhiteHeavyPieceMovesToFile(t.board, uint8_t(Sq(c.file) & 7), out);
        EXPECT_EQ(MovesAsText(out, n), c.moves) << c.name;
    }
}

TEST(SafeSquareRating, RimSquaresCountTwo) {
    // One square is listed at a time, so the result is that square's own weight: 2 for a2 on the
    // rim, 1 for b2 inside. An empty list rates 0.
    const struct {
        const char* square;
        int expected;
    } cases[] = {{"a2", 2}, {"b2", 1}};
    for (const auto& c : cases) {
        TestBoard t("7k/8/8/8/8/8/8/K7 w");
        EXPECT_EQ(RateSafeSquaresInList(t.board, SmallList({c.square})), c.expected) << c.square;
    }
    TestBoard none("7k/8/8/8/8/8/8/K7 w");
    EXPECT_EQ(RateSafeSquaresInList(none.board, SmallList({})), 0);
}

TEST(BlackReplyCoversFigure, ByAGuardOrByTheFigureStepping) {
    // The bishop on a8 is shut in by b7, and Rg7-g8 guards it along the eighth rank. The knight
    // rows turn on f2. The white king attacks it from e1, so a black guard such as the g3 pawn is
    // needed. One attacker, the rook on f8, is outweighed by the king on e3; a second one, the
    // bishop on h4, is too many.
    const SquareCase cases[] = {
        // The bishop cannot move: another man must come to guard it.
        {"nothing comes to guard the bishop", "b6k/1p6/8/8/8/8/8/K7 b", "a8", false},
        {"the rook steps to the eighth rank and guards it", "b6k/1p4r1/8/8/8/8/8/K7 b", "a8", true},
        // The knight steps onto a square White attacks.
        {"next to the white king, no black man guards f2", "k7/8/8/8/8/8/6P1/4K2n b", "h1", false},
        {"next to the white king, the g3 pawn guards f2", "k7/8/8/8/8/6p1/6P1/4K2n b", "h1", true},
        {"attacked once, the black king beside it", "5R2/8/8/8/8/4k3/8/K6n b", "h1", true},
        {"attacked twice, the black king beside it", "5R2/8/8/8/7B/4k3/8/K6n b", "h1", false},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return CanBlackReplyCoverFigure(b, Sq(c.square)); });
}

TEST(FigureOnListedSquare, BothListsAndTheBitMustAgree) {
    // Entry 1 has to name d4 in the context's list and in the position's own list, lie below the
    // count, and the heuristic bit has to be on. Each later row breaks one of these conditions.
    // With a count of 1 only entry 0, which is a8, is in range.
    const struct {
        const char* name;
        uint32_t mask;
        uint8_t count;
        const char* boardSquare;  // the position's entry 1
        bool expected;
    } cases[] = {
        {"listed in both", SH_DONTLETFIGUREUNBLOCK, 2, "d4", true},
        {"the heuristic is off", 0, 2, "d4", false},
        {"the position's entry has moved on", SH_DONTLETFIGUREUNBLOCK, 2, "d5", false},
        {"the entry lies beyond the count", SH_DONTLETFIGUREUNBLOCK, 1, "d4", false},
    };
    for (const auto& c : cases) {
        TestBoard t("7k/8/8/8/3r4/8/8/K7 b");
        TSearchContext& ctx = *t.board.m_pSearchContext;
        // The unused entries are filled with 0xFF, which is no square of the board, so only the
        // two entries written below can match.
        std::memset(t.board.m_aDLFUBoardSquares, 0xFF, sizeof t.board.m_aDLFUBoardSquares);
        ctx.m_byDLFUCount = c.count;
        ctx.m_aDLFUSquares[0] = Sq("a8");
        ctx.m_aDLFUSquares[1] = Sq("d4");
        t.board.m_aDLFUBoardSquares[0] = Sq("a8");
        t.board.m_aDLFUBoardSquares[1] = Sq(c.boardSquare);
        t.board.m_nHeuristics = c.mask;
        EXPECT_EQ(IsFigureOnDLFUSquare(t.board, Sq("d4")), c.expected) << c.name;
    }
}

TEST(GuardedByOtherWhitePiece, TheMoverAloneDoesNotCount) {
    TestBoard t("7k/8/8/8/8/8/8/K2R4 w");
    // The rook on d1 does bear on d5, but it is the piece named as the mover and is left out. In
    // the next position the bishop on h1 guards d5 along g2, f3 and e4 and is another piece.
    EXPECT_FALSE(IsSquareGuardedByOtherWhitePiece(t.board, Sq("d5"), Sq("d1")));
    TestBoard two("7k/8/8/8/8/8/8/K2R3B w");
    EXPECT_TRUE(IsSquareGuardedByOtherWhitePiece(two.board, Sq("d5"), Sq("d1")));
}

// ---------------------------------------------------------------- promotion race

TEST(PawnRace, PromotionOnTheBoardAndTheGuardTaken) {
    {
        // A promotion at hand: the top call lists no race move, the inner
        // search counts the position as won.
        TestBoard t("4k3/P7/8/8/8/8/8/K7 w", 19);
        TMove out[64];
        EXPECT_EQ(Unchanged(t.board, [&] { return ListWhitePawnRaceMoves(t.board, 9, out, 0); }), 0);
        // Without an out array the same call answers whether the position is won, not how many
        // moves are listed, so the result is 1 here and 0 above.
        EXPECT_EQ(ListWhitePawnRaceMoves(t.board, 9, nullptr, 0), 1);
    }
    {
        // The single guard of a8 is taken: Rh1xh8 wins the race.
        TestBoard t("7r/P7/8/4k3/8/8/8/K6R w", 19);
        TMove out[64];
        const uint8_t n = Unchanged(t.board, [&] { return ListWhitePawnRaceMoves(t.board, 9, out, 0); });
        bool listed = false;
        // The list may hold other race moves, so the capture is searched for by origin and
        // destination and not expected at a fixed place.
        for (int i = 0; i < n; ++i) listed = listed || (out[i].m_byFrom == Sq("h1") && out[i].m_byTo == Sq("h8"));
        EXPECT_TRUE(listed) << int(n);
    }
    {
        // One half-move: only the quick verdicts win (four units up, Black
        // without figures); a pawn its own king blocks does not.
        TestBoard t("K3k3/P7/8/8/8/8/8/8 w", 19);
        // The two calls differ only in the last argument, 4 against 0, so the material lead alone
        // makes the first one count as won.
        EXPECT_EQ(ListWhitePawnRaceMoves(t.board, 1, nullptr, 4), 1);
        EXPECT_EQ(ListWhitePawnRaceMoves(t.board, 1, nullptr, 0), 0);
    }
}

// ---------------------------------------------------------------- scoring trials

TEST(ScoringTrials, MaterialKeptAndBishopSteps) {
    // Black has no reply in either position. Mate keeps what White has won, while stalemate throws
    // it away and must answer false.
    const NamedCase kept[] = {
        {"checkmated", "k7/1Q6/1K6/8/8/8/8/8 b", true},
        {"stalemated", "k7/2Q5/1K6/8/8/8/8/8 b", false},
    };
    ExpectTable(kept, [](TChessboard& b, const NamedCase&) { return DoesWhiteKeepMaterialGain(b, 3, 255); });

    // The test serves bishops of both colours. A pin is taken into account: with the rook on b8
    // and the king on b1 the bishop on b2 may not leave the file and so has no step. With the
    // pinning bishop on e5 and the king on a1 the step to c3 stays on the line and is legal.
    const SquareCase steps[] = {
        {"b2 to c3", "7k/8/8/8/8/8/1B6/K7 w", "b2", true},
        {"a1 behind its own pawn", "7k/8/8/8/8/8/1P6/B6K w", "a1", false},
        {"black bishop h7 to g6", "k7/7b/8/8/8/8/8/K7 w", "h7", true},
        {"pinned off its line", "1r6/7k/8/8/8/8/1B6/1K6 w", "b2", false},
        {"pinned along its line", "7k/8/8/4b3/8/8/1B6/K7 w", "b2", true},
    };
    ExpectTable(steps, [](TChessboard& b, const SquareCase& c) { return HasBishopStepToInnerSquare(b, Sq(c.square)); });
}

TEST(ScoringTrials, BlackPawnSafeMove) {
    // The white pawn on c3 holds d4, so the push is unsafe until a black rook on d8 stands behind
    // the pawn: once the pawn has left d5 the rook covers d4 through it. With the king on h7, the
    // rook on a7 and the bishop on h6, both g7-g6 and the capture on h6 open the seventh rank.
    // With the pinning bishop on f6 the capture takes the pinner itself and is legal.
    const NamedCase cases[] = {
        {"no black pawns", "7k/8/8/8/8/8/8/K7 b", false},
        {"free push", "7k/8/8/3p4/8/8/8/K7 b", true},
        {"push onto a square a white pawn holds", "7k/8/8/3p4/8/2P5/8/K7 b", false},
        {"the rook behind covers the square once the pawn is lifted", "3r3k/8/8/3p4/8/2P5/8/K7 b", true},
        {"blocked, nothing to take", "7k/8/8/3p4/3P4/8/8/K7 b", false},
        {"blocked, a knight to take", "7k/8/8/3p4/3PN3/8/8/K7 b", true},
        {"the white king is never taken", "7k/8/8/3p4/3PK3/8/8/8 b", false},
        {"pinned: the push and the capture off the line are illegal", "8/R5pk/7B/8/8/8/8/6K1 b", false},
        {"pinned: the capture of the pinner stays on the line", "7k/6p1/5B2/8/8/8/8/6K1 b", true},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return HasBlackPawnSafeMove(b); });
}

// Two tests share this case type. In the control test a null `lifted` selects the function without
// a lifted piece. The attack test hands `lifted` straight to Sq, so its rows must name a square,
// and an empty one such as e4 means that nothing is lifted.
struct BoxCase {
    const char* name;
    const char* fen;
    const char* files;  // "bc": files b to c; ranks from the first to `rankTo`
    int rankTo;
    const char* lifted;  // null: the plain box test
    bool expected;
};

TEST(ScoringTrials, WhiteControlOfABox) {
    // One controlled square in the box is enough. Next to the black king a single guard does not
    // hold a2, but the rook on h2 with the knight on c1 does. In the rows with both kings near,
    // the bishop on e5 holds b2; lifting the bishop loses it. Lifting the black knight on d2
    // instead removes the guard of b1, which the king on c1 then controls.
    const BoxCase cases[] = {
        {"nothing of White near", "k7/8/8/8/8/8/8/7K w", "ab", 1, nullptr, false},
        {"the white king next to a square", "k7/8/8/8/8/8/8/2K5 w", "bb", 1, nullptr, true},
        {"the white king two files away", "k7/8/8/8/8/8/8/2K5 w", "aa", 1, nullptr, false},
        {"a rook holds the square", "k7/8/8/8/8/8/8/R6K w", "bb", 0, nullptr, true},
        {"a black rook defends it", "kr6/8/8/8/8/8/8/R6K w", "bb", 0, nullptr, false},
        {"next to the black king one guard is not enough", "8/8/8/8/8/k7/7R/7K w", "aa", 1, nullptr, false},
        {"next to the black king two guards hold", "8/8/8/8/8/k7/7R/2N4K w", "aa", 1, nullptr, true},
        {"next to both kings the king alone is not enough", "8/8/8/8/8/1k6/3n4/2K5 w", "bb", 1, nullptr, false},
        {"next to both kings a bishop holds", "8/8/8/4B3/8/1k6/3n4/2K5 w", "bb", 1, nullptr, true},
        {"the bishop lifted", "8/8/8/4B3/8/1k6/3n4/2K5 w", "bb", 1, "e5", false},
        {"the black guard lifted frees b1 for the king", "8/8/8/8/8/1k6/3n4/2K5 w", "bb", 1, "d2", true},
        {"an empty square lifted changes nothing", "k7/8/8/8/8/8/8/R6K w", "bb", 0, "e4", true},
    };
    for (const BoxCase& c : cases) {
        TestBoard t(c.fen);
        // The two letters become file indices, so "bb" is a box one file wide. The rank also
        // counts from zero: 0 means the first rank alone, 1 the first two.
        const uint8_t from = uint8_t(c.files[0] - 'a'), to = uint8_t(c.files[1] - 'a'), rank = uint8_t(c.rankTo);
        const bool got = Unchanged(t.board, [&] {
            return c.lifted ? DoesWhiteControlSquareInBoxWithout(t.board, from, to, rank, Sq(c.lifted))
                            : DoesWhiteControlSquareInBox(t.board, from, to, rank);
        }, c.name);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(ScoringTrials, BoxAttackedWithAPieceLifted) {
    // Here an attack is enough and no defender is weighed. Lifting works both ways: without the
    // rook on a1 nothing attacks b1, while without the knight on b1 the same rook sees through to
    // c1.
    const BoxCase cases[] = {
        {"the rook attacks b1", "7k/8/8/8/8/8/8/R6K w", "bb", 0, "e4", true},
        {"the rook itself lifted", "7k/8/8/8/8/8/8/R6K w", "bb", 0, "a1", false},
        {"the knight blocks the rook", "7k/8/8/8/8/8/8/RN5K w", "cc", 0, "e4", false},
        {"the knight lifted opens the rank", "7k/8/8/8/8/8/8/RN5K w", "cc", 0, "b1", true},
        {"the white king counts", "7k/8/8/8/8/8/8/2K5 w", "bb", 1, "e4", true},
    };
    for (const BoxCase& c : cases) {
        TestBoard t(c.fen);
        const uint8_t from = uint8_t(c.files[0] - 'a'), to = uint8_t(c.files[1] - 'a');
        EXPECT_EQ(Unchanged(t.board, [&] { return IsBoxAttackedByWhite(t.board, from, to, uint8_t(c.rankTo), Sq(c.lifted)); },
                            c.name),
                  c.expected)
            << c.name;
    }
}

TEST(ScoringTrials, UnguardedWhitePromotionStep) {
    // Neither the pawn's square nor the one in front may be attacked, and no black piece may come
    // to guard: the rook on h2 does not attack b8 yet but can go to h8. In the last row b8 is
    // blocked, and the search has to go on to the pawn on g7.
    const NamedCase cases[] = {
        {"no pawn on the seventh rank", "k7/8/8/8/8/8/P7/K7 w", false},
        {"a free step", "8/1P6/8/8/8/8/8/K6k w", true},
        {"the square in front occupied", "1n6/1P6/8/8/8/8/8/K6k w", false},
        {"the promotion square attacked", "7r/1P6/8/8/8/8/8/K6k w", false},
        {"the pawn itself attacked", "8/1P5r/8/8/8/8/8/K6k w", false},
        {"a black rook can come to guard", "8/1P6/8/8/8/8/7r/K6k w", false},
        {"the second pawn steps free", "1n6/1P4P1/8/8/8/8/8/K6k w", true},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return HasUnguardedWhitePromotionStep(b); });
}

TEST(ScoringTrials, PawnsFarViaNeighbour) {
    struct Case {
        const char* name;
        const char* fen;
        const char* move;  // the black king's move: origin and destination
        bool expected;
    };
    // The king on f3 can reach h2 over g3, and the pawn's distance is measured from g3: a7 is six
    // files away and far, d4 three files away and near. From e3 the square h2 is three files off,
    // so no common neighbour exists.
    const Case cases[] = {
        {"the king three squares from the destination", "8/p7/8/8/8/4K3/8/7k w", "Kh1-h2", false},
        {"from g3 the pawn on a7 is far", "8/p7/8/8/8/5K2/8/7k w", "Kh1-h2", true},
        {"from g3 the pawn on d4 is near", "8/8/8/8/3p4/5K2/8/7k w", "Kh1-h2", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen);
        const TMove move = ParsedMove(c.move, false);
        // Both squares are listed in each row, though the board holds a pawn on one of them. In
        // the second row d4 is empty and must be skipped, because counting it would make a pawn
        // near and turn the verdict.
        const TSmallSquareList pawns = SmallList({"a7", "d4"});
        EXPECT_EQ(Unchanged(t.board, [&] { return ArePawnsFarViaNeighbour(t.board, pawns, move); }, c.name), c.expected)
            << c.name;
    }
}

// ---------------------------------------------------------------- pawn structure

TEST(PawnStructure, EdgeCases) {
    {
        TestBoard t("4k3/P6P/8/8/8/8/8/K7 w");
        // The pawns on a7 and h7 are equally far advanced, so the expectation fixes that the tie
        // goes to h7.
        EXPECT_EQ(Name(Unchanged(t.board, [&] { return FindMostAdvancedFreeWhitePawn(t.board); })), "h7");
    }
    {
        // A lone rook on the first rank and black pawns on b2 and f2.
        TestBoard t("7k/8/8/8/8/8/1p3p2/R5K1 w");
        // The answer is a file index: 3 is the d-file, halfway between the b-file at 1 and the
        // f-file at 5.
        EXPECT_EQ(FindRookFileBetweenBlackPawns(t.board, SmallList({"b2", "f2"})), 3);
    }
    {
        TestBoard t("7k/8/8/8/8/8/8/K7 w");
        // The result is a code and not a plain yes or no. An empty list gives 1 as long as Black
        // has no figure; the knight on f2 turns it to 0.
        EXPECT_EQ(AreBlackPawnsFarFromWhiteKing(t.board, SmallList({})), 1);
        TestBoard figure("7k/8/8/8/8/8/5n2/K7 w");
        EXPECT_EQ(AreBlackPawnsFarFromWhiteKing(figure.board, SmallList({})), 0);
        // The scratch-area twin gives the same answers.
        uint8_t route[64];
        // The twin works in an array that the caller supplies, and the same one is handed over
        // each time, so what an earlier call left in it must not affect the next answer.
        EXPECT_EQ(AreBlackPawnsFarFromWhiteKingB(t.board, SmallList({}), route), 1);
        EXPECT_EQ(AreBlackPawnsFarFromWhiteKingB(figure.board, SmallList({}), route), 0);
        TestBoard far("7k/7p/8/8/8/8/8/K7 w"), near("7k/8/8/8/8/8/1p6/K7 w");
        // 255 is the answer when a listed pawn is really far, here h7 from the king on a1. It
        // differs from the 1 for an empty list, so callers must not compare the result with 1 to
        // mean yes. The pawn on b2 next to the king gives 0.
        EXPECT_EQ(AreBlackPawnsFarFromWhiteKingB(far.board, SmallList({"h7"}), route), 255);
        EXPECT_EQ(AreBlackPawnsFarFromWhiteKingB(near.board, SmallList({"b2"}), route), 0);
    }
    {
        TestBoard below("7k/8/8/3p4/8/8/8/K2N4 w");
        // The pawn on d5 comes down towards the knight on d1, which already stands on its file.
        // From g1, three files aside, the knight is not in time.
        EXPECT_EQ(CanKnightGetAheadOfPawn(below.board, Sq("d1"), Sq("d5")), 1);
        TestBoard far("7k/8/8/3p4/8/8/8/K5N1 w");
        EXPECT_EQ(CanKnightGetAheadOfPawn(far.board, Sq("g1"), Sq("d5")), 0);
    }
    {
        TestBoard kingAndPawns("7k/8/8/3p4/8/8/P7/K7 w");
        // White has just the king and a pawn here, and neither counts as a figure, so the answer
        // is false whatever their distance from the pawn's path.
        EXPECT_FALSE(CanWhiteFigureReachPawnPath(kingAndPawns.board, Sq("d5")));
    }
    {
        // Listed squares that hold no black pawn any more count nothing.
        TestBoard t("7k/8/8/3P4/8/8/8/K7 w");
        // d5 now holds a white pawn and c6 is empty, which covers both ways in which a listed
        // square can be out of date.
        const TSmallSquareList gone = SmallList({"d5", "c6"});
        const TAttackedPawnCounts counts = Unchanged(t.board, [&] { return CountAttackedBlackPawns(t.board, &gone); });
        EXPECT_EQ(counts.nAttackedPawns + counts.nWinnablePawns + counts.nAttackedLowPawns + counts.nWinnableLowPawns +
                      counts.nUnguardableLowPawns + counts.nCapturers,
                  0);
        // Two squares of the board are at most 7 king steps apart, so 8 in the distance fields
        // stands for no pawn found and loses each comparison for the nearest one.
        EXPECT_EQ(counts.nLooseKingDistance, 8);
        EXPECT_EQ(counts.nUndefendedKingDistance, 8);
    }
}

TEST(PawnStructure, CapturableBlackPawnCodes) {
    // The runner's code: 0 White cannot take it at all, 1 White takes it,
    // 2 White also occupies its square safely.
    const struct {
        // In the first row d5 takes on e6 en passant. With the white king on a5 and a black rook
        // on h5 that capture removes both pawns from the fifth rank and opens it to the king, so
        // the code is 0. The king on f6 takes e5 itself unless the pawn on d6 guards it.
        const char* name;
        const char* fen;   // Black to move
        const char* line;  // Black's last move
        const char* pawn;
        int code;  // -1: not accepted
    } cases[] = {
        {"taken en passant after the double step", "4k3/4p3/8/3P4/8/8/8/K7 b", "e7-e5", "e5", 2},
        {"a single step gives no en passant", "4k3/8/4p3/3P4/8/8/8/K7 b", "e6-e5", "e5", 0},
        {"en passant that opens the rank to the king", "4k3/4p3/8/K2P3r/8/8/8/8 b", "e7-e5", "e5", 0},
        {"a rook takes it and stays", "4k3/4p3/8/3P4/8/8/8/K3R3 b", "e7-e5", "e5", -1},
        {"the king beside it takes it", "4k3/4p3/5K2/8/8/8/8/8 b", "e7-e5", "e5", 2},
        {"the king beside it, the square guarded", "4k3/4p3/3p1K2/8/8/8/8/8 b", "e7-e5", "e5", 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // Black's last move is played and not set up, since en passant depends on it: after e7-e5
        // the pawn on d5 may take, after e6-e5 it may not.
        TChessboard* b = PlayLineText(t.board, c.line);
        ASSERT_NE(b, nullptr) << c.name;
        TSmallSquareList accepted{}, flagged{};
        uint8_t codes[24] = {};
        Unchanged(*b, [&] { ClassifyCapturableBlackPawns(*b, accepted, codes, flagged); return 0; }, c.name);
        // The code stays -1 when the pawn is not in the accepted list, so a rejected pawn is kept
        // apart from an accepted one with code 0. Entry i of the codes belongs to entry i of the
        // list.
        int code = -1;
        for (int i = 0; i < accepted.m_byCount; ++i)
            if (accepted.m_aSquares[i] == Sq(c.pawn)) code = codes[i];
        EXPECT_EQ(code, c.code) << c.name;
        TSmallSquareList plain{}, plainFlagged{};
        ListCapturableBlackPawns(*b, plain, plainFlagged);
        // The plain listing must accept exactly the pawns the classifying one accepts, whatever
        // code they have.
        EXPECT_EQ(plain.Contains(Sq(c.pawn)), c.code >= 0) << c.name;
    }
}

TEST(PawnStructure, LiftingAPieceLetsAPawnPromote) {
    // The knight on a8 is what stops the a7 pawn, so the verdict depends on which piece is lifted:
    // with h8 emptied instead, a8 is still blocked.
    const struct {
        const char* name;
        const char* fen;
        const char* lifted;
        bool promotes;
    } cases[] = {
        {"the blocker lifted", "n3k3/P7/8/8/8/8/8/K7 w", "a8", true},
        {"another piece lifted", "n3k2n/P7/8/8/8/8/8/K7 w", "h8", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesLiftingPieceLetPawnPromote(t.board, Sq(c.lifted)); }, c.name),
                  c.promotes)
            << c.name;
    }
}

TEST(PawnStructure, BlackPawnPathsAndGuards) {
    // Free: the way down holds only the white king and black pawns.
    {
        TestBoard t("7k/8/8/8/3p4/8/3K4/8 w");
        TSmallSquareList stopped{}, free{};
        // The answer comes back through the two lists, so the lambda returns 0 after the comma
        // only to give Unchanged a value.
        Unchanged(t.board, [&] { return SplitBlackPawnsByPath(t.board, stopped, free), 0; });
        EXPECT_EQ(ListedSquares(free), "d4");
        EXPECT_EQ(stopped.m_byCount, 0);
    }
    // The white pawn on e2 and the knight on e1 both attack d3, the next square of the d4 pawn,
    // and the bishop on d2 stands on its way. In the last row e5 defends d4, which drops out of
    // both lists, while e5 itself is stopped because the bishop on d2 attacks e3.
    const struct {
        const char* name;
        const char* fen;
        const char* stopped;
        const char* free;
    } paths[] = {
        {"a white pawn beside the way", "7k/8/8/8/3p4/8/4P3/K7 w", "d4", ""},
        {"a white knight guards the way", "7k/8/8/8/3p4/8/8/K3N3 w", "d4", ""},
        {"a white piece on the way", "7k/8/8/8/3p4/8/3B4/K7 w", "d4", ""},
        {"a defended pawn is in neither list", "7k/8/8/4p3/3p4/8/3B4/K7 w", "e5", ""},
    };
    for (const auto& c : paths) {
        TestBoard t(c.fen);
        TSmallSquareList stopped{}, free{};
        SplitBlackPawnsByPath(t.board, stopped, free);
        EXPECT_EQ(ListedSquares(stopped), c.stopped) << c.name;
        EXPECT_EQ(ListedSquares(free), c.free) << c.name;
    }
    // The column above the square, while it holds black pawns, and a guard
    // beside one of them.
    const struct {
        // The walk goes up from the asked square as long as black pawns follow one another. For d4
        // with a pawn on d5 the rook on e5 or the bishop on e6 guards the upper pawn. For d3 with
        // d4 empty the column ends at once, and the knight on e6, which bears on d4, no longer
        // counts.
        const char* name;
        const char* fen;
        const char* square;
        bool guarded;
    } stacks[] = {
        {"a rook beside the pawn above", "7k/8/8/3pr3/3p4/8/8/K7 w", "d4", true},
        {"a bishop diagonal to the pawn above", "7k/8/4b3/3p4/3p4/8/8/K7 w", "d4", true},
        {"a knight a jump away", "7k/8/4n3/8/3p4/3p4/8/K7 w", "d3", true},
        {"a white rook does not guard", "7k/8/8/3pR3/3p4/8/8/K7 w", "d4", false},
        {"the column ends before the guard", "7k/8/4n3/8/8/3p4/8/K7 w", "d3", false},
    };
    for (const auto& c : stacks) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return IsBlackPawnStackGuarded(t.board, Sq(c.square)); }, c.name), c.guarded)
            << c.name;
    }
}

TEST(PawnStructure, OtherPawnsAndCaptures) {
    // The named h2 pawn is left out, so the answer rests on a2. The black pawn on b4 guards a3 and
    // makes the push unsafe. With a black knight on a3 the push is blocked, but the knight on b3
    // can be taken.
    const struct {
        const char* name;
        const char* fen;
        const char* pawn;
        bool expected;
    } advance[] = {
        {"another pawn may push", "7k/8/8/8/8/8/P6P/K7 w", "h2", true},
        {"the push square is guarded", "7k/8/8/8/1p6/8/P6P/K7 w", "h2", false},
        {"blocked, but may take an unguarded piece", "7k/8/8/8/8/nn6/P6P/K7 w", "h2", true},
        {"no other pawn", "7k/8/8/8/8/8/7P/K7 w", "h2", false},
    };
    for (const auto& c : advance) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return HasOtherWhitePawnFreeToAdvance(t.board, Sq(c.pawn)); }, c.name), c.expected)
            << c.name;
    }
    // The capture of d3 by the rook: the second-rank pawn on a2 promotes only
    // by its push (file a has no capture to the left), the h2 pawn by its push
    // or by taking g1 only.
    const struct {
        // Taking on d3 pulls the rook off the first rank, and with it the guard of g1. In the
        // third row the h2 pawn then takes the knight on g1 and promotes. With the white king on
        // f1 the square stays covered. In the second row the knight on a1 simply blocks the a2
        // pawn.
        const char* name;
        const char* fen;
        bool keeps;
    } captures[] = {
        {"the push of a2 is free", "7k/8/8/8/8/3p4/p7/3R2K1 w", false},
        {"a2 blocked, nothing else", "7k/8/8/8/8/3p4/p7/N2R2K1 w", true},
        {"h2 blocked, takes the knight on g1 out of reach", "7k/8/8/K7/8/3p4/7p/3R2NB w", false},
        {"the same with g1 covered", "7k/8/8/8/8/3p4/7p/3R1KNB w", true},
        {"no pawn on the second rank", "7k/8/8/8/8/3p4/8/3R3K w", true},
    };
    for (const auto& c : captures) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesCaptureKeepBlackPawnsFromPromoting(t.board, Sq("d1"), Sq("d3")); }, c.name),
                  c.keeps)
            << c.name;
    }
}

TEST(PawnStructure, UnstoppableWhitePawnByThePromotionTest) {
    // What counts is the promotion square: the rook on h1 does not cover a8 and leaves the pawn
    // unstoppable, while the rook on h8 covers it along the eighth rank.
    const struct {
        const char* name;
        const char* fen;
        bool unstoppable;
    } cases[] = {
        {"a free promotion square, a black rook elsewhere", "7k/P7/8/8/8/1K6/8/7r w", true},
        {"the rook covers the promotion square", "7r/P7/7k/8/8/1K6/8/8 w", false},
        {"no white pawn", "7k/8/8/8/8/1K6/8/7r w", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return HasUnstoppableWhitePawn(t.board); }, c.name), c.unstoppable) << c.name;
    }
}

TEST(PawnStructure, UnstoppablePawnAboveBySquareRule) {
    // The pawn-above test keeps the rule-of-the-square test: a black rook
    // anywhere makes it fail even with the promotion square free.
    const struct {
        // The second row is the position that opens the previous table, with the pawn on a7 and
        // the rook on h1. The promotion test answers true there, and the square rule must answer
        // false here, so the two cannot replace each other.
        const char* name;
        const char* fen;
        bool unstoppable;
    } cases[] = {
        {"the black king too far", "8/P7/8/8/8/1K6/8/7k w", true},
        {"a black rook elsewhere", "7k/P7/8/8/8/1K6/8/7r w", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(Unchanged(t.board, [&] { return HasUnstoppablePawnAbove(t.board, Sq("a2")); }, c.name), c.unstoppable)
            << c.name;
    }
}

TEST(PawnStructure, WatchedPawnsAndTheKnightsVerdict) {
    {
        // The listed pawn first, then those no white pawn stands below.
        TestBoard t("7k/8/p7/8/4p3/8/4P3/K7 w");
        TSmallSquareList out{};
        // The white pawn on e2 stands below e4, so e4 is watched only because it is listed. The
        // pawn on a6 has no white pawn below it and is added without being listed.
        Unchanged(t.board, [&] { return ListBlackPawnsToWatch(t.board, SmallList({"e4"}), out), 0; });
        EXPECT_EQ(ListedSquares(out), "e4 a6");
        // The list filled by the previous call is passed in again as it is. Getting a6 alone shows
        // that the call starts from an empty list and does not append to the old content.
        Unchanged(t.board, [&] { return ListBlackPawnsToWatch(t.board, SmallList({}), out), 0; });
        EXPECT_EQ(ListedSquares(out), "a6");
    }
    // The codes are 2 for a safe knight with no pawn to catch, 1 for a pawn it can get ahead of,
    // and 0 otherwise. An unsafe knight gives 0 even without a pawn: c3 attacks d2, and the king
    // on c2 can take on d1.
    const struct {
        const char* name;
        const char* fen;
        const char* knight;
        const char* pawn;
        int expected;
    } verdicts[] = {
        {"a safe knight, nothing to catch", "7k/8/8/8/8/8/8/K2N4 w", "d1", "none", 2},
        {"attacked by a black pawn", "7k/8/8/8/8/2p5/3N4/K7 w", "d2", "none", 0},
        {"next to the black king, unguarded", "8/8/8/8/8/8/2k5/K2N4 w", "d1", "none", 0},
        {"a pawn it gets ahead of", "7k/8/8/3p4/8/8/8/K2N4 w", "d1", "d5", 1},
        {"a pawn it cannot catch", "7k/8/8/3p4/8/8/8/K5N1 w", "g1", "d5", 0},
    };
    for (const auto& c : verdicts) {
        TestBoard t(c.fen);
        // Sq needs a real square name, so the text "none" is turned into NO_SQUARE before it could
        // get there.
        const uint8_t pawn = std::string(c.pawn) == "none" ? NO_SQUARE : Sq(c.pawn);
        const TSmallSquareList none = SmallList({});
        EXPECT_EQ(Unchanged(t.board, [&] { return GetKnightVerdictOnPawns(t.board, Sq(c.knight), pawn, none, none); }, c.name),
                  c.expected)
            << c.name;
    }
}

// ---------------------------------------------------------------- catching a black pawn

TEST(CatchBlackPawn, OnePieceWithinNHalfMoves) {
    // The limit of 3 half-moves is a white move, a reply and a second white move. From d2 the king
    // comes next to the pawn and then takes it. A black pawn on e5 guards d4 and prevents this.
    // The rook on d1 takes along the open file at once.
    const struct {
        const char* name;
        const char* fen;
        const char* pawn;
        const char* piece;
        bool expected;
    } cases[] = {
        {"king two steps from a lone pawn", "7k/8/8/8/3p4/8/3K4/8 w", "d4", "d2", true},
        {"pawn guarded by a pawn", "7k/8/8/4p3/3p4/8/3K4/8 w", "d4", "d2", false},
        {"rook on the open file takes", "7k/8/8/8/3p4/8/8/K2R4 w", "d4", "d1", true},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 9);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanWhitePieceCatchBlackPawn(t.board, Sq(c.pawn), Sq(c.piece), 3); }, c.name),
                  c.expected)
            << c.name;
    }
    TestBoard three("7k/8/8/8/p1p1p3/8/3K4/8 w");
    // The function is about a pair of pawns, so three listed pawns answer false.
    EXPECT_FALSE(CanWhiteCatchBothBlackPawns(three.board, SmallList({"a4", "c4", "e4"})));
}

TEST(CatchBlackPawn, SidesEnPassantAndDefence) {
    // A capture next to the black king needs a defender: after Rd1 takes d4 the king on e4 takes
    // back unless the white king on c3 protects the square. With Black to move the pawn itself can
    // take the knight on e3. In the last row the bishop on h1 checks a8, the king has no square
    // and the h2 pawn is blocked, and this counts as success.
    const struct {
        const char* name;
        const char* fen;
        const char* pawn;
        const char* piece;
        uint8_t n;
        bool expected;
    } cases[] = {
        {"the rook's capture beside the black king, undefended", "8/8/8/8/3pk3/8/8/K2R4 w", "d4", "d1", 3, false},
        {"the same capture defended by the king", "8/8/8/8/3pk3/2K5/8/3R4 w", "d4", "d1", 3, true},
        {"Black to move takes the white piece", "7k/8/8/8/3p4/4N3/8/K7 b", "d4", "e3", 2, false},
        {"Black to move has no move at all", "k7/P7/K7/8/8/8/7p/7B b", "h2", "h1", 2, true},
    };
    for (const auto& c : cases) {
        // The rows with n = 3 have White to move and those with n = 2 Black, so the half-moves
        // given to the board change with them, 9 or 10.
        TestBoard t(c.fen, c.n == 3 ? 9 : 10);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanWhitePieceCatchBlackPawn(t.board, Sq(c.pawn), Sq(c.piece), c.n); }, c.name),
                  c.expected)
            << c.name;
    }
    // A black double step past the white pawn: taken en passant at once.
    TestBoard ep("7k/3p4/8/4P3/8/8/8/K7 b", 10);
    // The double step must be played, because the right to take en passant comes from Black's last
    // move and not from the placement of the men. The e5 pawn does not attack d5 and takes it by
    // moving to d6.
    TChessboard* after = Play(ep.board, "d7-d5");
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(CanWhitePieceCatchBlackPawn(*after, Sq("d5"), Sq("e5"), 3));
}

// ---------------------------------------------------------------- scoring measures

TEST(ScoringMeasures, DistanceKeysAndStepChange) {
    TSquareList empty{};
    empty.Clear();
    // The key is 16 times the king distance plus the file and rank differences, so the largest
    // possible one is 16 * 7 + 7 + 7 = 126. The empty-list answer 127 therefore loses to any real
    // key when the smallest is wanted.
    EXPECT_EQ(KingDistanceKeyMin(3, 3, empty), 127);
    // The longest-distance variant answers 255 for an empty list, which no real key reaches, so
    // callers have to treat it as a special value and not as a great distance.
    EXPECT_EQ(KingDistanceKeyMax(3, 3, empty), 255);
    TSquareList two{};
    two.Clear();
    two.AddUnique(Sq("d5"));  // from d4: 16 * 1 + 0 + 1
    two.AddUnique(Sq("f6"));  // from d4: 16 * 2 + 2 + 2
    EXPECT_EQ(KingDistanceKeyMin(3, 3, two), 17);
    EXPECT_EQ(KingDistanceKeyMax(3, 3, two), 36);

    // The change is steps after minus steps before, so 3 against 5 gives -2. 255 means that there
    // is no way and is not subtracted as a number: losing the way counts 6, gaining one counts -6,
    // and having none before and after counts 0.
    const struct {
        uint8_t after, before;
        int change;
    } steps[] = {{5, 5, 0}, {255, 4, 6}, {3, 255, -6}, {3, 5, -2}, {7, 5, 2}, {255, 255, 0}};
    for (const auto& s : steps) EXPECT_EQ(WhiteKingStepsChange(s.after, s.before), s.change) << int(s.after) << "/" << int(s.before);
}

// ---------------------------------------------------------------- material-gain searches

TEST(MaterialSearches, BlackKingCounterplay) {
    // The value is that of the man the king can take: 5 for a rook, 3 for a bishop, 1 for a pawn,
    // 0 for nothing. The two rows with a rook and a knight swap their places, so the better prize
    // has to win in either order. With the rook on c8 behind the king on c2, taking on c1 keeps
    // the king on the rook's file, so the bishop is covered through it.
    const struct {
        const char* name;
        const char* fen;  // Black to move
        int value;
    } cases[] = {
        {"an undefended rook next to the king", "7K/8/8/8/8/8/1R6/k7 b", 5},
        {"the rook defended by a knight", "7K/8/8/8/8/3N4/1R6/k7 b", 0},
        {"the more valuable of two, found first", "7K/8/8/5N2/4k3/3R4/8/8 b", 5},
        {"the more valuable of two, found last", "7K/8/8/5R2/4k3/3N4/8/8 b", 5},
        {"the bishop behind the king on the rook's file", "2R4K/8/8/8/8/8/2k5/2B5 b", 0},
        {"the same bishop without the rook", "7K/8/8/8/8/8/2k5/2B5 b", 3},
        {"in check from a knight, the pawn is still taken", "7K/8/8/8/8/2N5/1P6/k7 b", 1},
        {"nothing next to the king", "7K/8/8/8/8/8/8/k1R5 b", 0},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 8);
        EXPECT_EQ(int(Unchanged(t.board, [&] { return TestBlackKingAfterMove(t.board); }, c.name)), c.value) << c.name;
    }
}

// The last white half-move of the searches: a capture that the black king
// takes back wins nothing; a queen promotion gains 8 in the list search and
// 6 in the yes/no search; with a black figure left the list search wants 11.
TEST(MaterialSearches, LastWhiteHalfMove) {
    // The target 7 lies between the two values given to a queen promotion, so the list search
    // finds the move and the yes/no search fails; at 6 both succeed. In the rook rows the target
    // is 5 both times. The knight left on h2 raises what the list search wants to 11 and empties
    // its list, while the yes/no search does not change.
    const struct {
        const char* name;
        const char* fen;
        int16_t target;
        const char* listed;  // moves of ListWhiteMovesWinningMaterial(1, target), sorted
        bool canWin;         // CanWhiteWinMaterial(1, target, 0, 255)
    } cases[] = {
        {"the king takes the rook back", "k7/1b6/8/8/8/8/8/1R4K1 w", 3, "", false},
        {"the knight guards the rook", "k7/1b6/8/2N5/8/8/8/1R4K1 w", 3, "b1-b7 c5-b7", true},
        {"a queen promotion, target 7", "7k/P7/8/8/8/8/8/K7 w", 7, "a7-a8Q", false},
        {"a queen promotion, target 6", "7k/P7/8/8/8/8/8/K7 w", 6, "a7-a8Q", true},
        {"a rook taken, a black knight left", "k7/8/8/8/8/8/1r5n/1Q4K1 w", 5, "", true},
        {"a rook taken, nothing left", "k7/8/8/8/8/8/1r6/1Q4K1 w", 5, "b1-b2", true},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 9);
        TMove out[64];
        // The list search and the yes/no search get the same position, depth and target, so a
        // difference between the two columns comes from their own rules.
        const uint8_t n = Unchanged(t.board, [&] { return ListWhiteMovesWinningMaterial(t.board, 1, c.target, 0, out); }, c.name);
        EXPECT_EQ(MovesAsText(out, n), c.listed) << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return CanWhiteWinMaterial(t.board, 1, c.target, 0, 255); }, c.name), c.canWin)
            << c.name;
    }
}

TEST(MaterialSearches, WinBlackFigure) {
    // In double check only the king may move. It can take the loose knight on d1, but the rook on
    // a4 must not be credited with taking the bishop on b4, one of the two checkers. In single
    // check taking the checker is legal, and the bishop on h1 removes the knight on f3.
    const NamedCase cases[] = {
        {"an undefended knight under a rook", "4k3/8/8/3n4/8/8/8/K2R4 w", true},
        {"a defended knight under a rook", "4k3/8/2p5/3n4/8/8/8/K2R4 w", false},
        {"double check, the king takes a loose knight", "4r2k/8/8/8/1b6/8/8/3nK3 w", true},
        {"double check, nothing to take", "4r2k/8/8/8/1b6/8/8/4K3 w", false},
        {"double check, a rook attacks a checker", "4r2k/8/8/8/Rb6/8/8/4K3 w", false},
        {"single check, the checking knight taken", "4k3/8/8/8/8/5n2/8/4K2B w", true},
        {"the only plain attacker, the black king beside", "8/8/8/4k3/3n4/8/3R4/3Q3K w", false},
        {"the same, the black king away", "k7/8/8/8/3n4/8/3R4/3Q3K w", true},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return CanWhiteWinBlackFigure(b); });
}

TEST(MaterialSearches, SafeTakeOnOwnColour) {
    // d5 is a light square. Mode 2 binds play to the dark squares, as in the king route test
    // above, so the capture there is skipped, while mode 1 and no mode allow it.
    const struct {
        const char* name;
        uint8_t mode;
        bool expected;
    } cases[] = {{"no one-colour mode", 0, true}, {"mode 1 keeps d5", 1, true}, {"mode 2 skips d5", 2, false}};
    for (const auto& c : cases) {
        TestBoard t("4k3/8/8/3n4/8/8/8/K2R4 w");
        t.board.m_byOneColorPlay = c.mode;
        EXPECT_EQ(Unchanged(t.board, [&] { return CanWhiteSafelyTakeOnOwnColour(t.board); }, c.name), c.expected) << c.name;
    }
}

// ---------------------------------------------------------------- candidate scoring predicates

TEST(ScoringPredicates, FileBelowAndTheBlackKingsReach) {
    // The look down goes as far as the first rank and stops for a man of either colour, a black
    // pawn on c3 as well as a white rook on c1.
    const SquareCase empty[] = {
        {"nothing below", "7k/8/8/8/8/8/8/K7 w", "c5", true},
        {"a black pawn below", "7k/8/8/8/8/2p5/8/K7 w", "c5", false},
        {"a piece on the first rank", "7k/8/8/8/8/8/8/K1R5 w", "c5", false},
    };
    ExpectTable(empty, [](TChessboard& b, const SquareCase& c) { return IsFileEmptyBelow(b, Sq(c.square)); });
    // The asked square's own man does not shield the squares below it: the rook on c8 is screened
    // by the pawn on c4 and still counts, because it bears on the file once the pawn steps down.
    const SquareCase attacked[] = {
        {"a rook along the rank below", "7k/8/8/8/2p5/R7/8/K7 w", "c4", true},
        {"a rook behind the piece on its file", "2R4k/8/8/8/2p5/8/8/K7 w", "c4", true},
        {"nothing bears on the file", "7k/8/8/8/2p5/8/8/7K w", "c4", false},
    };
    ExpectTable(attacked, [](TChessboard& b, const SquareCase& c) { return IsFileBelowAttackedByWhite(b, Sq(c.square)); });
    // Two squares away the king needs a step between that White does not cover. For c5 the rook on
    // d1 covers d4, d5 and d6. For g5 the bishops cover f6 and f4, and the rook on a5 covers f5
    // through the king on e5, which would still be on that line after stepping there. Without the
    // rook f5 is open.
    const SquareCase reach[] = {
        {"next to the king", "8/8/8/4k3/8/8/8/K7 w", "d4", true},
        {"three away", "8/8/8/4k3/8/8/8/K7 w", "b5", false},
        {"two away, a free square between", "8/8/8/4k3/8/8/8/K7 w", "c5", true},
        {"two away, every square between covered", "8/8/8/4k3/8/8/8/K2R4 w", "c5", false},
        {"two away, covered through the king's own square", "3B4/8/8/R3k3/8/8/7B/K7 b", "g5", false},
        {"the same without the rook", "3B4/8/8/4k3/8/8/7B/K7 b", "g5", true},
    };
    ExpectTable(reach, [](TChessboard& b, const SquareCase& c) { return CanBlackKingReachSquare(b, Sq(c.square)); });
}

TEST(ScoringPredicates, NeighbourTests) {
    // All eight neighbours of the square are open to the test, but just black pieces other than
    // pawns and the king count as figures.
    const SquareCase next[] = {
        {"a black knight beside", "7k/8/8/3n4/8/8/8/K7 w", "e4", true},
        {"a black pawn is no figure", "7k/8/8/3p4/8/8/8/K7 w", "e4", false},
        {"the black king is no figure", "8/8/8/3k4/8/8/8/K7 w", "e4", false},
        {"a knight two squares away", "7k/8/3n4/8/8/8/8/K7 w", "e4", false},
    };
    ExpectTable(next, [](TChessboard& b, const SquareCase& c) { return IsNextToBlackFigure(b, F(c.square), R(c.square)) > 0; });
    // The squares next to both e4 and e6 are d5, e5 and f5.
    const NamedCase common[] = {
        {"all three free", "7k/8/8/8/8/8/8/K7 w", false},
        {"covered by a rook and a knight, one held by White", "7k/6n1/8/r3N3/8/8/8/K7 w", true},
        {"a white knight Black does not attack", "7k/1b4n1/8/4N3/8/8/8/K7 w", true},
        {"one of them free", "7k/6n1/8/4N3/8/8/8/K7 w", false},
    };
    ExpectTable(common, [](TChessboard& b, const NamedCase&) {
        // The counter starts at 2 and not at 0, so a result of 3 shows that the function adds one
        // to the caller's value and does not overwrite it.
        int counter = 2;
        IncrementIfNoSafeCommonNeighbour(b, counter, F("e4"), R("e4"), F("e6"), R("e6"));
        return counter == 3;
    });
}

TEST(ScoringPredicates, CheckerOfTheBlackKing) {
    // A piece counts only along its own kind of line: a rook on the diagonal through b2 gives no
    // check where a bishop does. Pawns check from the rank below the king, so d4 counts against e5
    // and d5 does not. Line pieces need the way free, and the knight on e7 screens the rook on e8.
    const struct {
        const char* name;
        const char* fen;  // Black to move
        const char* finder;  // FindWhiteCheckerOfBlackKing
    } cases[] = {
        {"a pawn below on the left", "8/8/8/4k3/3P4/8/8/K7 b", "d4"},
        {"a pawn beside the king does not check", "8/8/8/3Pk3/8/8/8/K7 b", "none"},
        {"a king on the third rank", "8/8/8/8/8/4k3/3P4/K7 b", "d2"},
        {"a bishop on the diagonal", "8/8/8/4k3/8/8/1B6/K7 b", "b2"},
        {"a rook on the diagonal does not check", "8/8/8/4k3/8/8/1R6/K7 b", "none"},
        {"a queen on the file behind an empty line", "4Q3/8/8/4k3/8/8/8/K7 b", "e8"},
        {"a rook screened by a black piece", "4R3/4n3/8/4k3/8/8/8/K7 b", "none"},
        {"a knight jump", "8/8/8/4k3/8/3N4/8/K7 b", "d3"},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen, 8);
        EXPECT_EQ(Name(FindWhiteCheckerOfBlackKing(t.board)), c.finder) << c.name;
    }
    // Double check: the last move's destination when there is a parent,
    // else the search of the board; a single check is the record's own.
    TestBoard two("4R3/8/8/4k3/8/3N4/8/K7 b", 8);
    // The fallback below is reached only when the record marks a double check, so the mark is
    // asserted first.
    ASSERT_EQ(two.board.m_chBlackChecker, SEVERAL_SQUARES);
    // Both e8 and d3 give check and the root has no last move to go by, so the expectation also
    // fixes which one the board search finds first.
    EXPECT_EQ(Name(GetBlackCheckerSquare(two.board)), "e8");
    TestBoard line("4R3/8/8/8/8/3N4/8/K3k3 w", 9);
    TChessboard* after = Play(line.board, "Nd3-c5");
    ASSERT_NE(after, nullptr);
    // The mark is set by hand to force the double-check branch. The knight on c5 does not attack
    // e1, so the answer c5 can only come from the destination of the last move.
    after->m_chBlackChecker = SEVERAL_SQUARES;
    EXPECT_EQ(Name(GetBlackCheckerSquare(*after)), "c5");
    TestBoard one("8/8/8/4k3/8/3N4/8/K7 b", 8);
    EXPECT_EQ(Name(GetBlackCheckerSquare(one.board)), "d3");
}

TEST(ScoringPredicates, WhiteFigureEnPrise) {
    // A figure is en prise when Black can legally win it. The bishop on a8 guards d5 against the
    // king. In check by the queen on d1 the knight may not take the rook on d4, and the king may
    // not take the queen, which that rook guards. In the last row the rook on c1 guards e1 through
    // the king on d1, because the king would still stand on the rank after taking there.
    const NamedCase cases[] = {
        {"a loose knight next to the black king", "8/8/8/3Nk3/8/8/8/K7 b", true},
        {"the knight guarded", "B7/8/8/3Nk3/8/8/8/K7 b", false},
        {"a rook attacked by a black knight", "8/8/2n5/8/3R4/8/8/K3k3 b", true},
        {"a white pawn is no figure", "8/8/8/3Pk3/8/8/8/K7 b", false},
        {"in check: only the king's capture counts", "8/8/2n5/8/3R4/8/8/K2Qk3 b", false},
        {"in check: the king takes a loose figure", "8/8/8/8/8/8/4N3/K2Rk3 b", true},
        {"in check: the guard is the checker behind the king", "8/8/8/8/8/8/8/1KRkN3 b", false},
    };
    ExpectTable(cases, [](TChessboard& b, const NamedCase&) { return IsAnyWhiteFigureEnPrise(b); });
}

TEST(ScoringPredicates, BlockadeStalemate) {
    // Every listed capturer has to leave stalemate: c1 alone does, and adding the knight on d2,
    // which fails by itself, spoils the result. Other black material matters as well. A pawn on h4
    // free to push breaks the stalemate, the same pawn blocked by h3 does not, and a black figure
    // rules it out. The square in front of the pawn must also be empty.
    const struct {
        const char* name;
        const char* fen;
        const char* pawn;
        std::vector<const char*> capturers;
        bool expected;
    } cases[] = {
        {"the king in front boxes the corner king in", "8/8/8/8/8/8/1p6/k1K5 w", "b2", {"c1"}, true},
        {"a knight in front leaves flights", "8/8/8/8/8/8/1p1N4/k6K w", "b2", {"d2"}, false},
        {"one of two capturers leaves a flight", "8/8/8/8/8/8/1p1N4/k1K5 w", "b2", {"c1", "d2"}, false},
        {"a black figure", "8/8/8/8/8/8/1p3n2/k1K5 w", "b2", {"c1"}, false},
        {"the square in front occupied", "8/8/8/8/8/2K5/p7/k7 w", "a2", {"c3"}, false},
        {"another pawn free to move", "8/8/8/8/7p/8/1p6/k1K5 w", "b2", {"c1"}, false},
        {"another pawn stuck", "8/8/8/8/7p/7P/1p6/k1K5 w", "b2", {"c1"}, true},
        {"another pawn right in front of the capturer", "8/8/8/8/8/8/1pp5/k1K5 w", "b2", {"c1"}, false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        std::vector<uint8_t> list;
        for (const char* q : c.capturers) list.push_back(Sq(q));
        const uint8_t n = uint8_t(list.size());
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesBlockadeStalemate(t.board, F(c.pawn), R(c.pawn), list.data(), n); }, c.name),
                  c.expected)
            << c.name;
        // With a single capturer the one-square version must agree with the list version.
        if (n == 1) {
            EXPECT_EQ(DoesSingleBlockadeStalemate(t.board, F(c.pawn), R(c.pawn), list[0]), c.expected) << c.name;
        }
    }
}

TEST(ScoringPredicates, WhitePawnsBelowAboveAndBeside) {
    // The walk down looks for a white pawn and passes a white piece such as the knight on d4, but
    // a black pawn on d4 stops it. A pawn found on d2 must still be passed, which the black pawn
    // on e7 prevents. A rook on d1 is not found, as the first rank is left out.
    const SquareCase passed[] = {
        {"a passed pawn below", "7k/8/8/8/8/8/3P4/K7 w", "d5", true},
        {"a black pawn in between", "7k/8/8/8/3p4/8/3P4/K7 w", "d5", false},
        {"the pawn faces a black pawn beside", "7k/4p3/8/8/8/8/3P4/K7 w", "d5", false},
        {"a passed pawn under a blocked one", "7k/2p5/8/8/3P4/8/3P4/K7 w", "d5", false},
        {"rank one is not looked at", "7k/8/8/8/8/8/8/K2R4 w", "d5", false},
        {"a piece between does not stop the walk", "7k/8/8/8/3N4/8/3P4/K7 w", "d5", true},
    };
    ExpectTable(passed, [](TChessboard& b, const SquareCase& c) { return HasPassedWhitePawnBelow(b, Sq(c.square)); });
    // Above means a higher rank on any file: the a6 pawn counts for h3, but not for h6, where it
    // stands on the same rank. It must also win its race, which the king on b8 prevents.
    const SquareCase above[] = {
        {"an unstoppable pawn above", "7k/8/P7/8/8/8/8/K7 w", "h3", true},
        {"the pawn on the same rank", "7k/8/P7/8/8/8/8/K7 w", "h6", false},
        {"the black king in its square", "1k6/8/P7/8/8/8/8/K7 w", "h3", false},
    };
    ExpectTable(above, [](TChessboard& b, const SquareCase& c) { return HasUnstoppablePawnAbove(b, Sq(c.square)); });
    // The distances are measured from the black king. On a8 it is beside its own corner, and h8,
    // where the h5 pawn queens, is seven steps away. On h8 the other pawn's queening square is the
    // nearer one and the answer is false.
    const SquareCase farther[] = {
        {"the other pawn's queening square is farther", "k7/8/8/P6P/8/8/8/7K w", "a5", true},
        {"the other pawn's queening square is nearer", "7k/8/8/P6P/8/8/8/K7 w", "a5", false},
        {"a single pawn", "k7/8/8/P7/8/8/8/7K w", "a5", false},
        {"the other pawn on another rank", "k7/8/8/P7/7P/8/8/7K w", "a5", false},
    };
    ExpectTable(farther, [](TChessboard& b, const SquareCase& c) { return HasFartherUnstoppablePawnOnRank(b, Sq(c.square)); });
}

TEST(ScoringPredicates, BlackPawnRaceUnanswered) {
    // The a3 pawn needs two moves to promote. A white pawn on g7 needs one and answers the race,
    // one on g4 needs four and is too slow, and the black king on g8 stops the g7 pawn outright.
    const SquareCase cases[] = {
        {"no white pawn", "7k/8/8/8/8/p7/8/7K w", "a3", true},
        {"an unstoppable white pawn ahead in the race", "k7/6P1/8/8/8/p7/8/4K3 w", "a3", false},
        {"the white pawn too slow", "7k/8/8/8/6P1/p7/8/4K3 w", "a3", true},
        {"the white pawn stoppable", "6k1/6P1/8/8/8/p7/8/4K3 w", "a3", true},
    };
    ExpectTable(cases, [](TChessboard& b, const SquareCase& c) { return IsBlackPawnRaceUnanswered(b, Sq(c.square)); });
}

TEST(BlockadeStalemate, AnyBlackFigureSpoilsIt) {
    TestBoard t("7k/8/8/8/8/8/5n2/K7 w");
    const uint8_t capturer = Sq("a1");
    // The pawn is given as file and then rank, both from zero, so 0 and 1 mean a2. The capturer is
    // passed by address because the function takes an array with its length.
    EXPECT_FALSE(DoesBlockadeStalemate(t.board, 0, 1, &capturer, 1));
}

}  // namespace

// ---------------------------------------------------------------- running pawns and 7th-rank promotions

TEST(RunningBlackPawns, UnstoppablePawnAndKingNearPromotingPawn) {
    struct Case {
        const char* name;
        const char* fen;
        const char* runner;  // FindUnstoppableBlackPawn
        bool kingNear;       // IsBlackKingNearPromotingPawn
    };
    // The two answers are independent. For a runner the white king must be outside its square,
    // which h1 is for a3 and c1 is not, and no white pawn may stand below on its own or a
    // neighbouring file. With runners on a3 and h2 the lower one is reported. For the king near
    // its pawn, d3 beside d2 is enough; from d4, two steps from b2, it counts only while White
    // does not attack the pawn.
    const Case cases[] = {
        {"no black pawn", "k7/8/8/8/8/8/8/K7 w", "none", false},
        {"a runner outside the white king's square", "k7/8/8/8/8/p7/8/7K w", "a3", false},
        {"the white king inside the square", "k7/8/8/8/8/p7/8/2K5 w", "none", false},
        {"a white pawn below on a neighbouring file", "k6K/8/8/8/3p4/8/2P5/8 w", "none", false},
        {"no white pawn below", "k6K/8/8/8/3p4/8/8/8 w", "d4", false},
        {"a white pawn can take it", "k7/8/8/8/8/p7/1P6/7K w", "none", false},
        {"Black guards the square in front", "k7/8/8/8/8/p1n5/8/7K w", "none", false},
        {"a white queen in front", "k7/8/8/8/8/p7/Q7/7K w", "none", false},
        {"the lowest runner first", "k2K4/8/8/8/8/p7/7p/8 w", "h2", false},
        {"black king next to its pawn", "8/8/8/8/8/3k4/3p4/K7 w", "d2", true},
        {"black king too high", "8/8/8/3k4/8/8/3p4/K7 w", "d2", false},
        {"two steps off, White attacks the pawn", "8/8/8/8/3k4/8/1p6/K7 w", "none", false},
        {"two steps off, White does not attack it", "7K/8/8/8/3k4/8/1p6/8 w", "b2", true},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 9);
        EXPECT_EQ(Name(Unchanged(t.board, [&] { return FindUnstoppableBlackPawn(t.board); }, c.name)), c.runner) << c.name;
        EXPECT_EQ(IsBlackKingNearPromotingPawn(t.board), c.kingNear) << c.name;
    }
}

TEST(SeventhRankPromotion, ThreatSurvivesEveryReply) {
    struct Case {
        const char* name;
        const char* fen;
        bool survives;
    };
    // The question supposes Black to move, so the same position with White to move answers false.
    // One reply that stops the pawn, here the rook on b8 taking on b7, is enough to fail.
    const Case cases[] = {
        {"only king replies, the king far away", "7k/1P6/8/8/8/8/8/K7 b", true},
        {"the rook takes the pawn", "1r5k/1P6/8/8/8/8/8/K7 b", false},
        {"asked with White to move", "7k/1P6/8/8/8/8/8/K7 w", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 8);
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesPromotionThreatSurviveAllBlackReplies(t.board); }, c.name), c.survives)
            << c.name;
    }
}

TEST(SeventhRankPromotion, BlackMoveGivesUpTheGuard) {
    struct Case {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        bool allows;
    };
    // Guards of c8 are counted as they stand after the move. The rook leaving a8 opens the square
    // unless the bishop on a6 or the king on d7 still covers it. A move onto c8 itself blocks the
    // pawn, so giving up the old square does not help White there.
    const Case cases[] = {
        {"the only guard leaves the 8th rank", "r6k/2P5/8/8/8/8/8/K7 w", "a8", "a1", true},
        {"a bishop still guards", "r6k/2P5/b7/8/8/8/8/K7 w", "a8", "a1", false},
        {"the black king next to the square takes", "r7/2Pk4/8/8/8/8/8/K7 w", "a8", "a1", false},
        {"the king steps away from the square", "8/2Pk4/8/8/8/8/8/K7 w", "d7", "e6", true},
        {"the move lands on the promotion square", "r6k/2P5/8/8/8/8/8/K7 w", "a8", "c8", false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 9);
        // The move is built directly from its two squares with the remaining fields zero, while
        // the c7 pawn is passed as a separate argument.
        const TMove m{Sq(c.from), Sq(c.to), 0, 0};
        EXPECT_EQ(Unchanged(t.board, [&] { return DoesBlackMoveAllowPawnPromotion(t.board, m, Sq("c7")); }, c.name),
                  c.allows)
            << c.name;
    }
}

TEST(SeventhRankPromotion, ReplyTakesOrAllowsThePawn) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;  // the replying black piece
        bool takes;          // CanBlackPieceTakeSeventhRankPawn
        bool promotes;       // CanSeventhRankPawnPromoteAfterReply
    };
    // Taking the pawn on c7 and covering c8 are separate questions. The knight on b5 can take but
    // does not reach c8, so both answers are true. The rook on c5 is pinned by h5 against the king
    // on a5 and can do neither; unpinned it takes on c7 and also covers c8 behind the pawn. The
    // king on d7 covers c8 in both rows, but the bishop on b6 protects c7 and forbids the capture.
    const Case cases[] = {
        {"a knight jump", "7k/2P5/8/1n6/8/8/8/K7 w", "b5", true, true},
        {"a rook along an empty rank", "7k/r1P5/8/8/8/8/8/K7 w", "a7", true, true},
        {"a rook blocked", "7k/rNP5/8/8/8/8/8/K7 w", "a7", false, true},
        {"a rook pinned to its king", "8/2P5/8/k1r4R/8/8/8/K7 w", "c5", false, true},
        {"the same rook free also covers the queening square", "8/2P5/8/k1r5/8/8/8/K7 w", "c5", true, false},
        {"the king next to an unprotected pawn", "8/2Pk4/8/8/8/8/8/K7 w", "d7", true, false},
        {"the king next to a protected pawn", "8/2Pk4/1B6/8/8/8/8/K7 w", "d7", false, false},
        {"a rook covers the queening square", "r6k/2P5/8/8/8/8/8/K7 w", "a8", false, false},
        {"a pawn never counts", "7k/2P5/8/8/8/8/7p/K7 w", "h2", false, false},
    };
    for (const Case& c : cases) {
        TestBoard t(c.fen, 9);
        EXPECT_EQ(Unchanged(t.board, [&] { return CanBlackPieceTakeSeventhRankPawn(t.board, Sq(c.square)); }, c.name),
                  c.takes)
            << c.name;
        EXPECT_EQ(Unchanged(t.board, [&] { return CanSeventhRankPawnPromoteAfterReply(t.board, Sq(c.square)); }, c.name),
                  c.promotes)
            << c.name;
    }
}
