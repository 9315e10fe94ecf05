// King and edge pattern tests of the automatic choice: each a table of
// positions with the answer, plus the guarantee that a test which lifts a
// piece leaves the position as it found it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/run/search_context.h"
#include "engine/predicates/black_occupation.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/heuristics_patterns.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"

namespace {

// Turns a name such as "e4" into SquareOf(4, 3), which is 28 with a1 as 0. It reads two characters
// unchecked, so the name must be a lower-case file and a digit from 1 to 8, and never null.
uint8_t Sq(const char* name) { return SquareOf(uint8_t(name[0] - 'a'), uint8_t(name[1] - '1')); }

struct BoolCase {
    const char* name;
    const char* fen;
    bool expected;
};

// Runs a table of (name, FEN, expected) through `test` on a position with
// 9 half-moves left.
template <class F, size_t N>
void ExpectBoolCases(const BoolCase (&cases)[N], F test) {
    for (const BoolCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new position for each row keeps anything a test changes on the board from reaching the
        // next row.
        TestPosition pos(c.fen, 9);
        // The cast lets a predicate that answers with a number be compared by truth alone.
        EXPECT_EQ(bool(test(pos.Board())), c.expected);
    }
}

// The same with the half-moves left given per case.
struct PliesCase {
    const char* name;
    const char* fen;
    // Half-moves left to the search, for predicates whose answer depends on the length of the
    // problem.
    uint16_t plies;
    bool expected;
};
template <class F, size_t N>
void ExpectPliesCases(const PliesCase (&cases)[N], F test) {
    for (const PliesCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, c.plies);
        EXPECT_EQ(test(pos.Board()), c.expected);
    }
}

// The same with a square argument; the board must come back unchanged.
struct SquareCase {
    const char* name;
    const char* fen;
    const char* square;
    bool expected;
};
// N is deduced from the table, so a row can be added without a count to keep in step.
template <class F, size_t N>
void ExpectSquareCases(const SquareCase (&cases)[N], F test) {
    for (const SquareCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        uint8_t before[64];
        // Only the 64 board bytes are compared afterwards; piece counts and other state of the
        // position are not covered by this check.
        std::memcpy(before, pos.Board().m_aBoard, 64);
        EXPECT_EQ(test(pos.Board(), Sq(c.square)), c.expected);
        EXPECT_EQ(std::memcmp(before, pos.Board().m_aBoard, 64), 0);
    }
}

