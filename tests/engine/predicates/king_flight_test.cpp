// The black king's flight squares: the edge cases of each counting routine.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/predicates/king_flight.h"
#include "engine/run/search_context.h"
#include "engine/support/test_boards.h"

namespace {

struct FlightCase {
    const char* name;
    const char* fen;
    uint8_t notLifted;  // CountBlackKingFlightSquares
    uint8_t lifted;     // CountBlackKingFlightSquaresAround the king's own square
};

TEST(KingFlight, CountTable) {
    const FlightCase cases[] = {
        // c8 is attacked; the king shields e8 only while it stands on d8.
        {"rook a8 checking the king on d8", "R2k4/8/8/8/8/8/8/7K b", 4, 3},
        // d2 holds an undefended white knight: a flight; c4 and e4 are covered.
        {"undefended white piece next to the king", "8/8/8/8/8/3k4/3N4/7K w", 6, 6},
        {"black men next to the king never count", "8/8/8/8/2ppp3/2pkp3/2ppp3/7K w", 0, 0},
        {"king in the corner has three neighbours", "k7/8/8/8/8/8/8/7K w", 3, 3},
    };
    for (const FlightCase& c : cases) {
        TestBoard t(c.fen);
        const TChessboard before = t.board;
        EXPECT_EQ(CountBlackKingFlightSquares(t.board), c.notLifted) << c.name;
        EXPECT_EQ(CountBlackKingFlightSquaresAround(t.board, t.board.m_byBlackKingFile, t.board.m_byBlackKingRank),
                  c.lifted)
            << c.name;
        EXPECT_EQ(std::memcmp(&before, &t.board, sizeof before), 0) << c.name;
    }
}

TEST(KingFlight, ListKeepsTheWalkOrderAndLeavesLaterEntries) {
    TestBoard t("k7/8/8/8/8/8/8/7K w");
    uint8_t* list = t.board.m_pSearchContext->m_aBlackKingFlightSquares;
    std::memset(list, 0xAA, 8);
    ASSERT_EQ(ListBlackKingFlightSquares(t.board), 3);
    EXPECT_EQ(list[0], Sq("a7"));
    EXPECT_EQ(list[1], Sq("b7"));
    EXPECT_EQ(list[2], Sq("b8"));
    for (int i = 3; i < 8; ++i) EXPECT_EQ(list[i], 0xAA);
}

TEST(KingFlight, FreeSquaresWithAPieceRemoved) {
    // The rook on b1 covers b7 and b8: the king on a8 keeps a7 alone while
    // the rook stands, all three squares with the rook lifted.
    TestBoard t("k7/8/8/8/8/8/8/1R5K w");
    EXPECT_EQ(CountFreeSquaresAroundWithPieceRemoved(t.board, 0, 7, Sq("h1")), 1);
    EXPECT_EQ(CountFreeSquaresAroundWithPieceRemoved(t.board, 0, 7, Sq("b1")), 3);
    EXPECT_EQ(t.board.m_aBoard[Sq("b1")], WHITE_ROOK);
    EXPECT_EQ(t.board.m_aPieceCounts[PC_WR], 1);
}

TEST(KingFlight, TwoStepEscape) {
    // The king on h8 reaches g8, g7 and h7; every square two steps out is
    // covered by the rooks on f1 and a6. Squares next to h8 never count.
    TestBoard shut("7k/8/R7/8/8/8/8/5RK1 w");
    EXPECT_FALSE(CanBlackKingEscapeTwoSteps(shut.board));
    TestBoard open("7k/8/8/8/8/8/8/5RK1 w");
    EXPECT_TRUE(CanBlackKingEscapeTwoSteps(open.board));
    EXPECT_EQ(open.board.m_aBoard[Sq("h8")], BLACK_KING);
}

TEST(KingFlight, ConfiningToTheEdge) {
    // Rb2-g2 covers g4, g5, g6: only h4 and h6 stay free, on the edge.
    TestBoard edge("8/8/8/7k/8/8/1R6/K7 w");
    EXPECT_TRUE(HasWhiteMoveConfiningBlackKingToEdge(edge.board));
    TestBoard centre("8/8/8/4k3/8/8/8/K7 w");
    EXPECT_FALSE(HasWhiteMoveConfiningBlackKingToEdge(centre.board));
    // Ra2-a7 covers d7, e7, f7; d8 and f8 stay free on the eighth rank.
    TestBoard top("4k3/8/8/8/8/8/R7/K7 w");
    EXPECT_TRUE(HasWhiteMoveConfiningBlackKingToEdge(top.board));
    // Rg2-b2 leaves a4 and a6, on the a-file; with the rook on the second
    // rank d1 and f1 stay free on the first.
    TestBoard aFile("8/8/8/k7/8/8/6R1/7K w");
    EXPECT_TRUE(HasWhiteMoveConfiningBlackKingToEdge(aFile.board));
    TestBoard firstRank("8/8/8/8/8/8/6R1/4k2K w");
    EXPECT_TRUE(HasWhiteMoveConfiningBlackKingToEdge(firstRank.board));
}

TEST(KingFlight, AfterMoveCountsTheMadePositionWithTheKingLifted) {
    // Ra1-a8+ : the king on d8 keeps c7, d7, e7 (e8 is covered through it).
    TestBoard t("3k4/8/8/8/8/8/8/R6K w");
    TMove m{};
    m.ParseFullDescription("Ra1-a8", true);
    EXPECT_EQ(CountBlackKingFlightsAfterMove(t.board, m), 3);
    // Kd2xd1 leaves White a bare king: the make-move rules it an escape.
    TestBoard bare("8/8/8/8/8/8/3k4/3R3K b");
    TMove take{};
    take.ParseFullDescription("Kd2-d1", false);
    EXPECT_EQ(CountBlackKingFlightsAfterMove(bare.board, take), 8);
}

}  // namespace
