// The rook-or-queen contact probe of the forced-mate node and its cost and
// line tests.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/run/search_context.h"
#include "engine/forced_mate/contact_check_probe.h"
#include "engine/forced_mate/shallow_mate.h"
#include "engine/support/search_test_support.h"

namespace {

// Reads exactly two characters, a file letter and a rank digit, with no checks: "e1" gives file 4
// and rank 0. An empty string must not be passed, because the second read would run past its end.
uint8_t Sq(const char* s) { return SquareOf(uint8_t(s[0] - 'a'), uint8_t(s[1] - '1')); }

// Two tables share this row type. In the path-cost table the origin is left empty, so the loop
// there converts the target square alone.
struct CostCase {
    const char* about;
    const char* fen;
    const char* from;
    const char* to;
    uint8_t cost;
};

TEST(ContactCheckProbe, LineObstacleCost) {
    // The costs add up man by man, and the end squares stay out of the sum. In the rank row the
    // knight on b1 and the bishop on d1 cost 1 each, giving 2, while the king on the end square a1
    // adds nothing. The stuck e3 pawn costs 8 and the unprotected e4 pawn 1, giving 9. With a
    // black man on d4 to capture, the same white pawn costs 1, giving 2.
    const CostCase kCases[] = {
        {"a square to itself", "7k/8/8/8/8/8/8/K7 w", "e1", "e1", 0},
        {"adjacent squares", "7k/8/8/8/8/8/8/K7 w", "e1", "e2", 0},
        {"empty squares", "7k/8/8/8/8/8/8/K7 w", "e1", "e8", 0},
        {"an unprotected black man", "7k/8/8/8/8/4p3/8/K7 w", "e1", "e8", 1},
        {"a protected black man", "7k/8/8/8/3p4/4p3/8/K7 w", "e1", "e8", 8},
        {"a white man", "7k/8/8/8/8/4N3/8/K7 w", "e1", "e8", 1},
        {"a white pawn stuck behind a black man", "7k/8/8/8/4p3/4P3/8/K7 w", "e1", "e8", 9},
        {"a white pawn that can take beside it", "7k/8/8/8/3pp3/4P3/8/K7 w", "e1", "e8", 2},
        {"along a rank", "7k/8/8/8/8/8/8/KN1b4 w", "h1", "a1", 2},
    };
    for (const CostCase& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 11);
        const uint8_t f = Sq(c.from), t = Sq(c.to);
        EXPECT_EQ(GetLineObstacleCost(pos.Board(), FileOf(f), RankOf(f), FileOf(t), RankOf(t)), c.cost);
    }
}

// The black king on d1; the zone starts two steps from it.
TEST(ContactCheckProbe, PathCostToTheKingZone) {
    // With the king on d1 the zone reaches up to the third rank, so from d5 only d4 lies between,
    // and from d4 nothing does, the man on the starting square not being counted. From c6 the path
    // down to c3 crosses the knight on c4. From h3 it runs along the rank towards f3 and crosses
    // g3.
    const CostCase kCases[] = {
        {"within two steps", "8/8/8/8/8/8/8/3k3K w", "", "b3", 0},
        {"three ranks above on the king's file: nothing between", "8/8/8/8/3p4/8/8/3k3K w", "", "d4", 0},
        {"four above, the square between empty", "8/8/8/8/8/8/8/3k3K w", "", "d5", 0},
        {"four above, an unprotected black man between", "8/8/8/8/3p4/8/8/3k3K w", "", "d5", 1},
        {"four above, a protected black man between", "8/8/8/4p3/3p4/8/8/3k3K w", "", "d5", 8},
        {"four above, a white man between", "8/8/8/8/3N4/8/8/3k3K w", "", "d5", 1},
        {"on a neighbouring file", "8/8/8/8/2N5/8/8/3k3K w", "", "c6", 1},
        {"off the king's files: along the rank", "8/8/8/8/8/6N1/8/3k3K w", "", "h3", 1},
    };
    for (const CostCase& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 11);
        const uint8_t t = Sq(c.to);
        EXPECT_EQ(GetPathCostToBlackKingZone(pos.Board(), FileOf(t), RankOf(t)), c.cost);
    }
}

