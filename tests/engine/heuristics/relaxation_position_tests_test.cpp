// The position tests behind the relaxation steps around the black king's
// confinement: one table per test.
#include <gtest/gtest.h>

#include <functional>

#include "engine/run/search_context.h"
#include "engine/heuristics/special_heuristic.h"
#include "engine/heuristics/relaxation_position_tests.h"
#include "engine/heuristics/special_heuristics.h"
#include "engine/support/search_test_support.h"

namespace {

// Stores the mask before deriving m_nHeurParams, because ComputeHeurParams is handed the board
// itself and not the new mask. Both fields have to change together; EdgeReplacement checks that
// same agreement after its call.
void SetMask(TChessboard& b, uint32_t mask) {
    b.m_nHeuristics = mask;
    b.m_nHeurParams = ComputeHeurParams(b);
}

// Most rows come in near pairs, so that one changed detail flips the answer. In the pair with the
// king on e8, Black's knight and bishop and White's rook make three figures and the exception
// holds; a white knight added on g1 makes four and it fails.
TEST(RelaxationPositionTests, AlmostStrictException) {
    struct Case {
        const char* name;
        const char* fen;
        bool expected;
    };
    const Case cases[] = {
        {"a rook against the bare king", "4k3/8/8/8/8/8/8/R3K3 w", false},
        {"corner king with all but one neighbour its own", "kn6/p7/8/8/8/8/8/4K2R w", true},
        {"three men next to it, three figures in all", "3nkb2/4p3/8/8/8/8/8/R3K3 w", true},
        {"the same with a fourth figure", "3nkb2/4p3/8/8/8/8/8/R3K1N1 w", false},
        {"a queen with safe moves and a rook at the king's box", "7k/1Q6/8/8/8/8/8/4K1R1 w", true},
        {"the queen alone at the box", "7k/1Q6/8/8/8/8/8/4K3 w", false},
        // Kc7 and the queen on f1 leave the cornered king a7 and nothing
        // beyond it.
        {"a lone queen two steps off, one flight and no way on", "k7/2K5/8/8/8/8/8/nn3Q2 w", true},
        {"the same queen on e1: a6 is open beyond a7", "k7/2K5/8/8/8/8/8/nn2Q3 w", false},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 5);
        EXPECT_EQ(HoldsAlmostStrictException(p.Board()), c.expected) << c.name;
    }
}

// The rows follow the number of flights. The king on e8 against nothing on the seventh rank has
// d8, f8, d7, e7 and f7, which is too many; a rook on a7 takes the last three away and leaves two,
// which counts as blocked.
TEST(RelaxationPositionTests, BlackKingEscapeBlocked) {
    struct Case {
        const char* name;
        const char* fen;
        // Puts in what a FEN cannot carry, such as the key figure or a search flag. It takes the
        // board by reference because the predicate must see the change.
        std::function<void(TChessboard&)> setUp;
        bool expected;
    };
    // Rows without extra state still need something to call, since calling an empty std::function
    // throws.
    auto none = [](TChessboard&) {};
    const Case cases[] = {
        {"five flights", "4k3/8/8/8/8/8/8/R3K3 w", none, false},
        {"a rook on the seventh leaves two", "4k3/R7/8/8/8/8/8/4K3 w", none, true},
        {"two flights, no key figure", "R1n1k3/R7/8/8/8/8/8/4K3 w", none, true},
        {"the key figure is a rook on the king's edge line", "R1n1k3/R7/8/8/8/8/8/4K3 w",
         [](TChessboard& b) {
             // Squares count from a1 as 0 along each rank, so a8 is 7 * 8 + 0 = 56.
             b.m_pSearchContext->m_byKeyWhiteFigureSquare = 56;  // a8
             // The row above has the same position without this bit or the key square and expects
             // true, so the false here comes from the key figure alone.
             SetMask(b, SH_KEYWHITEFIGURE);
         },
         false},
        {"one flight beside a black rook", "4kr2/R7/8/8/8/8/8/4K3 w", none, true},
        {"the same under search flag 0x2", "4kr2/R7/8/8/8/8/8/4K3 w",
         [](TChessboard& b) { b.m_shSearchFlags |= 0x2; }, false},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 5);
        c.setUp(p.Board());
        EXPECT_EQ(IsBlackKingEscapeBlocked(p.Board()), c.expected) << c.name;
    }
}

