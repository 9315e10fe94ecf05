// The safe-mode decision of the automatic choice and its two small tests.
#include <gtest/gtest.h>

#include <functional>

#include "core/search_context.h"
#include "core/special_heuristic.h"
#include "search/safe_mode_decision.h"
#include "search/special_heuristics.h"
#include "search_test_support.h"

namespace {

// Takes a lower-case file letter and a rank digit without checking them: "d4" gives file 3 and
// rank 3.
uint8_t Sq(const char* name) { return SquareOf(uint8_t(name[0] - 'a'), uint8_t(name[1] - '1')); }

// A true result means the call itself switches safe mode on. With safe mode already on it
// therefore returns false and the setting stays as it was.
TEST(DecideSafeMode, Table) {
    // The mask becomes the board's heuristic bits, while seaSnake is passed as an argument of its
    // own. A row can thus raise the sea snake either way.
    struct Case {
        const char* name;
        const char* fen;
        uint16_t plies;
        uint32_t mask;
        bool seaSnake;
        bool alreadySafe;
        bool expected;
    };
    // A quiet middle position: White ahead, several black men mobile.
    const char* quiet = "4k3/pppp4/8/8/8/8/PPPP4/R3K2R w";
    // Rows are best read in groups that differ in one thing. The quiet board comes three times,
    // and only the mask or the seaSnake argument turns its answer to true. In the two column rows
    // the white pawn on a4 stands before the black pawns a5, a6 and a7 and flips the answer.
    const Case cases[] = {
        {"safe mode already on", "4k3/8/8/8/8/8/7r/Q3K3 w", 15, 0, false, true, false},
        {"twelve half-moves", "4k3/8/8/8/8/8/7r/Q3K3 w", 12, 0, false, false, false},
        // Twice Black's material below White's: 10 < 12 with a knight beside
        // the queen, not 10 < 9 with the queen alone.
        {"a lone black rook against queen and knight", "4k3/8/8/8/8/8/7r/Q3K1N1 w", 15, 0, false, false, true},
        {"a lone black rook against a lone queen", "4k3/8/8/8/8/8/7r/Q3K3 w", 15, 0, false, false, false},
        {"the rook with a pawn", "4k3/7p/8/8/8/8/7r/Q3K3 w", 15, 0, false, false, false},
        {"a sweeping rook", quiet, 15, SH_SWEEPINGWHITEROOK, false, false, true},
        {"a lone white pawn decides nothing", "4k3/8/8/8/8/8/P6r/4K3 w", 15, SH_SWEEPINGWHITEROOK, false, false, false},
        {"a sea snake", quiet, 15, 0, true, false, true},
        {"a sea snake with a running pawn column", "4k3/p7/p7/p7/8/8/1PPP4/R3K2R w", 15, SH_SEASNAKE, false, false,
         false},
        {"the column blocked by a white pawn", "4k3/p7/p7/p7/P7/8/1PPP4/R3K2R w", 15, SH_SEASNAKE, false, false, true},
        {"nothing special", quiet, 15, 0, false, false, false},
        // Only the black king moves, with a flight, and White mates in two.
        {"a mate in two against the lone king", "7k/8/6K1/8/8/8/8/R7 w", 15, 0, false, false, true},
    };
    for (const Case& c : cases) {
        // Each row needs its own problem, because the decision writes into its settings. It is
        // declared before the position so that it outlives the board pointing to it.
        FakeProblem problem;
        problem.m_Settings.m_bSafeMode = c.alreadySafe;
        TestPosition p(c.fen, c.plies);
        TChessboard& b = p.Board();
        b.m_pProblem = problem.AsProblem();
        b.m_nHeuristics = c.mask;
        b.m_nHeurParams = ComputeHeurParams(b);
        EXPECT_EQ(DecideSafeMode(b, c.seaSnake, nullptr), c.expected) << c.name;
        // Checks the side effect: true must leave the setting on, false must leave it untouched.
        EXPECT_EQ(problem.m_Settings.m_bSafeMode, c.alreadySafe || c.expected) << c.name;
    }
}

TEST(DecideSafeMode, MateInTwoIgnoringChecks) {
    struct Case {
        const char* name;
        const char* fen;
        bool expected;
    };
    // A quicker mate counts too: in the first row Ra8 mates at once. The second position is also
    // the last row of the table above, where it makes the decision true.
    const Case cases[] = {
        {"a mate in one", "6k1/5ppp/8/8/8/8/8/R5K1 w", true},
        // Ra1-a7 and Ra8 mate whatever the king does.
        {"rook and king against the cornered king", "7k/8/6K1/8/8/8/8/R7 w", true},
        {"a bare rook far from the king", "4k3/8/8/8/8/8/8/R3K3 w", false},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 15);
        EXPECT_EQ(HasWhiteMateInTwoIgnoringChecks(p.Board()), c.expected) << c.name;
    }
}

TEST(DecideSafeMode, BishopRegionCoveredByWhitePawns) {
    struct Case {
        const char* name;
        const char* fen;
        const char* bishop;
        bool expected;
    };
    // A region without any free square counts as covered, as the bishop behind its own four pawns
    // shows. In the a8 rows the white pawn on c6 guards b7, and the pawn on d5 guards c6. Without
    // d5 the bishop could take on c6 unpunished, so the answer turns false.
    const Case cases[] = {
        {"open diagonals", "4k3/8/8/8/3b4/8/8/4K3 w", "d4", false},
        {"walled in by its own pawns", "4k3/8/8/2p1p3/3b4/2p1p3/8/4K3 w", "d4", true},
        {"a white figure on the diagonal", "4k3/8/8/2p1p3/3b4/2p1N3/8/4K3 w", "d4", false},
        {"every square of its one diagonal taken by white pawns", "b3k3/8/2P5/3P4/8/8/8/4K3 w", "a8", true},
        {"the pawn ending the ray unguarded", "b3k3/8/2P5/8/8/8/8/4K3 w", "a8", false},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 5);
        EXPECT_EQ(IsBishopRegionCoveredByWhitePawns(p.Board(), Sq(c.bishop)), c.expected) << c.name;
    }
}

}  // namespace