TEST(ContactCheckProbe, LineNextToTheKing) {
    struct Case {
        const char* square;
        bool controls;
    };
    // Black king on d1; a black man on d4, protected from e5, blocks the d-file.
    TestPosition pos("8/8/8/4p3/3p4/8/8/3k3K w", 11);
    // The two pawns show the difference protection makes. The d4 pawn, guarded from e5, closes the
    // d-file to d7, while the e5 pawn, which nothing guards, stands on the e-file below e8 and
    // leaves that answer true. By the cost tables above, such men count 8 and 1.
    const Case kCases[] = {
        {"f6", false},  // off both lines next to the king
        {"c4", true},   // on a neighbouring file, three steps away
        {"d7", false},  // far up the king's file behind the protected man
        {"e8", true},   // far up a neighbouring file, nothing between
        {"h2", true},   // on the rank next to the king, nothing between
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.square);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(ControlsLineNextToBlackKing(pos.Board(), FileOf(s), RankOf(s)), c.controls);
    }
}

TEST(ContactCheckProbe, NeedsElevenHalfMoves) {
    // Rb1-b7 (or g1) and mate: proven within 11 half-moves.
    TestPosition pos("7k/8/8/8/8/8/R7/KR6 w", 11);
    TChessboard& b = pos.Board();
    EXPECT_TRUE(ProbeRookOrQueenContactCheck(b));
    // The count must drop before the scratch slot is looked up, because the slot is indexed by the
    // half-moves left: here it is slot 10.
    b.m_shPliesLeft = 10;
    TChessboard& scratch = b.m_pSearchContext->m_pPlyStack[b.m_shPliesLeft];
    // The filler value fits no real position, so a trial move written into this slot would show up
    // as a changed square in the loop below.
    std::memset(scratch.m_aBoard, 0x77, 64);
    EXPECT_FALSE(ProbeRookOrQueenContactCheck(b));
    for (uint8_t s = 0; s < 64; ++s) ASSERT_EQ(scratch.m_aBoard[s], 0x77) << "nothing is tried";
}

TEST(ContactCheckProbe, MatingCandidate) {
    // Rb1-b8 mates: no reply to answer.
    TestPosition pos("7k/6pp/8/8/8/8/8/KR6 w", 11);
    EXPECT_TRUE(ProbeRookOrQueenContactCheck(pos.Board()));
}

TEST(ContactCheckProbe, ThreatAfterABlackPass) {
    // Black to move after Rb7: with a pass White mates (Ra8).
    TestPosition threat("7k/1R6/8/8/8/8/R7/K7 b", 10);
    // The rook on b7 holds the seventh rank, so the king on h8 has no flight when the other rook
    // reaches a8.
    EXPECT_TRUE(ThreatensMateAfterBlackPass(threat.Board()));
    TestPosition none("7k/8/8/8/8/8/8/K5N1 b", 10);
    // A lone knight and king cannot mate, so the pass brings White nothing.
    EXPECT_FALSE(ThreatensMateAfterBlackPass(none.Board()));
    TestPosition inCheck("7k/1R6/8/8/8/8/8/K6R b", 10);
    // The rook on h1 checks along the h-file, and passing would leave the king in check, so the
    // answer is false whatever White could do next.
    EXPECT_FALSE(ThreatensMateAfterBlackPass(inCheck.Board())) << "no pass in check";
}


// The cheap filters, black king on h8.
TEST(ContactCheckProbe, CandidateFilters) {
    struct Case {
        const char* about;
        const char* fen;
        const char* from;
        const char* to;
        bool candidate;
    };
    // The filter is asked about a pair of squares, not a legal move: a1 to h2 is no rook move, and
    // in the far rows the rook stands on a1 while the origin is a3, a4 or a2. With the king on h8
    // the path on the g-file ends at g6. From g3 the men on g4 and g5 cost 2 and still pass; from
    // g2 the knight on g3 makes it 3 and the move is refused. One protected man, at 8, is already
    // too much.
    const Case kCases[] = {
        {"onto the file next to the king from another file", "7k/8/8/8/8/8/8/R6K w", "a1", "g1", true},
        {"onto the king's own file", "7k/8/8/8/8/8/8/R6K w", "a1", "h2", true},
        {"along the file next to the king", "7k/8/8/8/8/8/8/6RK w", "g1", "g3", false},
        {"onto the rank next to the king from another rank", "7k/8/8/8/8/8/8/R6K w", "a1", "a7", true},
        {"along the rank next to the king", "7k/R7/8/8/8/8/8/7K w", "a7", "b7", false},
        {"onto neither line", "7k/8/8/8/8/8/8/R6K w", "a1", "a5", false},
        {"onto the rank two below the king", "7k/8/8/8/8/8/8/R6K w", "a1", "a6", false},
        {"far, one unprotected black man on the path", "7k/8/8/6p1/8/8/8/R6K w", "a4", "g4", true},
        {"far, a protected black man on the path", "7k/8/7p/6p1/8/8/8/R6K w", "a4", "g4", false},
        {"far, two unprotected black men on the path", "7k/8/8/6p1/6p1/8/8/R6K w", "a3", "g3", true},
        {"far, three men on the path", "7k/8/8/6p1/6p1/6N1/8/R6K w", "a2", "g2", false},
        {"the piece already bore on the rank next to the king", "7k/R7/8/8/8/8/8/7K w", "a7", "g1", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 11);
        EXPECT_EQ(IsContactCheckCandidate(pos.Board(), Sq(c.from), Sq(c.to)), c.candidate);
    }
}