// Two independent questions are put to the same board, and the table holds all four combinations
// of answers.
TEST(RelaxationPositionTests, ExtendedEdgeAndCorner) {
    struct Case {
        const char* name;
        const char* fen;
        bool replace, inclCorner;
    };
    // For the king on b8 the squares are c5, d5 and d6. Pawns on d4, c4 and e5 cover them in that
    // order; without the e5 pawn d6 is open and the corner is not included. A black pawn on d6
    // stopped by d5 closes it again, until a second black pawn stands beside it on e6.
    const Case cases[] = {
        {"a rook against the bare king", "4k3/8/8/8/8/8/8/R3K3 w", true, false},
        {"minor pieces against a cornered king", "k7/8/8/8/8/8/8/4KBN1 w", true, false},
        {"minor pieces against a central king", "8/8/8/3k4/8/8/8/4KBN1 w", false, false},
        {"queens on both sides, nothing won", "q3k3/8/8/8/8/8/8/Q3K3 w", false, false},
        // A king on the edge with a wide free box; the three squares in
        // front of b8 covered by white pawns (or held by a blocked black one).
        {"corner squares covered by pawns", "1k6/8/8/4P3/2PP4/8/8/4K3 w", true, true},
        {"one of them not", "1k6/8/8/8/2PP4/8/8/4K3 w", true, false},
        {"a black pawn held by a white one", "1k6/8/3p4/3P4/2PP4/8/8/4K3 w", true, true},
        {"the held pawn has a neighbour", "1k6/8/3pp3/3P4/2PP4/8/8/4K3 w", true, false},
        // A king on the fifth rank looks at the upper quadrant: d6, c5, d5.
        {"a king on the fifth rank, its squares covered", "8/8/8/1k2P3/3PP3/8/8/4K3 w", false, true},
        {"a king on the fifth rank, d6 open", "8/8/8/1k6/3PP3/8/8/4K3 w", false, false},
        {"a king on the fourth rank", "8/8/8/8/1k6/8/8/4K3 w", false, false},
        {"a king on the d-file, e6 f5 e5 covered all the same", "3k4/8/8/3P4/3PP3/8/8/K7 w", true, false},
        {"a king on the e-file", "8/8/8/8/8/8/8/K3k3 w", true, false},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 5);
        TChessboard& b = p.Board();
        EXPECT_EQ(ShouldReplaceEdgeByExtEdge(b), c.replace) << c.name;
        // Cleared first so that a true flag afterwards can only come from the call below. Return
        // value and flag must agree, and a refusal must leave the flag false.
        b.m_pSearchContext->m_bKeepKingOnEdgeInclCorner = false;
        EXPECT_EQ(TrySetExtEdgeInclCorner(b, *b.m_pSearchContext), c.inclCorner) << c.name;
        EXPECT_EQ(b.m_pSearchContext->m_bKeepKingOnEdgeInclCorner, c.inclCorner) << c.name;
    }
}