// With s as the king's file plus rank counted from a1, the answer is s + 1, save that s = 3 gives
// 3. King d4 has s = 3 + 3 = 6 and gives 7. The bishop on g1 runs on the dark squares, the colour
// of a1. An answer of 0 means the pattern does not apply, which is why the corner itself gives 1.
TEST(HeuristicsPatterns, KingNearCornerDistance) {
    struct Case {
        const char* name;
        const char* fen;
        uint8_t expected;
    };
    const Case kCases[] = {
        {"king b1 (s = 1)", "8/8/8/8/8/8/7p/1k2K1B1 w", 2},
        {"king c2 (s = 3 gives 3, not 4)", "8/8/8/8/8/8/2k4p/4K1B1 w", 3},
        {"king d4 (s = 6)", "8/8/8/8/3k4/8/7p/4K1B1 w", 7},
        {"king a1 in the corner", "8/8/8/8/8/8/7p/k3K1B1 w", 1},
        {"two bishops of both colours", "8/8/8/8/3k4/8/7p/4KBB1 w", 0},
        {"pawns on two files", "8/8/8/8/3k4/p7/7p/4K1B1 w", 0},
        {"pawn off the rook files", "8/8/8/8/3k4/8/6p1/4K1B1 w", 0},
        {"a white pawn", "8/8/8/8/3k4/P7/7p/4K1B1 w", 0},
        {"a black figure", "8/8/8/8/3k4/n7/7p/4K1B1 w", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        EXPECT_EQ(ChooseKingNearCornerDistance(pos.Board()), c.expected);
    }
}

// Every neighbour square on the board must hold a black piece: three for a corner king, five on an
// edge, eight in the open. One gap, such as f7 in the third row, or one white piece is enough to
// refuse.
TEST(HeuristicsPatterns, BlackKingWalledIn) {
    const BoolCase kCases[] = {
        {"corner king, three black neighbours", "6rk/6pp/8/8/8/8/8/4K3 w", true},
        {"corner king, a white neighbour", "6Rk/6pp/8/8/8/8/8/4K3 w", false},
        {"edge king, four of five", "3rkb2/3pp3/8/8/8/8/8/4K3 w", false},
        {"edge king, all five", "3rkb2/3ppp2/8/8/8/8/8/4K3 w", true},
        {"king in the open", "8/8/3ppp2/3pkp2/3ppp2/8/8/4K3 w", true},
    };
    ExpectBoolCases(kCases, [](TChessboard& b) { return IsBlackKingWalledIn(b); });
}

// A piece is frozen when it stands alone between the white piece and the king and cannot move
// along that line. A rook on c3 is stuck on the diagonal from a1 to e5, but a bishop there could
// still slide or capture on a1, so it does not count.
TEST(HeuristicsPatterns, WhitePieceFreezesBlackPiece) {
    const SquareCase kCases[] = {
        {"bishop pins a knight", "8/8/8/4k3/8/2n5/8/B3K3 w", "a1", true},
        {"bishop pins a rook", "8/8/8/4k3/8/2r5/8/B3K3 w", "a1", true},
        {"bishop and a bishop between", "8/8/8/4k3/8/2b5/8/B3K3 w", "a1", false},
        {"two pieces between", "8/8/8/4k3/3n4/2n5/8/B3K3 w", "a1", false},
        {"a white piece between", "8/8/8/4k3/8/2N5/8/B3K3 w", "a1", false},
        {"rook pins a bishop on the file", "4k3/8/4b3/8/8/8/8/3KR3 w", "e1", true},
        {"rook and a rook between", "4k3/8/4r3/8/8/8/8/3KR3 w", "e1", false},
        {"queen on a diagonal pins a knight", "8/8/8/4k3/8/2n5/8/Q3K3 w", "a1", true},
        {"queen on a rank pins a bishop", "8/8/8/Q1b1k3/8/8/8/4K3 w", "a5", true},
        {"knight pins nothing", "8/8/8/4k3/8/2n5/8/N3K3 w", "a1", false},
        {"not aligned", "8/8/8/4k3/8/8/8/1B2K3 w", "b1", false},
    };
    ExpectSquareCases(kCases, [](TChessboard& b, uint8_t sq) { return DoesWhitePieceFreezeBlackPiece(b, sq); });
}

// The piece need not attack the king, only reach a line next to him. The rows with a pawn on c7
// differ only in the piece on a7: it stops the queen but not the rook, so the two must not be
// merged into one rule.
TEST(HeuristicsPatterns, WhitePieceOnOpenLineToKing) {
    const SquareCase kCases[] = {
        {"queen along the rank below the king", "4k3/Q7/8/8/8/8/8/4K3 w", "a7", true},
        {"queen blocked on the way", "4k3/Q1p5/8/8/8/8/8/4K3 w", "a7", false},
        {"rook passes the blocker", "4k3/R1p5/8/8/8/8/8/4K3 w", "a7", true},
        {"white pawn on the target square", "4k3/Q2P4/8/8/8/8/8/4K3 w", "a7", false},
        {"rook along the file beside the king", "4k3/8/8/8/8/8/8/3RK3 w", "d1", true},
        {"far off both lines", "4k3/8/8/8/8/2Q5/8/4K3 w", "c3", false},
        {"next to the king", "4k3/3Q4/8/8/8/8/8/4K3 w", "d7", true},
    };
    ExpectSquareCases(kCases, [](TChessboard& b, uint8_t sq) { return IsWhitePieceOnOpenLineToKing(b, sq); });
    // The filters keep the list order and empty the output first.
    TestPosition pos("4k3/Q1p5/8/8/8/8/1B6/3RK3 w", 9);
    // Both lists start with a count of zero, which the loop below relies on as it uses the count
    // as the next free index.
    TSmallSquareList in{}, out{};
    for (const char* s : {"a7", "b2", "d1"}) in.m_aSquares[in.m_byCount++] = Sq(s);
    // A stale count stands in for old contents: a filter that appended without clearing would end
    // with 6 entries.
    out.m_byCount = 5;
    // The queen on a7 is stopped by the pawn on c7 and the bishop on b2 has no such line, so the
    // rook on d1 is left alone.
    FilterWhiteLinePiecesReachingKing(pos.Board(), out, in);
    ASSERT_EQ(out.m_byCount, 1);
    EXPECT_EQ(out.m_aSquares[0], Sq("d1"));
    // The output is reused while it still holds d1, so it must be emptied again. Being blocked
    // does not matter to this filter: the queen stays, and only the bishop drops out.
    FilterWhiteHeavyPieces(pos.Board(), out, in);
    ASSERT_EQ(out.m_byCount, 2);
    EXPECT_EQ(out.m_aSquares[0], Sq("a7"));
    EXPECT_EQ(out.m_aSquares[1], Sq("d1"));
}

// The answer has three values, 0xFF for the king on the 4th rank, 1 for the 5th and 0 for no
// pattern. The byte is therefore compared exactly, as a test for truth would merge the first two.
TEST(HeuristicsPatterns, QueenAgainstPawnWall) {
    struct Case {
        const char* name;
        const char* fen;
        uint8_t expected;
    };
    const Case kCases[] = {
        {"king on the 4th rank", "3Q4/8/8/p1p5/1k6/1p4p1/1P5p/7K w", 0xFF},
        {"king on the 5th rank", "3Q4/8/p1p5/1k6/1p6/1P4p1/7p/7K w", 1},
        {"a white rook besides the queen", "3Q4/8/8/p1p5/1k6/1p4p1/1P5p/R6K w", 0},
        {"the pawn before the white king unprotected", "3Q4/8/8/p1p5/1k6/1p6/1P5p/7K w", 0},
        {"a square beside the wall pawn taken", "3Q4/8/8/p1p5/1k6/pp4p1/1P5p/7K w", 0},
        {"a mobile black knight", "3Q4/8/8/p1p5/1k6/1p4p1/1P5p/n6K w", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        TChessboard& b = pos.Board();
        uint8_t before[64];
        std::memcpy(before, b.m_aBoard, 64);
        EXPECT_EQ(IsQueenAgainstPawnWallPattern(b), c.expected);
        EXPECT_EQ(std::memcmp(before, b.m_aBoard, 64), 0);
    }
}

// Only the last row answers true, at 15 half-moves with a lone rook and Black out of safe moves.
// Each row before it names one ground for refusal, and all but the first have the same 15
// half-moves, so that length is not the reason there.
TEST(HeuristicsPatterns, SweepingWhiteRook) {
    const PliesCase kCases[] = {
        {"too short a search", "8/8/8/8/8/p7/2K5/k6R w", 13, false},
        {"no white rook", "8/8/8/8/8/p7/2K5/k6B w", 15, false},
        {"no black pawn", "8/8/8/8/8/8/2K5/k6R w", 15, false},
        {"a white pawn (free until the pawn analysis says otherwise)", "8/8/8/8/P7/p7/2K5/k6R w", 15, false},
        {"rank 1 not clear with the king above it", "8/8/8/8/8/p7/k1K5/1N5R w", 15, false},
        {"two free line pieces", "8/8/8/8/8/p7/2K5/k3B2R w", 15, false},
        {"lone rook, Black without a safe move", "8/8/8/8/8/8/p1K5/k6R w", 15, true},
    };
    ExpectPliesCases(kCases, [](TChessboard& b) { return IsSweepingWhiteRookApplicable(b); });
}

// The square in question is the diagonal neighbour of the corner, b2 for a1 and g7 for h8. The
// king must stand on the edge beside it, as on a2 or c1, and the square must be empty and not
// attacked by White.
TEST(HeuristicsPatterns, BlackKingNearFreeCornerSquare) {
    const BoolCase kCases[] = {
        {"king a2, b2 free", "8/8/8/8/8/8/k7/4K3 w", true},
        {"king c1, b2 free", "8/8/8/8/8/8/8/2k1K3 w", true},
        {"b2 attacked by a bishop", "8/8/8/8/3B4/8/k7/4K3 w", false},
        {"b2 occupied", "8/8/8/8/8/8/kp6/4K3 w", false},
        {"king d1, too far from the corner", "8/8/8/8/8/8/8/3k2K1 w", false},
        {"king off the edge", "8/8/8/8/8/8/1k6/4K3 w", false},
        {"king g8 towards h8", "6k1/8/8/8/8/8/8/4K3 w", true},
    };
    ExpectBoolCases(kCases, [](TChessboard& b) { return IsBlackKingNearFreeCornerSquare(b); });
}

TEST(HeuristicsPatterns, SmallCountsAndDiagonals) {
    // CountWhiteAttackedNeighbours counts attacked squares whatever holds them.
    TestPosition rook("4k3/8/8/8/8/8/8/R3K3 w", 9);
    // The arguments are file and rank from 0, so 1, 1 means b2. The rook's own square a1 is a
    // neighbour too but is not counted, because no white piece covers it.
    EXPECT_EQ(CountWhiteAttackedNeighbours(rook.Board(), 1, 1), 4);  // b1, c1, a2, a3
    const BoolCase kCases[] = {
        {"bishop on the king's diagonal, blocked", "8/8/8/4k3/3p4/8/1B6/4K3 w", true},
        {"queen on the long diagonal", "8/8/8/4k3/8/8/8/Q3K3 w", true},
        {"bishop elsewhere", "8/8/8/4k3/8/8/B7/4K3 w", false},
    };
    // Only the geometry counts: the pawn on d4 stands between the bishop on b2 and the king on e5,
    // and the answer is still true.
    ExpectBoolCases(kCases, [](TChessboard& b) { return IsWhiteDiagonalPieceOnBlackKingDiagonal(b); });
}

// The strict form of the extended edge is asked for a king one step off the edge. The two refusals
// change one thing each, a rook in place of the queen and the king moved up to b8.
TEST(HeuristicsPatterns, ExtEdgeStrictAndFirstLevelMate) {
    const BoolCase kExt[] = {
        {"queen and three figures, king one off the edge, boxed", "8/1k6/8/1Q6/8/8/8/RBN1K3 w", true},
        {"no queen", "8/1k6/8/1R6/8/8/8/RBN1K3 w", false},
        {"king on the edge", "1k6/8/8/1Q6/8/8/8/RBN1K3 w", false},
    };
    ExpectBoolCases(kExt, [](TChessboard& b) { return IsExtEdgeStrictApplicable(b); });
    // The first forced-mate level needs Black at least as rich as White and
    // the king in the open with few flights.
    TestPosition edge("4k3/8/8/8/8/8/8/QR2K3 w", 21), poor("8/8/8/4k3/8/8/8/QR2K3 w", 21);
    EXPECT_FALSE(IsForcedMateAtFirstLevelIndicated(edge.Board(), 14, 20, 0));
    EXPECT_FALSE(IsForcedMateAtFirstLevelIndicated(poor.Board(), 14, 13, 0));
    EXPECT_FALSE(IsForcedMateAtFirstLevelIndicated(poor.Board(), 14, 20, 4));
}

// The first forced-mate level: one or two free white figures, or a white
// pawn near the king, against an open king.
TEST(HeuristicsPatterns, FirstLevelMateIndicated) {
    // Material and flights come in as arguments and are not counted from the board, so Black can
    // be given 20 with only a king standing there. Three flights still pass, while the test above
    // refuses four. Equal material passes too, 14 against 14.
    const struct {
        const char* name;
        const char* fen;
        uint16_t white, black;
        uint8_t flights;
        bool expected;
    } kCases[] = {
        {"two figures, Black richer", "8/8/8/4k3/8/8/8/QR2K3 w", 14, 20, 0, true},
        {"equal material", "8/8/8/4k3/8/8/8/QR2K3 w", 14, 14, 0, true},
        {"three free figures", "8/8/8/4k3/8/8/8/QRB1K3 w", 17, 20, 0, false},
        {"one figure, no pawn near", "8/8/8/4k3/8/8/8/Q3K3 w", 9, 20, 0, false},
        {"one figure and a pawn beside the king", "8/8/8/4k3/4P3/8/8/Q3K3 w", 10, 20, 0, true},
        {"three flights", "8/8/8/4k3/8/8/8/QR2K3 w", 14, 20, 3, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 21);
        EXPECT_EQ(IsForcedMateAtFirstLevelIndicated(pos.Board(), c.white, c.black, c.flights), c.expected);
    }
}

// The rook that sweeps along the first rank is preferred unless it already
// stands there against a king without a flight and only pawns on its own
// and the king's files.
TEST(HeuristicsPatterns, SweepingRookPreferred) {
    // In the last two rows the king on h1 has no flight: g2 and h2 hold his own men and the knight
    // on e2 covers g1. Pawns on the a- and h-files alone turn the preference off, and one more on
    // b5 brings it back.
    const BoolCase kCases[] = {
        {"no white rook", "4k3/8/8/8/8/8/8/4K3 w", false},
        {"rook above the first rank", "4k3/8/8/8/8/8/R7/4K3 w", true},
        {"rook on the first rank, king above it", "8/4k3/8/8/8/8/8/R3K3 w", true},
        {"king on the first rank with a flight", "8/8/8/8/8/8/8/R3K2k w", true},
        {"boxed king, pawns on the rook's and the king's files", "8/8/8/8/8/p7/4N1np/R3K2k w", false},
        {"boxed king, a pawn on another file", "8/8/8/1p6/8/p7/4N1np/R3K2k w", true},
    };
    ExpectBoolCases(kCases, [](TChessboard& b) { return IsSweepingRookPreferred(b); });
}

// A black rook with a figure beside it and one square to step to is tied,
// unless Black has three heavy pieces of which two move freely.
TEST(HeuristicsPatterns, BlackRookAndHeavyPieceTied) {
    // In the first three rows what matters is a figure next to the rook and the number of free
    // squares beside it. A knight on b8 leaves only a7, but on b7 it stands diagonally and leaves
    // two. In the fifth row the pawns on g4, h3 and h5 shut in the rook on h4, so the exception
    // for free heavy pieces does not apply.
    const SquareCase kRook[] = {
        {"no figure beside it", "r3k3/8/8/8/8/8/8/4K3 w", "a8", false},
        {"a knight beside, one step free", "rn2k3/8/8/8/8/8/8/4K3 w", "a8", true},
        {"two steps free", "r3k3/1n6/8/8/8/8/8/4K3 w", "a8", false},
        {"three heavy pieces, two rooks free", "rn2k3/8/8/8/3q3r/8/7r/4K3 w", "a8", false},
        {"three heavy pieces, one of them free", "rn2k3/8/8/7p/3q2pr/7p/8/4K3 w", "a8", true},
        {"three heavy pieces, another rook beside it", "rr2k3/8/8/8/3q4/8/7r/4K3 w", "a8", true},
    };
    ExpectSquareCases(kRook, [](TChessboard& b, uint8_t sq) { return IsBlackRookTied(b, sq); });
    const BoolCase kHeavy[] = {
        {"no black heavy piece", "4k3/8/8/8/8/8/8/4K3 w", false},
        {"a tied rook", "rn2k3/8/8/8/8/8/8/4K3 w", true},
        {"a free rook", "r3k3/8/8/8/8/8/8/4K3 w", false},
    };
    // One tied heavy piece is enough for a yes, and having no heavy piece at all counts as a no.
    ExpectBoolCases(kHeavy, [](TChessboard& b) { return IsBlackHeavyPieceTied(b); });
}

// More than eight black men and a crowded box around the king; the count
// of men is the first gate.
TEST(HeuristicsPatterns, BlackKingFortified) {
    // The count leaves out the king: four figures and five pawns make nine in the first row, and
    // taking away the c-pawn leaves eight, which is too few. The last row has fifteen men and
    // passes that gate, but they are not around the king on e5.
    const BoolCase kCases[] = {
        {"nine men around the king", "2bqkbn1/2ppppp1/8/8/8/8/8/4K3 w", true},
        {"eight men around the king", "2bqkbn1/3pppp1/8/8/8/8/8/4K3 w", false},
        {"the king stepped out of its camp", "rnbq1bnr/pppppppp/8/4k3/8/8/8/4K3 w", false},
    };
    ExpectBoolCases(kCases, [](TChessboard& b) { return IsBlackKingFortified(b, 1); });
}

// A rook or queen for Black, enough distance between the kings and a flight for the black king are
// all required. Kings on e5 and h8 are three apart, which is too near. The last row has the
// material and the distance, so there it is the list flag that refuses.
TEST(HeuristicsPatterns, KingMarchNeedsHeavyBlackPieceDistanceAndFlight) {
    struct Case {
        const char* name;
        const char* fen;
        bool listFlag;
    };
    // Each misses one condition of the march; none may pass.
    const Case kCases[] = {
        {"Black without rook and queen", "7k/8/8/8/8/8/8/K1B5 w", false},
        {"kings three apart", "7k/r7/8/4K3/8/8/8/2B5 w", false},
        {"black king without a flight", "6rk/6pp/8/8/8/8/8/K1B5 w", false},
        {"list flag without the list heuristic", "7k/r7/8/8/8/8/8/K1B5 w", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        EXPECT_FALSE(CanWhiteKingMarchToBlackKing(pos.Board(), c.listFlag));
    }
    // With three half-moves left the forcing test generates nothing.
    TestPosition shortLine("7k/r7/8/8/8/8/8/K1B5 w", 3);
    // The position is that of the last row above; here the short line alone has to be enough for a
    // refusal.
    EXPECT_FALSE(CanForceWhiteKingMarch(shortLine.Board(), 1));
}

TEST(HeuristicsPatterns, MaterialTests) {
    // Black needs a rook, a bishop and at least one pawn, with the king on the edge and no white
    // pawn on the board. Each refusal alters one of these in the first position.
    const BoolCase kQueenVsRook[] = {
        {"rook, bishop and pawns, king on the edge", "4k3/3p4/8/8/2b5/8/r7/3QK3 w", true},
        {"rook, knight and pawns: no", "4k3/3p4/8/8/2n5/8/r7/3QK3 w", false},
        {"king off the edge", "8/3p4/4k3/8/2b5/8/r7/3QK3 w", false},
        {"a white pawn", "4k3/3p4/8/8/2b5/P7/r7/3QK3 w", false},
        {"no black pawn", "4k3/8/8/8/2b5/8/r7/3QK3 w", false},
    };
    ExpectBoolCases(kQueenVsRook, [](TChessboard& b) { return IsQueenVersusRookAndPawnsOnEdge(b) != 0; });
    // Two knights need a long problem (at least 51 half-moves).
    TestPosition knightsShort("4k3/3p4/8/8/2nn4/8/r7/3QK3 w", 49), knightsLong("4k3/3p4/8/8/2nn4/8/r7/3QK3 w", 51);
    // The same board is asked twice, so only the number of half-moves can account for the
    // different answers.
    EXPECT_EQ(IsQueenVersusRookAndPawnsOnEdge(knightsShort.Board()), 0);
    EXPECT_EQ(IsQueenVersusRookAndPawnsOnEdge(knightsLong.Board()), 1);

    // The rows fit a limit of 2n + 3 half-moves when the pawn needs n moves, the double step
    // included. From a7 n is 5, so 13 is enough and 11 is not; from a2 n is 1, so 5 is enough and
    // 3 is not. With White to move, that leaves three half-moves after the promotion.
    const PliesCase kPromote[] = {
        {"7th rank, 11 half-moves", "4k3/p7/8/8/8/8/8/4K3 w", 11, false},
        {"7th rank, 13 half-moves", "4k3/p7/8/8/8/8/8/4K3 w", 13, true},
        {"2nd rank, 3 half-moves", "4k3/8/8/8/8/8/p7/4K3 w", 3, false},
        {"2nd rank, 5 half-moves", "4k3/8/8/8/8/8/p7/4K3 w", 5, true},
        {"the most advanced pawn decides", "4k3/p7/8/8/8/8/7p/4K3 w", 5, true},
        {"no black pawn", "4k3/8/8/8/8/8/8/4K3 w", 99, false},
    };
    ExpectPliesCases(kPromote, [](TChessboard& b) { return CanFirstBlackPawnPromoteInTime(b); });

    TestPosition kings("8/8/8/8/8/8/8/K6k w", 9);
    // The squares are packed one to a byte from the low end, and 0xFF ends the list. 255 is thus
    // an empty list, and 0xFF3F0209 reads as c1, b2, h8. One square far from the king on a1 makes
    // the answer true, but not if it comes after the end mark.
    EXPECT_FALSE(IsMatingSquareFarFromWhiteKing(kings.Board(), 255));
    EXPECT_FALSE(IsMatingSquareFarFromWhiteKing(kings.Board(), 0xFFFF0209u));       // b2, c1: near a1
    EXPECT_TRUE(IsMatingSquareFarFromWhiteKing(kings.Board(), 0xFF3F0209u));        // then h8
    EXPECT_FALSE(IsMatingSquareFarFromWhiteKing(kings.Board(), 0x3FFF0209u));       // h8 after the end
}

TEST(HeuristicsPatterns, LiftWhiteQueenPutsBack) {
    TestPosition none("4k3/8/8/8/8/8/8/R3K3 w", 9);
    uint8_t before[64];
    std::memcpy(before, none.Board().m_aBoard, 64);
    // Without a queen the call must report NO_SQUARE and leave the board as it was, so a caller
    // can tell that there is nothing to put back.
    EXPECT_EQ(LiftWhiteQueen(none.Board(), 0xFF), NO_SQUARE);
    EXPECT_EQ(std::memcmp(before, none.Board().m_aBoard, 64), 0);

    TestPosition queen("4k3/8/8/8/8/8/8/3QK3 w", 9);
    TChessboard& b = queen.Board();
    const uint8_t s = LiftWhiteQueen(b, 0xFF);
    // This has to be an ASSERT because the square is used as an index into the board just below.
    ASSERT_EQ(s, Sq("d1"));
    // Lifting changes the piece count as well as the board, and putting back must restore both, or
    // later material tests would disagree with the position.
    EXPECT_EQ(b.m_aPieceCounts[PC_WQ], 0);
    EXPECT_EQ(b.m_aBoard[s], NO_PIECE);
    PutBackWhiteQueen(b, s);
    EXPECT_EQ(b.m_aPieceCounts[PC_WQ], 1);
    EXPECT_EQ(b.m_aBoard[s], WHITE_QUEEN);
}

TEST(HeuristicsPatterns, SafeModeForSingleWhitePiece) {
    const BoolCase kCases[] = {
        {"king and one pawn", "4k3/8/8/8/8/8/P7/4K3 w", true},
        {"king, pawn and knight", "4k3/8/8/8/8/8/P7/1N2K3 w", false},
        {"king and one rook", "4k3/8/8/8/8/8/8/R3K3 w", true},
    };
    for (const BoolCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The problem is declared before the position and so is destroyed after it, which keeps it
        // alive for as long as the board is attached to it.
        FakeProblem problem;
        TestPosition pos(c.fen, 9);
        problem.Attach(pos.Board());
        EXPECT_EQ(SetSafeModeForSingleWhitePiece(pos.Board()), c.expected);
        // The return value and the flag on the problem must agree, so a refusal has to leave the
        // flag off as well.
        EXPECT_EQ(problem.m_bSafeMode, c.expected);
    }
    // The global-register reduction keeps safe mode off.
    FakeProblem problem;
    TestPosition pos("4k3/8/8/8/8/8/P7/4K3 w", 9);
    problem.Attach(pos.Board());
    // This is the king and pawn position that was accepted above, so the refusal can only come
    // from this bit.
    pos.Board().m_nHeuristics = SH_REDUCTIONTOGLOBREGPOS;
    EXPECT_FALSE(SetSafeModeForSingleWhitePiece(pos.Board()));
    EXPECT_FALSE(problem.m_bSafeMode);
}

TEST(HeuristicsPatterns, SwapEdgeForSurroundedKing) {
    struct Case {
        const char* name;
        const char* fen;
        bool strict;
        int8_t customLimit;
        bool swapped;
        // Rows that leave this out get the edge heuristic by default; only the last row sets it to
        // 0.
        uint32_t edge = SH_KEEPKINGONTHEEDGE;  // 0: the mask lacks the edge heuristic
    };
    const Case kCases[] = {
        {"queen and bishop, strict edge", "4k3/8/8/8/8/8/8/2BQK3 w", true, 0, true},
        {"the plain edge", "4k3/8/8/8/8/8/8/2BQK3 w", false, 0, false},
        {"a user step limit", "4k3/8/8/8/8/8/8/2BQK3 w", true, 2, false},
        {"queen and knight", "4k3/8/8/8/8/8/8/2NQK3 w", true, 0, false},
        {"no edge heuristic in the mask", "4k3/8/8/8/8/8/8/2BQK3 w", true, 0, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        TChessboard& b = pos.Board();
        b.m_pSearchContext->m_bKeepKingOnEdgeStrict = c.strict;
        b.m_pSearchContext->m_chFFMCustomLimit = c.customLimit;
        b.m_nHeuristics = c.edge | SH_3MOVESTOMATE;
        // The word is brought in line with the mask before the call, so the check at the end shows
        // that a swap has recomputed it and that a refusal has not spoilt it.
        b.m_nHeurParams = ComputeHeurParams(b);
        EXPECT_EQ(SwapEdgeForSurroundedKing(b), c.swapped);
        // A swap replaces the edge bit by the surround bit and nothing else: SH_3MOVESTOMATE must
        // survive either way. The casts give both branches the same type.
        const uint32_t expected = c.swapped ? uint32_t(SH_ASSERTBLACKKINGSURROUNDED | SH_3MOVESTOMATE)
                                            : uint32_t(c.edge | SH_3MOVESTOMATE);
        EXPECT_EQ(b.m_nHeuristics, expected);
        EXPECT_EQ(b.m_nHeurParams, ComputeHeurParams(b));
    }
    // A square both sides attack is not held; White without pawns has no chance.
    TestPosition both("r3k3/8/8/8/8/8/8/R3K3 w", 9), held("4k3/8/8/8/8/8/8/R3K3 w", 9);
    EXPECT_FALSE(IsSquareHeldWithPromotionChance(both.Board(), Sq("a5")));
    EXPECT_FALSE(IsSquareHeldWithPromotionChance(held.Board(), Sq("a5")));
    // a5 is attacked by the rook on a1, or by the pawn on b4 in the fifth row. The chance of
    // promotion then depends on b7: b8 must be empty and not covered, or a capture must be open,
    // as on c8 in the third row. The rook on d8 spoils the last row because it covers b8.
    const BoolCase kHeld[] = {
        {"held, a pawn on the 7th with a free square ahead", "7k/1P6/8/8/8/8/8/R3K3 w", true},
        {"held, the pawn blocked by a black knight", "1n5k/1P6/8/8/8/8/8/R3K3 w", false},
        {"held, the pawn takes beside its blocked square", "1Nn4k/1P6/8/8/8/8/8/R3K3 w", true},
        {"Black has two figures", "5bnk/1P6/8/8/8/8/8/R3K3 w", false},
        {"White has only pawns", "7k/1P6/8/8/1P6/8/8/4K3 w", false},
        {"the square ahead covered by Black", "3r3k/1P6/8/8/8/8/8/R3K3 w", false},
    };
    ExpectBoolCases(kHeld, [](TChessboard& b) { return IsSquareHeldWithPromotionChance(b, Sq("a5")); });
}

// The key figure is a rook or bishop with a single black piece between it and the king, as with
// h4, e4 and b4. The fallback row has the same shape, but its blocker is a bishop on d1 whose own
// pawns on c2 and e2 shut it in.
TEST(HeuristicsPatterns, KeyWhiteFigure) {
    struct Case {
        const char* name;
        const char* fen;
        const char* key;  // nullptr: none chosen
        const char* blocker;
    };
    const Case kCases[] = {
        {"rook behind a knight on the king's rank", "8/8/8/8/1k2n2R/8/8/K7 w", "h4", "e4"},
        {"rook behind a bishop and a knight: two blockers", "8/8/8/8/1kn1b2R/8/8/K7 w", nullptr, nullptr},
        {"bishop behind a knight", "8/8/8/5k2/8/3n4/8/KB6 w", "b1", "d3"},
        {"bishop behind a knight while Black has a free rook", "7r/8/8/5k2/8/3n4/8/KB6 w", nullptr, nullptr},
        {"a back-rank bishop shut in by its pawns, as the fallback", "8/8/8/8/8/7K/2p1p3/R2b2k1 w", "a1", "d1"},
        {"a white queen on the board", "8/8/8/8/1k2n2R/8/8/K6Q w", nullptr, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        TChessboard& b = pos.Board();
        const bool chosen = ChooseKeyWhiteFigure(b);
        EXPECT_EQ(chosen, c.key != nullptr);
        EXPECT_EQ((b.m_nHeuristics & SH_KEYWHITEFIGURE) != 0, c.key != nullptr);
        // Rows without a key hold null names, which Sq must not read. A figure missing where one
        // was expected has already been reported, and its squares would tell nothing more.
        if (!c.key || !chosen) continue;
        EXPECT_EQ(b.m_pSearchContext->m_byKeyWhiteFigureSquare, Sq(c.key));
        EXPECT_EQ(b.m_pSearchContext->m_byKeyPinnedSquare, Sq(c.blocker));
        // The flag is checked against the piece really standing on the key square, so bishop rows
        // prove it is false just as rook rows prove it is true.
        EXPECT_EQ(b.m_pSearchContext->m_bKeyWhiteFigureIsRook, b.m_aBoard[Sq(c.key)] == WHITE_ROOK);
        EXPECT_EQ(b.m_nHeurParams, ComputeHeurParams(b));
    }
}

// Two heavy white pieces reach d4: rooks along a clear line or round one
// corner of their rectangle that Black does not attack; queens count at once.
TEST(HeuristicsPatterns, TwoWhiteHeavyPiecesReachSquare) {
    // The target d4 is passed as 3, 3. For rooks on b2 and d1 the corners are b4 and d2. The
    // knight on c6 attacks b4, which leaves d2 open; a second knight on e4 attacks d2 as well, and
    // only then does the answer turn false.
    const BoolCase kCases[] = {
        {"two queens, no rook", "7k/8/8/8/8/8/8/Q2Q3K w", true},
        {"one queen, no rook", "7k/8/8/8/8/8/8/Q6K w", false},
        {"rooks on both lines of the square", "7k/8/8/8/R7/8/8/3R3K w", true},
        {"one rook", "7k/8/8/8/R7/8/8/7K w", false},
        {"a rook blocked on the rank", "7k/8/8/8/R1P5/8/8/3R3K w", false},
        {"queen and a rook on the file", "7k/8/8/8/8/8/8/Q2R3K w", true},
        {"round the first corner", "7k/8/8/8/8/8/1R6/3R3K w", true},
        {"first corner attacked, the second free", "7k/8/2n5/8/8/8/1R6/3R3K w", true},
        {"both corners attacked", "7k/8/2n5/8/4n3/8/1R6/3R3K w", false},
    };
    ExpectBoolCases(kCases, [](TChessboard& b) { return CanTwoWhiteHeavyPiecesReachSquare(b, 3, 3); });
}

// The key figure's line holds only when Black cannot put a piece on the
// figure's square without allowing a mate in one, and, with two heavy white
// pieces, when the squares beside the line next to the king are covered.
TEST(HeuristicsPatterns, KeyFigureLineSecure) {
    // The last three rows each add one or two pieces to the first. With the rook on h4 alone, the
    // squares beside the line are not asked about; the second rook on c1 brings b3 into play, and
    // the knight on a5 settles it again by guarding that square.
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } kCases[] = {
        {"nothing takes the rook", "8/8/8/8/1k2n2R/8/8/K7 w", true},
        {"a black rook takes the key rook", "7r/8/8/8/1k2n2R/8/8/K7 w", false},
        {"two heavy pieces reach b3 beside the line", "8/8/8/8/1k2n2R/8/8/K1R5 w", false},
        {"b3 covered by a black knight", "8/8/8/n7/1k2n2R/8/8/K1R5 w", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        EXPECT_EQ(IsKeyFigureLineSecure(pos.Board(), Sq("h4"), Sq("e4")), c.expected);
    }
}

// The first and last rows ask about the same knight move to e5. While White is in check the mate
// test is dropped and reaching the square is enough, so the answer changes from false to true.
TEST(HeuristicsPatterns, BlackOccupiesSquareSafely) {
    struct Case {
        const char* name;
        const char* fen;
        const char* square;
        bool expected;
    };
    // The knight on d7 guards the back rank: leaving for e5 allows Ra8 mate,
    // from b6 it can still take on a8.
    const Case kCases[] = {
        {"White to move: the knight's move allows a mate in one", "6k1/3n1ppp/8/8/8/8/8/R5K1 w", "e5", false},
        {"White to move: the knight still guards", "6k1/3n1ppp/8/8/8/8/8/R5K1 w", "b6", true},
        {"no black piece reaches the square", "6k1/3n1ppp/8/8/8/8/8/R5K1 w", "a5", false},
        {"Black to move: mate in one after it", "6k1/3n1ppp/8/8/8/8/8/R5K1 b", "e5", false},
        {"Black to move: safe", "6k1/3n1ppp/8/8/8/8/8/R5K1 b", "b6", true},
        {"White in check: any black piece that takes there", "6k1/3n1ppp/8/8/8/8/8/R4rK1 w", "e5", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 9);
        uint8_t before[64];
        std::memcpy(before, pos.Board().m_aBoard, 64);
        // The function takes file and rank separately, so the square is split again before the
        // call.
        const uint8_t sq = Sq(c.square);
        EXPECT_EQ(CanBlackOccupySquareSafely(pos.Board(), FileOf(sq), RankOf(sq)), c.expected);
        EXPECT_EQ(std::memcmp(before, pos.Board().m_aBoard, 64), 0);
    }
}

// The list of SH_DONTLETFIGUREUNBLOCK squares checked by trials: each trial
// runs on the list cut down to one square, and both copies of the list, the
// count of other listed heavy pieces and the parameters come back.
TEST(HeuristicsPatterns, PruneDontLetFigureUnblockSquares) {
    // `index` picks a single entry to try, and 0xFF asks for all of them. `removed` is both the
    // expected return value and the number of squares by which the list must shrink.
    struct Case {
        const char* name;
        const char* fen;
        std::vector<const char*> squares;
        uint8_t index;
        uint8_t removed;
    };
    const Case kCases[] = {
        {"three squares, every one asked for", "6k1/5ppp/8/8/8/8/8/R5K1 w", {"f7", "g7", "h7"}, 0xFF, 0},
        {"three squares, the last asked for", "6k1/5ppp/8/8/8/8/8/R5K1 w", {"f7", "g7", "h7"}, 2, 0},
        {"a single square", "6k1/5ppp/8/8/8/8/8/R5K1 w", {"g7"}, 0xFF, 0},
        {"an empty list", "6k1/5ppp/8/8/8/8/8/R5K1 w", {}, 0xFF, 0},
        // Without a mate every trial fails: the squares go, the bit with
        // the last of them; a single index is the only one tried.
        {"no mate: a single square goes with the bit", "6k1/5ppp/8/8/8/8/8/B5K1 w", {"g7"}, 0xFF, 1},
        {"no mate: every square goes", "6k1/5ppp/8/8/8/8/8/B5K1 w", {"f7", "g7", "h7"}, 0xFF, 3},
        {"no mate: the last asked for goes alone", "6k1/5ppp/8/8/8/8/8/B5K1 w", {"f7", "g7", "h7"}, 2, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        // Three half-moves are enough for the rook to mate on a8 behind the pawns, so its trials
        // succeed and the squares stay. The bishop has no mate in that time.
        TestPosition pos(c.fen, 3);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_byDLFUCount = 0;
        std::memset(ctx.m_aDLFUSquares, 0xFF, 8);
        std::memset(b.m_aDLFUBoardSquares, 0xFF, 8);
        for (const char* s : c.squares) {
            // The context and the board each hold a copy of the list, filled in step. The count is
            // raised only with the second write, so both copies use the same index.
            ctx.m_aDLFUSquares[ctx.m_byDLFUCount] = Sq(s);
            b.m_aDLFUBoardSquares[ctx.m_byDLFUCount++] = Sq(s);
        }
        b.m_nHeuristics = SH_DONTLETFIGUREUNBLOCK | SH_3MOVESTOMATE;
        // The parameter word encodes the listed squares, so it can be computed only after the list
        // is complete.
        b.m_nHeurParams = ComputeHeurParams(b);
        // The root choice's summary is read by the relaxation later: the
        // trials must leave it alone.
        ctx.m_byUnblockedBlackFigures = 5;
        TTrialCache cache;
        EXPECT_EQ(PruneDontLetFigureUnblockSquares(b, c.index, &cache), c.removed);
        EXPECT_EQ(ctx.m_byUnblockedBlackFigures, 5);
        const size_t left = c.squares.size() - c.removed;
        EXPECT_EQ(ctx.m_byDLFUCount, left);
        // The checks below take the count for granted, so after a wrong count they would only
        // repeat the same failure.
        if (ctx.m_byDLFUCount != left) continue;
        // Freed slots must go back to 0xFF in both copies, so that no dropped square is left
        // behind the end of the list.
        for (size_t i = left; i < 8; ++i) {
            EXPECT_EQ(ctx.m_aDLFUSquares[i], 0xFF);
            EXPECT_EQ(b.m_aDLFUBoardSquares[i], 0xFF);
        }
        // What remains must be the front of the original list in its old order. For index 2 that
        // is f7 and g7, with only h7 gone.
        for (size_t i = 0; i < left; ++i) {
            EXPECT_EQ(ctx.m_aDLFUSquares[i], Sq(c.squares[i]));
            EXPECT_EQ(b.m_aDLFUBoardSquares[i], Sq(c.squares[i]));
        }
        // An empty list is left alone; removing its last square clears the bit.
        EXPECT_EQ((b.m_nHeuristics & SH_DONTLETFIGUREUNBLOCK) != 0, left > 0 || c.squares.empty());
        EXPECT_EQ(ctx.m_byDLFUSetAsideHeavyCount, 0);
        EXPECT_EQ(b.m_nHeurParams, ComputeHeurParams(b));
        // Trials may not leave the attached problem in safe mode, as the flag outlives the call.
        EXPECT_FALSE(problem.m_bSafeMode);
    }
}

// The list set up on `b` for the pruning, with `mask` and its parameters.
void ListSquaresForPruning(TChessboard& b, std::initializer_list<const char*> squares, uint32_t mask) {
    // Expects at most eight squares, the number of slots that are cleared here. An earlier list is
    // discarded, and the parameters come last because they depend on both the squares and the
    // mask.
    TSearchContext& ctx = *b.m_pSearchContext;
    ctx.m_byDLFUCount = 0;
    std::memset(ctx.m_aDLFUSquares, 0xFF, 8);
    std::memset(b.m_aDLFUBoardSquares, 0xFF, 8);
    for (const char* s : squares) {
        ctx.m_aDLFUSquares[ctx.m_byDLFUCount] = Sq(s);
        b.m_aDLFUBoardSquares[ctx.m_byDLFUCount++] = Sq(s);
    }
    b.m_nHeuristics = mask;
    b.m_nHeurParams = ComputeHeurParams(b);
}

// The trials run under the list's bit, joined by the strict edge heuristic
// only when Black far outweighs a White of at most two minor pieces.
TEST(HeuristicsPatterns, PruneDontLetFigureUnblockTrialMask) {
    struct Case {
        const char* name;
        const char* fen;
        bool strict;
        bool withEdge;
    };
    // With the usual piece values the first row has 3 against 5 + 3 = 8, more than double. The
    // fourth has 6 against 8, which is too little. The third and fifth have the weight but fail on
    // White's side, with a rook or with three minor pieces.
    const Case kCases[] = {
        {"a bishop against a rook and pawns, strict edge", "r5k1/5ppp/8/8/8/8/8/2B3K1 w", true, true},
        {"the same with the edge not strict", "r5k1/5ppp/8/8/8/8/8/2B3K1 w", false, false},
        {"White with a rook", "r2q2k1/5ppp/8/8/8/8/8/R5K1 w", true, false},
        {"Black not twice as strong", "r5k1/5ppp/8/8/8/8/8/1NB3K1 w", true, false},
        {"three white minor pieces", "rr1q2k1/5ppp/8/8/8/8/8/1NBB2K1 w", true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        TestPosition pos(c.fen, 3);
        TChessboard& b = pos.Board();
        problem.Attach(b);
        b.m_pSearchContext->m_bKeepKingOnEdgeStrict = c.strict;
        // The edge bit is in the mask of every row, so its absence from a trial shows that the
        // pruning itself left it out.
        ListSquaresForPruning(b, {"f7", "g7"}, SH_DONTLETFIGUREUNBLOCK | SH_KEEPKINGONTHEEDGE | SH_3MOVESTOMATE);
        TTrialCache cache;
        PruneDontLetFigureUnblockSquares(b, 0xFF, &cache);
        // An empty cache would let the loop below pass without checking anything.
        ASSERT_FALSE(cache.empty());
        for (const auto& entry : cache) {
            // The trial cache serves as the record of what was run: the first part of each key
            // holds the mask of that trial.
            const uint32_t mask = uint32_t(entry.first.first);
            EXPECT_TRUE(mask & SH_DONTLETFIGUREUNBLOCK);
            EXPECT_EQ((mask & SH_KEEPKINGONTHEEDGE) != 0, c.withEdge);
        }
    }
}

// A trial that mates keeps its square, save a lone predefined rook square
// on a list of all Black's figures while the strict edge king's flights
// (none here) are all inner squares: that square goes, the rest stay.
TEST(HeuristicsPatterns, PruneDontLetFigureUnblockDropsTheLonePredefinedRook) {
    struct Case {
        const char* name;
        const char* predefined;
        bool strict;
        // Gives the expected squares in order, and through 2 minus its size also the number that
        // must be reported as removed.
        std::vector<const char*> left;
    };
    const Case kCases[] = {
        {"the predefined rook goes", "h8", true, {"f8"}},
        {"the edge not strict", "h8", false, {"h8", "f8"}},
        {"the predefined square holds the bishop", "f8", true, {"h8", "f8"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FakeProblem problem;
        TestPosition pos("5bkr/5ppp/8/8/8/8/8/R5K1 w", 3);  // Ra8 mates
        TChessboard& b = pos.Board();
        problem.Attach(b);
        TSearchContext& ctx = *b.m_pSearchContext;
        ctx.m_bKeepKingOnEdgeStrict = c.strict;
        // Clearing first makes sure that the square added next is the only predefined one, which
        // the exception requires.
        ctx.m_PredefinedDLFUSquares.Clear();
        ctx.m_PredefinedDLFUSquares.AddUnique(Sq(c.predefined));
        ListSquaresForPruning(b, {"h8", "f8"}, SH_DONTLETFIGUREUNBLOCK | SH_KEEPKINGONTHEEDGE | SH_3MOVESTOMATE);
        TTrialCache cache;
        EXPECT_EQ(PruneDontLetFigureUnblockSquares(b, 0xFF, &cache), 2 - c.left.size());
        // The count has to match before the loop, which compares entry by entry up to the expected
        // size.
        ASSERT_EQ(ctx.m_byDLFUCount, c.left.size());
        for (size_t i = 0; i < c.left.size(); ++i) EXPECT_EQ(ctx.m_aDLFUSquares[i], Sq(c.left[i]));
    }
}

}  // namespace