// Each candidate made on its own, 11 half-moves left.
TEST(ContactCheckProbe, CandidateProvesAMate) {
    struct Case {
        const char* about;
        const char* fen;
        const char* from;
        const char* to;
        bool oneColour;
        bool mate;
    };
    // Black king h8 boxed in by the king on f7 and the pawn on g6.
    const char* boxed = "7k/5K2/6P1/8/8/8/8/R7 w";
    // In the boxed rows Ra1-g1 leaves Black no move: the king on f7 holds g7 and g8, and the pawn
    // on g6 holds h7. That is stalemate in ordinary play and proves nothing. When Black may pass
    // instead, Rg1-h1 follows and mates.
    const Case kCases[] = {
        {"a check that mates at once", "7k/6pp/8/8/8/8/8/KR6 w", "b1", "b8", false, true},
        {"the same check onto a square a black bishop covers, though Qe8 mates after Bxb8",
         "7k/b5pp/8/8/8/8/8/KR2Q3 w", "b1", "b8", false, false},
        {"a check beside the king that White does not cover", "7k/R7/8/8/8/8/8/K7 w", "a7", "h7", false, false},
        {"a quiet move that leaves Black stalemated", boxed, "a1", "g1", false, false},
        {"the same move in one-colour play: the pass is met by mate", boxed, "a1", "g1", true, true},
        {"a quiet move that threatens nothing", "7k/8/8/8/8/8/8/R5K1 w", "a1", "a7", false, false},
        {"no mate after a pass, though the quicker mate meets every reply", "8/1KQ5/8/8/7k/8/8/8 w", "c7", "g7",
         false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        // A fresh position for each row keeps the one-colour mode set below from leaking into the
        // next one.
        TestPosition pos(c.fen, 11);
        // The enclosed-bishop form: no square-colour rule for White.
        if (c.oneColour) pos.Board().m_byOneColorPlay = 3;
        EXPECT_EQ(ContactCandidateProvesMate(pos.Board(), TMove{Sq(c.from), Sq(c.to), 0, 0}), c.mate);
    }
}

// The moved white piece on g, Black to move: can Black simply take it?
TEST(ContactCheckProbe, MovedPieceSafety) {
    struct Case {
        const char* about;
        const char* fen;
        const char* square;
        bool safe;
    };
    // Who gives the check decides what Black may take. With the rook on g1 checking, Black's rook
    // cannot spend its move on b1, so the knight there is safe. When the piece on b8 checks by
    // itself, taking it answers the check, so the bishop on a7 makes it unsafe. On h8 the knight
    // is covered by the rook on a8 only once the king has left g8, so cover has to be judged with
    // the king off its square.
    const Case kCases[] = {
        {"far from the king, nothing takes it", "7k/8/8/8/8/8/8/KR6 b", "b1", true},
        {"a black piece takes it", "7k/8/8/8/8/8/1r6/KN6 b", "b1", false},
        {"beside the king, uncovered", "7k/7R/8/8/8/8/8/K7 b", "h7", false},
        {"beside the king, covered", "7k/7R/6K1/8/8/8/8/8 b", "h7", true},
        {"the checking piece itself, a black piece takes it", "1R5k/b5pp/8/8/8/8/8/K7 b", "b8", false},
        {"another piece checks: a black piece may take it", "6k1/8/8/8/8/8/1r6/1N2K1R1 b", "b1", true},
        {"another piece checks: beside the king, covered through the king's square", "R5kN/8/8/8/8/8/8/K7 b", "h8",
         true},
        {"another piece checks: beside the king, uncovered", "6kN/8/8/8/8/8/8/K5R1 b", "h8", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.about);
        TestPosition pos(c.fen, 10);
        TChessboard& b = pos.Board();
        // The snapshot covers the 64 squares only; other fields of the position are not compared.
        uint8_t before[64];
        std::memcpy(before, b.m_aBoard, 64);
        EXPECT_EQ(ffm::IsWhitePieceSafe(b, Sq(c.square)), c.safe);
        EXPECT_EQ(std::memcmp(before, b.m_aBoard, 64), 0) << "the king is put back";
    }
}

}  // namespace