// Checks three results of one call: the return value, the exact mask left behind and the
// parameters derived from it.
TEST(RelaxationPositionTests, EdgeReplacement) {
    struct Case {
        const char* name;
        const char* fen;
        bool fewMen;  // search flag 0x2
        uint32_t mask, expectedMask;
        // In each row this is 1 exactly when the expected mask is not empty, not when the mask
        // changed: the four-pawn position returns 0 from an empty mask, but 1 with SH_AREKINGSNEAR
        // already set and left as it was.
        uint8_t result;
    };
    // In the first pawn position the men on f5, f4, g4, e3 and e2 make five, and the king on h6
    // has only h7 to go to. Taking away the e2 pawn leaves four, and no bit is set.
    const Case cases[] = {
        {"a rook: the extended edge", "4k3/8/8/8/8/8/8/R3K3 w", false, 0, SH_KEEPKINGWITHINEXTEDGE, 1},
        // King and pawns: five pawns in the box, the second rank included,
        // and one flight.
        {"pawns round a king on the edge", "5K2/8/7k/5P2/5PP1/4P3/4P3/8 w", false, 0, SH_ASSERTBLACKKINGSURROUNDED, 1},
        {"four pawns are not enough", "5K2/8/7k/5P2/5PP1/4P3/8/8 w", false, 0, 0, 0},
        {"other bits stay", "5K2/8/7k/5P2/5PP1/4P3/8/8 w", false, SH_AREKINGSNEAR, SH_AREKINGSNEAR, 1},
        // With few men queen and rook on both sides do not take the extended
        // edge; the king with two flights is surrounded instead.
        {"few men, queen and rook each: surrounded", "q3k2r/3ppp2/8/8/8/8/8/QR2K3 w", true, 0,
         SH_ASSERTBLACKKINGSURROUNDED, 1},
        {"few men, a rook: the extended edge", "4k3/8/8/8/8/8/8/R3K3 w", true, 0, SH_KEEPKINGWITHINEXTEDGE, 1},
        {"few men, two bishops and no surround: the extended edge after all", "4k3/8/8/8/8/8/8/2B1KB2 w", true, 0,
         SH_KEEPKINGWITHINEXTEDGE, 1},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 5);
        TChessboard& b = p.Board();
        // Added with OR so that the other search flags of the position survive; it has to be in
        // place before the replacement runs.
        if (c.fewMen) b.m_shSearchFlags |= 0x2;
        SetMask(b, c.mask);
        EXPECT_EQ(ReplaceEdgeHeuristic(b, *b.m_pSearchContext), c.result) << c.name;
        EXPECT_EQ(b.m_nHeuristics, c.expectedMask) << c.name;
        // Recomputed from the mask the call left, so a replacement that changes the bits without
        // refreshing the parameters fails here.
        EXPECT_EQ(b.m_nHeurParams, ComputeHeurParams(b)) << c.name;
    }
}

TEST(RelaxationPositionTests, PawnTests) {
    struct Case {
        const char* name;
        const char* fen;
        bool promotes, guardedPawnMoves;
    };
    // The guarded-pawn column needs both a guard and a move. The pawn on d5 guarded from a5 is
    // stopped by d4, so the answer is false; a white pawn added on e4 gives it a capture and the
    // answer turns true. The last row has the move but no guard.
    const Case cases[] = {
        {"no pawns", "4k3/8/8/8/8/8/8/R3K3 w", false, false},
        {"a pawn on the seventh with the square ahead free", "k7/7P/8/8/8/8/8/K7 w", true, false},
        {"a pawn the king catches", "7k/8/8/8/8/8/7P/K7 w", false, false},
        {"a black pawn a rook guards, free to move", "4k3/8/8/3p4/8/8/8/3rK3 w", false, true},
        {"a pawn a rook guards along the rank, blocked", "4k3/8/8/r2p4/3P4/8/8/4K3 w", false, false},
        {"blocked but with a capture", "4k3/8/8/r2p4/3PP3/8/8/5K2 w", false, true},
        {"an unguarded free pawn", "4k3/8/8/3p4/8/8/8/4K3 w", false, false},
    };
    for (const Case& c : cases) {
        // Fifteen plies give White eight moves, while the pawn on h2 needs five to reach h8. That
        // row is therefore false because the king stops the pawn, not because the depth runs out.
        TestPosition p(c.fen, 15);
        EXPECT_EQ(CanSomeWhitePawnPromote(p.Board()), c.promotes) << c.name;
        EXPECT_EQ(HasMobileBlackPawnGuardedByFigure(p.Board()), c.guardedPawnMoves) << c.name;
    }
}

}  // namespace
