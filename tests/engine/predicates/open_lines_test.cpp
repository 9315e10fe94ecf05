// Queen-check, undefended-minor and open-line tests; the enclosed region of
// a black bishop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/predicates/enclosed_bishop.h"
#include "engine/predicates/line_tests.h"
#include "engine/predicates/open_lines.h"
#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/support/board_cases.h"
#include "engine/support/test_boards.h"

namespace {

// The rows turn on who is to move and whether Black stands in check. With Black to move, the lone
// queen on b1 counts because Black may pass and leave her a check such as Qb5. Add a queen on e1
// that already checks e8 and the same b1 queen no longer counts, since a side in check has no pass
// to make. In the third row the king on e8 has its own men on all five neighbouring squares, so
// the queen on h1 finds no checking square.
TEST(OpenLines, TestEachWhiteQueen) {
    // A queen counts when one of its checks cannot simply be taken; with
    // Black to move its checks are asked after a black pass.
    const BoardCase cases[] = {
        {"no white queen", "4k3/8/8/8/8/8/8/K3R3 w", false},
        {"White to move: Qe2+ cannot be taken", "4k3/8/8/8/8/8/8/K2Q4 w", true},
        {"the queen has no check", "3rkr2/3ppp2/8/8/8/8/8/K6Q w", false},
        {"Black to move: the queen's checks after a pass", "4k3/8/8/8/8/8/8/KQ6 b", true},
        {"Black to move: the checking queen is skipped", "4k3/8/8/8/8/8/8/K3Q3 b", false},
        {"Black in check cannot pass: the other queen has nothing", "4k3/8/8/8/8/8/8/KQ2Q3 b", false},
        {"Black in double check: no queen is asked", "4k3/8/8/1B6/8/8/8/KQ2Q3 b", false},
    };
    ExpectEachBoard(cases, [](TChessboard& b) { return TestEachWhiteQueen(b); });
}

// From the given square the walk goes out along rank and file and stops at the first man in each
// direction, so what stands behind that man has no say. From d1 the bishop on d3 counts while d2
// is empty, because the king on c1 does not reach d3. Put a knight on d2, which that king does
// defend, and the answer turns false although the bishop is as loose as before.
TEST(OpenLines, UndefendedWhiteMinorOnRankOrFile) {
    const SquareCase cases[] = {
        {"undefended bishop up the file", "k7/8/8/8/8/3B4/8/2K5 w", "d1", true},
        {"a defended knight in front hides the bishop", "k7/8/8/8/8/3B4/3N4/2K5 w", "d1", false},
        {"a rook as the first piece never counts", "k7/8/8/8/8/3B4/3R4/2K5 w", "d1", false},
        {"undefended knight along the rank", "k7/8/8/8/4N3/8/8/K7 w", "a4", true},
        {"knight defended by a pawn", "k7/8/8/8/4N3/3P4/8/K7 w", "a4", false},
        {"the square itself is not looked at", "k7/8/8/8/N7/8/8/K7 w", "a4", false},
        {"a black piece first ends the walk", "k7/8/8/8/1n2N3/8/8/K7 w", "a4", false},
        {"undefended bishop toward the a-file", "k7/8/8/8/2B5/8/8/K7 w", "h4", true},
        {"undefended knight down the file", "k7/8/8/8/8/8/3N4/K7 w", "d7", true},
    };
    ExpectEachSquare(cases, [](TChessboard& b, uint8_t s) { return HasUndefendedWhiteMinorOnRankOrFile(b, s); });
}

// Two lines must be clear: from p to the king of p's side and from p to t, with squares that touch
// needing no walk. In the last two rows d4 is empty and has a clear diagonal to the white king on
// a1 both times. The answer still changes when a pawn appears on d7, which shows that the line
// measured is the one to the black king on d8.
TEST(OpenLines, PieceOnOpenLinesToKingAndSquare) {
    const struct {
        const char* name;
        const char* fen;
        const char *p, *t;
        bool expected;
    } cases[] = {
        {"t next to p: only the king's line counts", "k7/8/8/8/8/2B5/8/K7 w", "c3", "d4", true},
        {"the line to the own king is blocked", "k7/8/8/8/8/2B5/1P6/K7 w", "c3", "d4", false},
        {"p next to its king: only the line to t is walked", "k7/8/8/8/8/8/1B6/K7 w", "b2", "f6", true},
        {"the line to t is blocked", "k7/8/8/4p3/8/8/1B6/K7 w", "b2", "f6", false},
        {"p and t share no line", "k7/8/8/8/8/8/1B6/K7 w", "b2", "c4", false},
        {"p shares no line with its king", "k7/8/8/8/8/8/2B5/K7 w", "c2", "c5", false},
        {"an empty square is taken as Black's", "3k4/8/8/8/8/8/8/K7 w", "d4", "g4", true},
        {"black king's line blocked", "3k4/3p4/8/8/8/8/8/K7 w", "d4", "g4", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        EXPECT_EQ(IsPieceOnOpenLinesToKingAndSquare(t.board, Sq(c.p), Sq(c.t)), c.expected) << c.name;
    }
}

// Line and proximity tests.
TEST(LineTests, FirstPieceOnRay) {
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        // The step in files and in ranks from one square of the ray to the next: -1, -1 from d4
        // visits c3, b2 and a1.
        int df, dr;
        // Both tests run on the same ray and neither checks that the ray suits the piece. The
        // queen on a1 answers true to the rook test even though the ray from d4 is a diagonal, so
        // a caller has to pick the test that fits its direction.
        bool rookOrQueen, bishopOrQueen;
    } cases[] = {
        {"a white pawn first", "r3k3/8/8/8/8/8/P7/4K3 w", "a1", 0, 1, false, false},
        {"the black rook first", "r3k3/8/8/8/8/8/8/4K3 w", "a1", 0, 1, true, false},
        {"a black queen: either kind, the ray not asked", "4k3/8/8/8/8/8/8/q3K3 w", "d4", -1, -1, true, true},
        {"a black bishop on the diagonal", "4k3/8/8/8/8/8/8/b3K3 w", "d4", -1, -1, false, true},
        {"nothing to the edge", "4k3/8/8/8/8/8/8/4K3 w", "d4", 0, 1, false, false},
        {"the start square is not looked at", "r3k3/8/8/8/8/8/8/4K3 w", "a8", 0, -1, false, false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // Squares are numbered rank * 8 + file, so d4 is 27 and splits into file 3 and rank 3.
        const uint8_t s = Sq(c.from);
        EXPECT_EQ(t.board.IsBlackRookOrQueenFirstOnRay(s & 7, s >> 3, c.df, c.dr), c.rookOrQueen) << c.name;
        EXPECT_EQ(t.board.IsBlackBishopOrQueenFirstOnRay(s & 7, s >> 3, c.df, c.dr), c.bishopOrQueen) << c.name;
    }
}

// The line runs from the asked square through the mover's start square to the first man behind it,
// and that man must be a white piece that moves along such a line. From g7 it passes f6 and e5 to
// d4 and goes on to a1, where a bishop fits and a rook does not. The target square may be empty,
// as g7 and d8 are here, and the knight's landing square e6 lies on neither line.
TEST(LineTests, MoveUncoversWhiteLineToSquare) {
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        const char* square;
        bool expected;
    } cases[] = {
        {"a bishop behind on the diagonal", "4k3/8/8/8/3N4/8/8/B3K3 w", "Nd4-e6", "g7", true},
        {"a rook behind on the diagonal does not fit it", "4k3/8/8/8/3N4/8/8/R3K3 w", "Nd4-e6", "g7", false},
        {"a man between the mover and the square", "4k3/8/5p2/8/3N4/8/8/B3K3 w", "Nd4-e6", "g7", false},
        {"a rook behind on the file", "4k3/8/8/8/3N4/8/8/3RK3 w", "Nd4-e6", "d8", true},
        {"a bishop behind on the file does not fit it", "4k3/8/8/8/3N4/8/8/3BK3 w", "Nd4-e6", "d8", false},
        {"no line between the mover and the square", "4k3/8/8/8/3N4/8/8/B3K3 w", "Nd4-e6", "g6", false},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TMove m{};
        // The move is parsed but not played, so the knight still stands on d4 when the test is
        // called.
        m.ParseFullDescription(c.move, true);
        EXPECT_EQ(DoesMoveUncoverWhiteLineToSquare(t.board, m, Sq(c.square)), c.expected) << c.name;
    }
}

// En passant empties two squares and fills a third, so a line can open in ways an ordinary move
// does not allow. In the second row the rook on a5 reaches h5 only because d5 and e5 are vacated
// together; looking at either pawn alone would find the rank still blocked. In the sixth row the
// pawn goes from e5 to f6 and stays on the a1-h8 diagonal, so the bishop remains shut in.
TEST(LineTests, DiscoveredCheckerOfWhiteEnPassant) {
    const struct {
        const char* name;
        const char* fen;
        const char* move;
        const char* checker;  // "" none
    } cases[] = {
        {"the taken pawn's square opens a diagonal", "6k1/8/8/3pP3/8/1B6/8/K7 w - d6", "e5:d6", "b3"},
        {"both pawns leave the king's rank", "8/8/8/R2pP2k/8/8/8/K7 w - d6", "e5:d6", "a5"},
        {"the capturing pawn leaves the king's file", "4k3/8/8/3pP3/8/8/8/K3R3 w - d6", "e5:d6", "e1"},
        {"the capturing pawn leaves the king's diagonal", "7k/8/8/3pP3/8/8/8/B3K3 w - d6", "e5:d6", "a1"},
        {"a black man shields the rank", "8/8/8/R1npP2k/8/8/8/K7 w - d6", "e5:d6", ""},
        {"the capturing pawn keeps to the king's diagonal", "7k/8/8/4Pp2/8/8/8/B3K3 w - f6", "e5:f6", ""},
        {"nothing behind", "7k/8/8/3pP3/8/8/8/4K3 w - d6", "e5:d6", ""},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        TMove m{};
        m.ParseFullDescription(c.move, true);
        const TChessboard before = t.board;
        EXPECT_EQ(FindDiscoveredCheckerForWhiteEnPassant(t.board, m), *c.checker ? Sq(c.checker) : NO_SQUARE) << c.name;
        // The 64 squares are compared with the copy taken before the call: a pawn lifted or moved
        // during the search must be back in place on return.
        EXPECT_EQ(std::memcmp(before.m_aBoard, t.board.m_aBoard, 64), 0) << c.name;
    }
}

TEST(LineTests, QueenAmongAttackersHeavyPieceBehindAndRectangle) {
    // The asked square is b2 and the answer depends on its neighbours. In the first row the queen
    // on a1 and the rook on h1 both reach b1 and c1. In the second the bishop on a2 bears on b1
    // and the knight on d3 on c1, so neither square is left to White alone. The last two rows take
    // away the second attacker and then the queen.
    const SquareCase queen[] = {
        {"b1 and c1 attacked by the queen and the rook", "4k3/8/8/8/8/7K/8/Q6R w", "b2", true},
        {"b1 and c1 both borne on by Black", "4k3/8/8/8/8/3n3K/b7/Q6R w", "b2", false},
        {"the queen alone", "4k3/8/8/8/8/7K/8/Q7 w", "b2", false},
        {"two rooks, no queen", "4k3/8/8/8/8/7K/8/R6R w", "b2", false},
    };
    ExpectEachSquare(queen, [](TChessboard& b, uint8_t s) { return IsWhiteQueenAmongAttackersNextTo(b, s & 7, s >> 3); });
    // Behind means on the side away from the black king. From e6 with the king on e8 the walk goes
    // down the file, passes the white pawn on e5 and finds the rook on e1. The way toward the king
    // must be clear as well: a pawn on e6 cuts e5 off from e7 and turns the answer false.
    const SquareCase behind[] = {
        {"a rook behind a white pawn on the file", "4k3/8/8/4P3/8/8/8/K3R3 w", "e6", true},
        {"the same square, a black rook behind", "4k3/8/8/4P3/8/8/8/K3r3 w", "e6", false},
        {"a man between the square and the king's neighbour", "4k3/8/4p3/8/8/8/8/K3R3 w", "e5", false},
        {"the same without it", "4k3/8/8/8/8/8/8/K3R3 w", "e5", true},
        {"along the rank", "4k2R/8/8/8/8/8/8/K7 b", "g8", true},
        {"two files from the king, two ranks away", "4k3/8/8/8/8/8/8/K1R5 w", "c6", false},
        // A clear file with nothing behind settles the answer: the rank is
        // looked at only when the file is blocked before the king's rank.
        {"a diagonal neighbour: its file clear and empty, a rook on its rank", "4k3/7R/8/8/8/8/8/K7 w", "f7", false},
    };
    ExpectEachSquare(behind, [](TChessboard& b, uint8_t s) { return IsWhiteHeavyPieceBehindSquare(b, s & 7, s >> 3); });
    // File 3 and rank 3 both lie between 1 and 5; a coordinate equal to a corner's counts as
    // outside.
    EXPECT_TRUE(IsPointStrictlyInsideRectangle(3, 3, 1, 1, 5, 5));
    EXPECT_TRUE(IsPointStrictlyInsideRectangle(3, 3, 5, 5, 1, 1)) << "the corners in either order";
    EXPECT_FALSE(IsPointStrictlyInsideRectangle(1, 3, 1, 1, 5, 5)) << "on a corner's file";
    EXPECT_FALSE(IsPointStrictlyInsideRectangle(3, 5, 1, 1, 5, 5)) << "on a corner's rank";
}

// What counts as near depends on the kind of piece. A bishop on e3 bears on d2 and f2 beside the
// king on e1, while from e4 its diagonals run to b1 and h1 and miss every neighbour of the king.
// Rooks need a clear way to a square next to the king. Black pawns move down the board, so one on
// e2 below a king on e3 has already gone past and does not count.
TEST(LineTests, BlackPieceNearWhiteKing) {
    const SquareCase cases[] = {
        {"a knight three files and three ranks away", "4k3/8/8/8/3n4/8/8/K7 w", "d4", false},
        {"a knight two files and three ranks away", "4k3/8/8/8/2n5/8/8/K7 w", "c4", true},
        {"a rook reaching b2 along its rank", "4k3/8/8/8/8/8/7r/K7 w", "h2", true},
        {"the same rook stopped on d2", "4k3/8/8/8/8/8/3P3r/K7 w", "h2", false},
        {"a rook down the file next to the king's", "4k3/1r6/8/8/8/8/8/K7 w", "b7", true},
        {"a bishop whose diagonal reaches f2", "4k3/8/8/8/7b/8/8/4K3 w", "h4", true},
        {"the same bishop blocked on g3", "4k3/8/8/8/7b/6P1/8/4K3 w", "h4", false},
        {"a bishop on the king's file, two ranks up", "4k3/8/8/8/8/4b3/8/4K3 w", "e3", true},
        {"a bishop on the king's file, three ranks up", "4k3/8/8/8/4b3/8/8/4K3 w", "e4", false},
        {"a rook reaching d1 along the king's rank", "4k3/8/8/8/8/8/8/r3K3 w", "a1", true},
        {"the black king two steps away", "8/8/8/8/8/4k3/8/4K3 w", "e3", true},
        {"a pawn two ranks above", "4k3/8/8/8/8/4p3/8/4K3 w", "e3", true},
        {"a pawn three ranks above", "4k3/8/8/8/4p3/8/8/4K3 w", "e4", false},
        {"a pawn one rank below", "4k3/8/8/8/8/4K3/4p3/8 w", "e2", false},
    };
    ExpectEachSquare(cases, [](TChessboard& b, uint8_t s) { return IsBlackPieceNearWhiteKing(b, s & 7, s >> 3); });
}

// Three small helpers of the white-move analysis: the inner coordinate a
// square is pulled to, the two long diagonals, and which settings confine
// the black king.
TEST(AnalysisHelpers, InnerCoordinateLongDiagonalsAndKingConfinement) {
    // Indexed by the coordinate: 0 becomes 1, 7 becomes 6 and the rest stay. Applied to file and
    // rank, h1 (7, 0) is pulled to g2 (6, 1).
    const uint8_t inner[8] = {1, 1, 2, 3, 4, 5, 6, 6};
    for (uint8_t c = 0; c < 8; ++c) EXPECT_EQ(ClampToInnerCoordinate(c), inner[c]) << int(c);
    for (uint8_t s = 0; s < 64; ++s) {
        const int f = s & 7, r = s >> 3;
        // Equal coordinates give the a1-h8 diagonal and a sum of 7 the other one: square 28 is e4,
        // file 4 and rank 3, and so lies on it.
        EXPECT_EQ(IsSquareOnLongDiagonal(s), f == r || f + r == 7) << int(s);
    }
    const struct {
        uint32_t heuristics;
        // The surround setting confines the king only when the caller asks for it with this flag;
        // the two edge settings count without it. The last row sets every bit except these three
        // and still expects false, so no other setting may slip in.
        bool withSurround, expected;
    } rows[] = {
        {SH_KEEPKINGONTHEEDGE, false, true},
        {SH_KEEPKINGWITHINEXTEDGE, false, true},
        {SH_ASSERTBLACKKINGSURROUNDED, false, false},
        {SH_ASSERTBLACKKINGSURROUNDED, true, true},
        {0, true, false},
        {~uint32_t(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_ASSERTBLACKKINGSURROUNDED), true, false},
    };
    for (const auto& r : rows) {
        TestBoard t("4k3/8/8/8/8/8/8/4K3 w");
        // The whole word is overwritten, so the row's bits are the only settings the test sees.
        t.board.m_nHeuristics = r.heuristics;
        EXPECT_EQ(HasKingConfinementHeuristic(t.board, r.withSurround), r.expected) << std::hex << r.heuristics;
    }
}

// The expected lists follow a depth-first walk over diagonal neighbours. From f8 it enters e7,
// notes d6, goes on through d8 to c7, notes b6, then takes b8 and a7. On the way back it notes f6
// beside e7 and g7 beside f8. A black pawn closes the region only while it is blocked and has
// nothing to take: with g6 occupied, g7 closes h8, but a white knight on h6 gives that pawn a
// capture and the answer becomes false.
TEST(EnclosedBishop, RegionTable) {
    const struct {
        const char* name;
        const char* fen;
        const char* bishop;
        bool expected;
        const char *region, *blockers;
    } cases[] = {
        {"one blocked pawn", "7b/6p1/6P1/8/8/7k/8/K7 w", "h8", true, "h8", "g7"},
        // d6 is reached from e7 and from c7, b6 from c7 and a7.
        {"a region of six squares, pawns met twice listed once", "5b2/6p1/1p1p1pP1/1P1P1P2/8/7k/8/K7 w", "f8",
         true, "f8 e7 d8 c7 b8 a7", "d6 b6 f6 g7"},
        {"a white piece on a diagonal neighbour", "7b/6N1/8/8/8/7k/8/K7 w", "h8", false, "h8", ""},
        {"the blocked pawn could take a white knight", "7b/6p1/6PN/8/8/7k/8/K7 w", "h8", false, "h8", ""},
        {"a pawn that is not blocked", "7b/6p1/8/8/8/7k/8/K7 w", "h8", false, "h8", ""},
        {"an empty neighbour with a piece beside it", "7b/5Pp1/8/8/8/7k/8/K7 w", "h8", false, "h8", ""},
        // g7 and f8 empty, closed by the blocked pawns f6, e7 and h6.
        {"a closed region of three squares", "7b/4p3/4Pp1p/5P1P/8/7k/8/K7 w", "h8", true, "h8 g7 f8", "f6 e7 h6"},
        {"the same with a knight beside g7", "7b/4p2n/4Pp1p/5P1P/8/7k/8/K7 w", "h8", false, "", ""},
        {"the same with a knight below g7", "7b/4p3/4PpNp/5P1P/8/7k/8/K7 w", "h8", false, "", ""},
        {"the same with a black knight beside e7", "7b/3np3/4Pp1p/5P1P/8/7k/8/K7 w", "h8", false, "", ""},
    };
    for (const auto& c : cases) {
        TestBoard t(c.fen);
        // Holds the squares entered on the way to the current one, with their count passed beside
        // it; 0 means the walk starts at the bishop.
        uint8_t path[64];
        TSmallSquareList blockers{};
        TSquareList region{};
        const uint8_t s = Sq(c.bishop);
        EXPECT_EQ(CollectEnclosedBishopRegion(t.board.m_aBoard, s & 7, s >> 3, path, 0, blockers, region),
                  c.expected)
            << c.name;
        // After a false answer the two lists are left unchecked, so the region and blocker texts
        // of those rows have no effect and callers should not rely on the contents.
        if (!c.expected) continue;
        EXPECT_EQ(SquareNames(region), c.region) << c.name;
        EXPECT_EQ(SquareNames(blockers), c.blockers) << c.name;
    }
}

// A white pawn stands on b2, the one diagonal neighbour of a1. The true answer and the empty
// blocker list show that a square on the path is passed over before its occupant is judged.
TEST(EnclosedBishop, NeighboursOnThePathAreNotEntered) {
    // Entered from b2 (on the path), a1 has no other diagonal neighbour.
    TestBoard t("8/8/8/8/8/7k/1P6/b6K w");
    // The remaining entries are zero, which is also the number of a1, so the count of 1 passed
    // below is what tells where the path ends.
    uint8_t path[64] = {Sq("b2")};
    TSmallSquareList blockers{};
    TSquareList region{};
    EXPECT_TRUE(CollectEnclosedBishopRegion(t.board.m_aBoard, 0, 0, path, 1, blockers, region));
    EXPECT_EQ(region.m_byCount, 1);
    EXPECT_EQ(blockers.m_byCount, 0);
}

TEST(EnclosedBishop, AnOpenBoardIsOneRegionOfItsColour) {
    // Every square of the bishop's colour is reached (each once: an open
    // board would take forever if every path were walked) and nothing
    // closes the region.
    TestBoard t("7b/8/8/8/8/8/8/k1K5 w");
    uint8_t path[64];
    TSmallSquareList blockers{};
    TSquareList region{};
    // Both squares have the colour of h8, so a king left there would stand inside the region.
    // Clearing the array alone is enough because the function is handed just m_aBoard; other
    // records kept by the board object are not updated here.
    t.board.m_aBoard[Sq("a1")] = t.board.m_aBoard[Sq("c1")] = NO_PIECE;  // the kings off the board
    EXPECT_TRUE(CollectEnclosedBishopRegion(t.board.m_aBoard, 7, 7, path, 0, blockers, region));
    // Half of the 64 squares, with the bishop's own square h8 included.
    EXPECT_EQ(region.m_byCount, 32);
    EXPECT_EQ(blockers.m_byCount, 0);
}

}  // namespace
